// Every word a screen reader is given is one the Japanese voice can say:
// kana, digits and plain letters, never a kanji (which espeak-ng reads as
// "Chinese letter") nor a full-width letter (read by its code). The texts are
// gathered from the words' own functions over every value they take, from
// every notice, and from what a reader finds in the three windows: names and
// descriptions of every object, the menus' items too. Where espeak-ng is
// installed, its own reading of each text is checked as well.

#include "fakes.h"
#include "windowset.h"

#include "access.h"
#include "form1.h"
#include "form2.h"
#include "form3.h"
#include "messagebox.h"
#include "spoken.h"

#include <QAccessible>
#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <cerrno>

using namespace Qt::Literals::StringLiterals;

namespace {

// Names and descriptions of i and everything under it.
void gather(QAccessibleInterface *i, QStringList &texts, int depth = 0)
{
    if (!i || !i->isValid() || depth > 12)
        return;
    for (QAccessible::Text t : {QAccessible::Name, QAccessible::Description})
        if (const QString s = i->text(t); !s.isEmpty())
            texts << s;
    for (int c = 0; c < i->childCount(); ++c)
        gather(i->child(c), texts, depth + 1);
}

// What espeak-ng makes of each text that it cannot say as Japanese.
QStringList unsaid(const QStringList &texts)
{
    const QString espeak = QStandardPaths::findExecutable(u"espeak-ng"_s);
    if (espeak.isEmpty())
        return {};
    QStringList bad;
    for (const QString &t : texts) {
        QProcess p;
        p.start(espeak, {u"-v"_s, u"ja"_s, u"-q"_s, u"-x"_s, t});
        p.waitForFinished(10000);
        const QString phonemes = QString::fromUtf8(p.readAllStandardOutput());
        // espeak-ng's phonemes for "Chinese letter" and for a letter read by its code
        if (phonemes.contains(u"tS'aIni:z"_s) || phonemes.contains(u"l'et@"_s))
            bad << t + u" -> "_s + phonemes.trimmed();
    }
    return bad;
}

QStringList notsayable(const QStringList &texts)
{
    QStringList bad;
    for (const QString &t : texts)
        if (!reader::sayable(t))
            bad << t;
    return bad;
}

} // namespace

class testspoken : public QObject {
    Q_OBJECT

private slots:
    // The words themselves, over the values they are made from.
    void theWordsForEveryValueAreSayable()
    {
        QStringList texts;
        for (int n = 1; n <= 5; ++n)
            texts << reader::questionsaid(n);
        for (int p = 0; p <= 10; ++p)
            texts << reader::pointssaid(p);
        for (int r = 0; r < 4; ++r)
            texts << reader::rangesaid(r);
        const std::array<qint16, 5> x{-5, -4, -3, -2, -1};
        texts << reader::tablesaid(x, {1.2, -1.5, std::nullopt, 12, -18}) << reader::tablesaid(x, {1, 2, 3, 4, 5}, false);
        for (const QString &mark : {u"○"_s, u"×"_s, QString()}) {
            texts << reader::resultsaid(mark, true) << reader::markname(2, mark);
            texts << reader::resultsaid(mark, false);
        }
        for (int i = 0; i < 5; ++i)
            texts << reader::answername(i, i + 1) << reader::answername(i, 0);
        texts << reader::scorename(23) << reader::cellname(0, -2)
              << reader::cellname(1, std::nullopt) << reader::keyssaid() << reader::rankname(1, u"Mimi"_s, 45)
              << reader::promptsaid(3, 27) << reader::notplacedsaid(4) << reader::savedsaid(u"Mimi"_s)
              << reader::savedsaid(QString()) << reader::helpsaid();
        for (double f : {1.25, 1.5, 2.0, 3.0})
            texts << reader::extratimesaid(f);
        QCOMPARE(notsayable(texts), QStringList());
        QCOMPARE(unsaid(texts), QStringList());
    }

    // Every notice the program can show, read by its title and its text.
    void everyNoticeIsReadInSayableWords()
    {
        const QString folder = u"/srv/class/1a"_s;
        QList<notice> all{notes::start(), notes::restart(), notes::resetquestion(), notes::pushedout(),
                          notes::noanswer(folder), notes::noanswersave(folder), notes::noanswerreset(folder),
                          notes::unsuresave(folder), notes::resetrefused(folder),
                          notes::notingroup(folder, u"students"_s, false), notes::notingroup(folder, u"students"_s, true)};
        for (const char16_t *range : rangecaptions)
            all << notes::rangechange(QString::fromUtf16(range));
        QStringList reasons{notes::nolist(), notes::blockedby(notes::reason(EACCES), u"tovak.rnk"_s, u"taro"_s),
                            notes::noownfolder(folder + u"/tovak.rnk.d/accounts/1003"_s),
                            notes::ownfolderfull(folder + u"/tovak.rnk.d/accounts/1003"_s, 128)};
        for (int e : {EACCES, EPERM, ENOSPC, EDQUOT, EFBIG, EROFS, ENOLCK, EOPNOTSUPP, ELOOP, EISDIR, ENOENT, ENOTDIR,
                      EIO, ESTALE, ETIMEDOUT, ENOTCONN, ECONNABORTED, EEXIST, EMLINK, EINVAL, EBUSY, EAGAIN})
            reasons << notes::reason(e) << notes::readreason(e);
        for (const QString &r : reasons)
            all << notes::cannotsave(folder, r) << notes::cannotreset(folder, r) << notes::cannotread(folder, r)
                << notes::cannotsavehere(folder, r);
        QStringList texts;
        for (const notice &n : all)
            texts << reader::noticetitle(n) << reader::noticewords(n);
        QCOMPARE(notsayable(texts), QStringList());
        QCOMPARE(unsaid(texts), QStringList());
        // What a reader finds of a notice on the screen: a dialog of those words.
        reader::install();
        messagebox box;
        QAccessible::Role role = QAccessible::NoRole;
        QString name, description;
        QTimer::singleShot(0, [&] {
            if (auto *shown = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                QAccessibleInterface *i = QAccessible::queryAccessibleInterface(shown);
                role = i->role();
                name = i->text(QAccessible::Name);
                description = i->text(QAccessible::Description);
                shown->accept();
            }
        });
        box.show(notes::restart());
        QCOMPARE(role, QAccessible::Dialog);
        QCOMPARE(name, u"さいスタート"_s);
        QCOMPARE(description, u"さいスタートは スタート ボタン"_s);
    }

    // What a reader finds in the windows, in the middle of a game and in the
    // ranking window that asks for a name.
    void everyNameAndDescriptionInTheWindowsIsSayable()
    {
        windowset w;
        w.openmain();
        w.form1->show();
        w.rnd.add({0.5f, 0.0f, 0.9f}); // y = 6 / x
        QTest::mouseClick(w.form1->findChild<QPushButton *>(u"Command1"_s), Qt::LeftButton);
        QStringList texts;
        gather(QAccessible::queryAccessibleInterface(w.form1), texts);
        w.form2 = std::make_unique<Form2>(w.form1, 2.0);
        gather(QAccessible::queryAccessibleInterface(w.form2.get()), texts);
        w.openranking(27);
        gather(QAccessible::queryAccessibleInterface(w.form3.get()), texts);
        // Flat review reads the table's blank "×" as "なし".
        QVERIFY2(texts.contains(u"ワイ なし"_s), qPrintable(texts.join(u'|')));
        QVERIFY2(texts.contains(u"1 ひれい"_s), qPrintable(texts.join(u'|')));
        QVERIFY2(texts.contains(u"エックスの あたい"_s), qPrintable(texts.join(u'|'))); // a menu
        QVERIFY2(texts.contains(u"マイナス5から マイナス1"_s), qPrintable(texts.join(u'|'))); // its item
        texts.removeDuplicates();
        QVERIFY2(notsayable(texts).isEmpty(), qPrintable(notsayable(texts).join(u'|')));
        QCOMPARE(unsaid(texts), QStringList());
    }
};

QTEST_MAIN(testspoken)
#include "test_spoken.moc"
