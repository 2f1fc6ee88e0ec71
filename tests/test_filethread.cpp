// The ranking's file work on a thread of its own: the caller's event loop
// runs while a job works, every job's end comes back on the caller's thread
// exactly once, and a job stuck past its deadline holds up neither later
// jobs, nor its owner's end, nor the program's.

#include "filethread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a job and its report saw, shared with the worker by pointer.
struct seen {
    QThread *jobthread = nullptr;
    QThread *donethread = nullptr;
    int reports = 0;
    bool intime = false;
    qint64 reportedms = -1;
    std::atomic<bool> ran{false};
    std::atomic<bool> finished{false};
};

// A job that waits until the test lets it go, as a file call on a server
// that does not answer.
struct gate {
    QSemaphore open;
    void release() { open.release(1000); }
};

std::function<void(bool)> reporter(const std::shared_ptr<seen> &s, const QElapsedTimer &clock)
{
    return [s, &clock](bool intime) {
        ++s->reports;
        s->intime = intime;
        s->donethread = QThread::currentThread();
        s->reportedms = clock.elapsed();
    };
}

std::function<void()> heldjob(const std::shared_ptr<seen> &s, const std::shared_ptr<gate> &g)
{
    return [s, g] {
        s->jobthread = QThread::currentThread();
        s->ran = true;
        g->open.acquire();
        s->finished = true;
    };
}

} // namespace

class testfilethread : public QObject {
    Q_OBJECT

private slots:
    // The job works on another thread while the caller's event loop keeps
    // going (a timer of the caller ticks meanwhile); its end is reported
    // there, on the caller's thread, never inside run().
    void aJobWorksOffTheCallersThreadAndItsEndComesBackThere()
    {
        filethread files;
        QElapsedTimer clock;
        clock.start();
        auto s = std::make_shared<seen>();
        auto g = std::make_shared<gate>();
        files.run(heldjob(s, g), 5000, reporter(s, clock));
        QCOMPARE(s->reports, 0);

        int ticks = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
        tick.start(10);
        QTRY_VERIFY(s->ran);
        QTest::qWait(200);
        QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
        QCOMPARE(s->reports, 0);
        g->release();
        QTRY_COMPARE(s->reports, 1);
        QVERIFY(s->intime);
        QCOMPARE(s->donethread, QThread::currentThread());
        QVERIFY(s->jobthread != QThread::currentThread());
        QTest::qWait(100);
        QCOMPARE(s->reports, 1);
    }

    // At the deadline the caller hears "not in time", once; the job's later
    // end is never reported as done.
    void aJobPastItsDeadlineIsReportedLateOnceAndNeverAsDone()
    {
        filethread files;
        QElapsedTimer clock;
        clock.start();
        auto s = std::make_shared<seen>();
        auto g = std::make_shared<gate>();
        files.run(heldjob(s, g), 300, reporter(s, clock));
        QTRY_COMPARE(s->reports, 1);
        QVERIFY(!s->intime);
        QVERIFY2(s->reportedms >= 280 && s->reportedms < 1500, qPrintable(QString::number(s->reportedms)));
        QVERIFY(!s->finished);
        g->release();
        QTRY_VERIFY(s->finished);
        QTest::qWait(100);
        QCOMPARE(s->reports, 1);
        QVERIFY(!s->intime);
    }

    // Jobs given one after another run in that order, each after the one
    // before it has ended, so a commit never overtakes the read before it.
    void jobsRunOneAfterAnotherInTheirOrder()
    {
        filethread files;
        QList<int> order;
        std::atomic<int> inside{0};
        std::atomic<bool> overlapped{false};
        int reports = 0;
        QMutex m;
        for (int i = 0; i < 6; ++i)
            files.run(
                [&, i] {
                    if (++inside > 1)
                        overlapped = true;
                    QThread::msleep(20);
                    {
                        const QMutexLocker l(&m);
                        order << i;
                    }
                    --inside;
                },
                5000, [&](bool intime) { reports += intime; });
        QTRY_COMPARE(reports, 6);
        QCOMPARE(order, (QList<int>{0, 1, 2, 3, 4, 5}));
        QVERIFY(!overlapped);
    }

    // A job stuck in its call: the next one, queued behind it, runs on a
    // fresh thread as soon as the stuck one's deadline has passed and ends
    // in time; a job whose own deadline passed while it waited never runs.
    void aStuckJobHoldsUpNoLaterJob()
    {
        filethread files;
        QElapsedTimer clock;
        clock.start();
        auto stuck = std::make_shared<seen>();
        auto g = std::make_shared<gate>();
        files.run(heldjob(stuck, g), 300, reporter(stuck, clock));
        auto expired = std::make_shared<seen>();
        files.run([expired] { expired->ran = true; }, 200, reporter(expired, clock));
        auto next = std::make_shared<seen>();
        files.run(
            [next] {
                next->jobthread = QThread::currentThread();
                next->ran = true;
            },
            3000, reporter(next, clock));

        QTRY_COMPARE(next->reports, 1);
        QVERIFY(next->intime);
        QVERIFY(next->reportedms < 1500);
        QVERIFY(next->jobthread != stuck->jobthread);
        QCOMPARE(stuck->reports, 1);
        QVERIFY(!stuck->intime);
        QCOMPARE(expired->reports, 1);
        QVERIFY(!expired->intime);
        QVERIFY(!expired->ran);

        // And after it, a job given later still works.
        auto later = std::make_shared<seen>();
        files.run([later] { later->ran = true; }, 3000, reporter(later, clock));
        QTRY_COMPARE(later->reports, 1);
        QVERIFY(later->intime && later->ran);
        g->release();
        QTRY_VERIFY(stuck->finished);
    }

    // The owner goes while its job is stuck: it does not wait for the job,
    // and whoever ends the program can tell that a job still runs.
    void theOwnerGoesAtOnceWhileItsJobIsStuck()
    {
        auto s = std::make_shared<seen>();
        auto g = std::make_shared<gate>();
        QElapsedTimer clock;
        clock.start();
        {
            filethread files;
            files.run(heldjob(s, g), 5000, reporter(s, clock));
            QTRY_VERIFY(s->ran);
            clock.restart();
        }
        QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(filethread::running());
        g->release();
        QTRY_VERIFY(s->finished);
        QTRY_VERIFY(!filethread::running());
        QCOMPARE(s->reports, 0); // its owner is gone: nobody to tell
    }

    // The program ends at once, with its code, while a job is blocked in a
    // file call (an open of a FIFO nobody writes) past its deadline.
    void theProgramEndsAtOnceWhileAJobIsBlockedInAFileCall()
    {
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("server"));
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--stuck"), fifo});
        QVERIFY(child.waitForStarted());
        QElapsedTimer clock;
        clock.start();
        const bool ended = child.waitForFinished(10000);
        const QByteArray said = child.readAllStandardOutput();
        if (!ended) {
            child.kill();
            child.waitForFinished();
        }
        QVERIFY2(ended, "the program waited for its stuck job");
        QCOMPARE(said, QByteArray("late\nleaving\n"));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 7);
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    }
};

// As the game ends: the job's owner goes with the windows, then main()
// leaves through filethread::leave().
static int stuckprogram(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray fifo = QFile::encodeName(QCoreApplication::arguments().at(2));
    {
        filethread files;
        files.run([fifo] { ::close(::open(fifo.constData(), O_RDONLY)); }, 200, [](bool intime) {
            std::printf(intime ? "in time\n" : "late\n");
            std::fflush(stdout);
            QCoreApplication::exit(7);
        });
        app.exec();
    }
    std::printf("leaving\n");
    return filethread::leave(7);
}

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--stuck") == 0)
        return stuckprogram(argc, argv);
    QCoreApplication app(argc, argv);
    testfilethread test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_filethread.moc"
