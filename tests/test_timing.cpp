// Extra time on the screen: two main windows count down at once, in real
// time, each with the factor that the settings files give it as the program
// assembles them, and every paint of the points and of the first mark is
// timed from the moment the question's timer started. The points must fall
// one step every 2 s × factor, never early and not much late, and the "×"
// come at 22 s × factor. A pupil's own setting asks for more time in both,
// and counts in neither: both lists are a class's.

#include "fakes.h"
#include "findcontrol.h"

#include "form1.h"
#include "gamerun.h"
#include "numtext.h"
#include "settings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProperty>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

void write(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(text);
    f.close();
    ::chmod(QFile::encodeName(path).constData(), 0644);
}

// One computer's settings and its class's list, as main() reads them.
struct computer {
    QTemporaryDir dir;
    settings::sources from;
    QString classfolder;

    computer(const QByteArray &teachers, const QByteArray &pupils)
    {
        from.systemfiles = {dir.filePath(u"etc/tovak.org/somiruta.conf"_s)};
        from.userfile = dir.filePath(u"home/tovak.org/somiruta.conf"_s);
        from.user = u"hanako"_s;
        from.teacher = geteuid();
        write(from.systemfiles[0], teachers);
        write(from.userfile, pupils);
        classfolder = dir.filePath(u"class"_s);
        QDir().mkpath(classfolder);
        ::chmod(QFile::encodeName(classfolder).constData(), 02775);
    }
    double factor() const
    {
        return settings::timefactor(from, ownlist(rankplace(dir.path(), classfolder)), 3.0).factor;
    }
};

// A game's first question, watched: when its timer started, and each paint
// of the points and of the first mark, in ms from then.
struct watchedgame final : QObject {
    computer setup;
    QTemporaryDir programdir;
    Module1 shared;
    scriptedrandom rnd;
    recordingnotices notes;
    std::unique_ptr<gamerun> run;
    Form1 *form = nullptr;
    QElapsedTimer clock;
    qint64 opened = -1;
    QList<std::pair<qint64, QString>> points; // changes of the painted points
    qint64 marked = -1;                        // the first paint of "×"
    QPropertyNotifier started;

    watchedgame(const QByteArray &teachers, const QByteArray &pupils, QPoint at) : setup(teachers, pupils)
    {
        shared.timefactor = setup.factor();
        rnd.add({0.0f, 0.6f, 0.0f, 0.6f});
        run = std::make_unique<gamerun>(shared, notes, rnd, rankplace(programdir.path(), setup.classfolder));
        form = &run->window();
        form->move(at);
        form->show();
        auto *timer = child<QTimer>(form, u"Timer1"_s);
        started = timer->bindableActive().addNotifier([this, timer] {
            if (timer->isActive() && opened < 0)
                opened = clock.elapsed();
        });
        qApp->installEventFilter(this);
    }
    ~watchedgame() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::Paint || opened < 0)
            return false;
        auto *l = qobject_cast<QLabel *>(o);
        if (!l || l->window() != form)
            return false;
        const qint64 at = clock.elapsed() - opened;
        if (l->objectName() == u"tokuten"_s && (points.isEmpty() || points.last().second != l->text()) && marked < 0)
            points.append({at, l->text()});
        if (l->objectName() == u"sikiyo(0)"_s && l->text() == u"×"_s && marked < 0)
            marked = at;
        return false;
    }
    void start()
    {
        clock.start();
        QTest::mouseClick(child<QPushButton>(form, u"Command1"_s), Qt::LeftButton);
    }
};

} // namespace

class testtiming final : public QObject {
    Q_OBJECT

private slots:
    void aQuestionCountsDownInTheTeachersExtraTimeOnTheScreen()
    {
        // The teacher grants 1.5 to every account of one computer, and 2 to
        // hanako on the other; hanako's own setting and option ask for 3.
        watchedgame a("[General]\ntimefactor=1.5\n"_ba, "[General]\ntimefactor=3\n"_ba, QPoint(0, 0));
        watchedgame b("[General]\ntimefactor=1.3\n[timefactor]\nhanako=2\n"_ba, "[General]\ntimefactor=3\n"_ba,
                      QPoint(0, 450));
        QCOMPARE(a.shared.timefactor, 1.5);
        QCOMPARE(b.shared.timefactor, 2.0);
        QVERIFY(QTest::qWaitForWindowExposed(a.form) && QTest::qWaitForWindowExposed(b.form));
        a.start();
        b.start();
        QTRY_VERIFY_WITH_TIMEOUT(a.marked >= 0 && b.marked >= 0, 50000);

        // Late by at most this: a busy machine running the whole suite, with
        // sanitizers, still paints a tick well within it; a step of the
        // wrong length is a second or more out.
        const qint64 slack = 400;
        for (watchedgame *g : {&a, &b}) {
            const qint64 step = std::lround(2000 * g->shared.timefactor);
            const QString which = u"factor "_s + QString::number(g->shared.timefactor) + u": "_s;
            QStringList texts;
            for (const auto &[at, text] : g->points)
                texts << text;
            QStringList falling{u"10"_s};
            for (int n = 1; n <= 10; ++n)
                falling << numtext(10 - n);
            // The time-out's repaint may show the next question's 10 with the "×".
            QCOMPARE(texts.mid(0, 11), falling);
            QVERIFY(texts.size() <= 12);
            for (int n = 1; n <= 10; ++n) {
                const qint64 at = g->points[n].first;
                QVERIFY2(at >= n * step - 1 && at <= n * step + slack,
                         qPrintable(which + g->points[n].second + u" painted at "_s + QString::number(at) + u" ms"_s));
            }
            QVERIFY2(g->marked >= 11 * step - 1 && g->marked <= 11 * step + slack,
                     qPrintable(which + u"× painted at "_s + QString::number(g->marked) + u" ms"_s));
        }
    }
};

QTEST_MAIN(testtiming)
#include "test_timing.moc"
