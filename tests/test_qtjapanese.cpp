// Qt's own texts in Japanese (qtjapanese): the table built into the program
// against Qt's installed translation file, the program's start asking Qt
// nothing beyond the table, and what the table does not know answered from
// the file, so that every window reads as Qt's file has it. Qt's file is
// read in each test by a QTranslator of Qt's own, the reference; the tests
// that need it are skipped where it is not installed.

#include "fakes.h"
#include "mainwindow.h"

#include "appstyle.h"
#include "qtjapanese.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMutex>
#include <latch>
#include <thread>
#include <vector>

using namespace mainwindow;

namespace {

// One request Qt made of the translators.
struct request {
    QByteArray context, source, disambiguation;
    int n = -1;
    QString said() const
    {
        return QStringLiteral("%1 / %2 / %3 / n=%4")
            .arg(QString::fromUtf8(context), QString::fromUtf8(source), QString::fromUtf8(disambiguation))
            .arg(n);
    }
};

// Installed over the program's translator, so that Qt asks it first: notes
// every request and answers none, which passes each on to the one below.
class recorder final : public QTranslator {
public:
    QString translate(const char *context, const char *source, const char *disambiguation, int n) const override
    {
        QMutexLocker hold(&lock);
        asked.append({context, source, disambiguation, n});
        return QString();
    }
    bool isEmpty() const override { return false; }

    // The requests the program's table does not answer itself.
    QStringList unknown() const
    {
        QMutexLocker hold(&lock);
        QStringList u;
        for (const request &r : asked)
            if (!qtjapanese::known(r.context.constData(), r.source.constData(), r.disambiguation.constData(), r.n))
                u << r.said();
        return u;
    }
    qsizetype count() const
    {
        QMutexLocker hold(&lock);
        return asked.size();
    }

private:
    mutable QMutex lock;
    mutable QList<request> asked;
};

// Translators installed for one test, taken out again at its end.
struct installed {
    std::vector<QTranslator *> translators;
    explicit installed(std::initializer_list<QTranslator *> t) : translators(t)
    {
        for (QTranslator *each : translators)
            QCoreApplication::installTranslator(each);
    }
    ~installed()
    {
        for (QTranslator *each : translators)
            QCoreApplication::removeTranslator(each);
    }
};

// Whether this process has Qt's Japanese file mapped.
bool filemapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read /proc/self/maps");
    return maps.readAll().contains(QFileInfo(qtjapanese::standardfile()).fileName().toUtf8());
}

} // namespace

#define LOADREFERENCE(t)                                                                                             \
    QTranslator t;                                                                                                   \
    if (!t.load(qtjapanese::standardfile()))                                                                         \
        QSKIP("Qt's Japanese translation (qtbase_ja.qm) is not installed");

class testqtjapanese : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // As the program's windows are drawn.
        QApplication::setStyle(new appstyle);
    }

    // What the table says for each request is what Qt's file says, the
    // requests it translates and those it does not: a table that drifted
    // from the file, or a Qt whose file changed, fails here.
    void everyEntryOfTheTableIsWhatQtsFileAnswers_data()
    {
        QTest::addColumn<int>("entry");
        for (const qtjapanese::text &t : qtjapanese::table())
            QTest::newRow(QByteArray(t.context) + ' ' + t.source) << int(&t - qtjapanese::table().data());
    }
    void everyEntryOfTheTableIsWhatQtsFileAnswers()
    {
        QFETCH(int, entry);
        LOADREFERENCE(file);
        const qtjapanese::text &t = qtjapanese::table()[entry];
        const QString expected = file.translate(t.context, t.source, t.disambiguation, t.n);
        QCOMPARE(t.translated, !expected.isNull());
        if (t.translated)
            QCOMPARE(QString::fromUtf16(t.words), expected);
        qtjapanese ours;
        QCOMPARE(ours.translate(t.context, t.source, t.disambiguation, t.n), expected);
    }

    // From the program's start until the start notice is open (the main
    // window built and shown, the notice with its OK button), Qt asks the
    // translator nothing the table does not answer: nothing reads the file,
    // which is not mapped while the notice is open.
    void startingTheGameAsksNothingTheTableDoesNotKnow()
    {
        if (!QFileInfo::exists(qtjapanese::standardfile()))
            QSKIP("Qt's Japanese translation (qtbase_ja.qm) is not installed");
        QVERIFY2(!filemapped(), "the file is mapped before the test starts");
        qtjapanese ours;
        recorder asked;
        QString ok;
        bool mappedatnotice = true;
        {
            installed both{&ours, &asked};
            Module1 shared;
            scriptedrandom rnd;
            messagebox real;
            QTemporaryDir dir;
            gamerun run(shared, real, rnd, dir.path());
            boxwatch w([&](QMessageBox *b) {
                ok = b->button(QMessageBox::Ok)->text();
                mappedatnotice = filemapped();
                boxwatch::press(b, QMessageBox::Ok);
            });
            run.show();
            QTRY_VERIFY(!ok.isEmpty());
            QCOMPARE(w.titles, QStringList{start});
        }
        QVERIFY(asked.count() > 0); // the recorder was asked at all
        QVERIFY2(asked.unknown().isEmpty(), qPrintable(asked.unknown().join(u"; ")));
        QVERIFY(!mappedatnotice);
        LOADREFERENCE(file);
        QCOMPARE(ok, file.translate("QPlatformTheme", "OK"));
    }

    // The notices' buttons, the start notice's OK and the reset question's
    // OK and Cancel, read as Qt's file has them, and showing either notice
    // asks nothing the table does not know.
    void theNoticesButtonsReadAsTheFileSays_data()
    {
        QTest::addColumn<bool>("reset"); // the reset question, else the start notice
        QTest::addColumn<int>("button");
        QTest::addColumn<QByteArray>("english"); // the button's text in Qt's own words
        QTest::newRow("start notice, OK") << false << int(QMessageBox::Ok) << "OK"_ba;
        QTest::newRow("reset question, OK") << true << int(QMessageBox::Ok) << "OK"_ba;
        QTest::newRow("reset question, Cancel") << true << int(QMessageBox::Cancel) << "Cancel"_ba;
    }
    void theNoticesButtonsReadAsTheFileSays()
    {
        QFETCH(bool, reset);
        QFETCH(int, button);
        QFETCH(QByteArray, english);
        LOADREFERENCE(file);
        qtjapanese ours;
        recorder asked;
        installed both{&ours, &asked};
        messagebox real;
        QString seen;
        boxwatch w([&](QMessageBox *b) {
            seen = b->button(QMessageBox::StandardButton(button))->text();
            boxwatch::press(b, QMessageBox::StandardButton(button));
        });
        real.show(reset ? notes::resetquestion() : notes::start());
        QVERIFY(!w.overdue);
        QCOMPARE(seen, file.translate("QPlatformTheme", english.constData()));
        QVERIFY2(asked.unknown().isEmpty(), qPrintable(asked.unknown().join(u"; ")));
    }

    // A request the table does not know is answered as Qt's file answers it,
    // a text the file does not translate with nothing, and the table's own
    // requests still as before, after the file has been read.
    void requestsBeyondTheTableAreAnsweredFromTheFile_data()
    {
        QTest::addColumn<QByteArray>("context");
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<bool>("translated"); // by the file
        QTest::newRow("the name field's Undo") << "QLineEdit"_ba << "&Undo"_ba << true;
        QTest::newRow("the name field's Select All") << "QLineEdit"_ba << "Select All"_ba << true;
        QTest::newRow("a message box's Show Details") << "QMessageBox"_ba << "Show Details..."_ba << true;
        QTest::newRow("no text of Qt's") << "QLineEdit"_ba << "Nothing Qt says"_ba << false;
    }
    void requestsBeyondTheTableAreAnsweredFromTheFile()
    {
        QFETCH(QByteArray, context);
        QFETCH(QByteArray, source);
        QFETCH(bool, translated);
        LOADREFERENCE(file);
        QVERIFY(!qtjapanese::known(context.constData(), source.constData(), nullptr, -1));
        qtjapanese ours;
        const QString expected = file.translate(context.constData(), source.constData());
        QCOMPARE(!expected.isNull(), translated);
        QCOMPARE(ours.translate(context.constData(), source.constData()), expected);
        QCOMPARE(ours.translate("QPlatformTheme", "Cancel"), file.translate("QPlatformTheme", "Cancel"));
    }

    // Beyond the start, a window's Qt texts read in Japanese: the name
    // field's context menu, made by Qt, says Undo as the file does.
    void theNameFieldsContextMenuReadsAsTheFileSays()
    {
        LOADREFERENCE(file);
        qtjapanese ours;
        installed one{&ours};
        QLineEdit name;
        std::unique_ptr<QMenu> menu(name.createStandardContextMenu());
        QVERIFY(!menu->actions().isEmpty());
        QCOMPARE(menu->actions().first()->text().section(QLatin1Char('\t'), 0, 0), file.translate("QLineEdit", "&Undo"));
    }

    // Qt translates from any thread: several threads whose first request
    // misses the table at the same moment each get the file's text.
    void missesFromSeveralThreadsAtOnceAllGetTheFilesText()
    {
        LOADREFERENCE(file);
        const QString expected = file.translate("QLineEdit", "&Undo");
        qtjapanese ours;
        constexpr int count = 8;
        std::latch go(count);
        std::vector<QString> got(count);
        {
            std::vector<std::jthread> threads;
            for (int i = 0; i < count; ++i)
                threads.emplace_back([&, i] {
                    go.arrive_and_wait();
                    got[i] = ours.translate("QLineEdit", "&Undo");
                });
        }
        for (const QString &each : got)
            QCOMPARE(each, expected);
    }

    // Without its file (gone since the start) a request the table does not
    // know gets no answer, and Qt keeps its English; the translator never
    // counts as empty, which would have Qt skip it.
    void withoutItsFileOnlyTheTableAnswers()
    {
        QTemporaryDir dir;
        qtjapanese ours(dir.filePath(QStringLiteral("qtbase_ja.qm")));
        QVERIFY(!ours.isEmpty());
        QVERIFY(ours.translate("QLineEdit", "&Undo").isNull());
        installed one{&ours};
        QCOMPARE(QCoreApplication::translate("QLineEdit", "&Undo"), u"&Undo"_s);
    }
};

QTEST_MAIN(testqtjapanese)
#include "test_qtjapanese.moc"
