// countdown: the game's own main window, its countdown timed from outside.
//
//   countdown [questions] [busy cores]
//
// Form1 is built as the program builds it (with silent notices and a ranking
// file in a temporary folder) and shown; games are started with its Start
// button and run back to back with no answer given, so every question ends by
// its time-out. Form1 cannot be subclassed, so its timer is watched instead:
// a question opens when Timer1 becomes active, and ends with the tick that
// stops it, which has to leave one more "×" among the marks. Both moments are
// read on the monotonic clock: the opening just after the timer is started,
// the end when that tick reaches Timer1, before the game handles it.
//
// Prints one line per question and a summary; exits 1 when a question ended
// earlier than 22 000 ms or more than 5 ms later, or a stop came without
// its mark.

#include "benchgame.h"
#include "form1.h"
#include "form3.h"
#include "stopwatch.h"

#include <QApplication>
#include <QLabel>
#include <QProperty>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// Notes each tick as it reaches the timer, and sends every ranking window
// that opens at the end of a game back at once.
class watcher final : public QObject {
public:
    explicit watcher(QTimer *timer) : timer(timer) {}

    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o == timer && e->type() == QEvent::Timer)
            lasttick = stopwatch::clock::now();
        else if (e->type() == QEvent::Show)
            if (auto *f = qobject_cast<Form3 *>(o))
                QMetaObject::invokeMethod(f, &Form3::back, Qt::QueuedConnection);
        return false;
    }

    QTimer *timer;
    stopwatch::clock::time_point lasttick;
};

int marks(const QWidget &w)
{
    int n = 0;
    for (const QLabel *l : w.findChildren<QLabel *>())
        if (l->objectName().startsWith(QLatin1String("sikiyo(")) && l->text() == QStringLiteral(u"×"))
            ++n;
    return n;
}

} // namespace

int main(int argc, char **argv)
{
    const int wanted = argc > 1 ? std::atoi(argv[1]) : 10;
    const int cores = argc > 2 ? std::atoi(argv[2]) : 0;
    busyload load(cores, wanted * 22.0 + 10);

    QApplication app(argc, argv);
    bench::game run;
    Form1 &form1 = run.window();
    auto *timer = form1.findChild<QTimer *>(QStringLiteral("Timer1"));
    auto *start = form1.findChild<QPushButton *>(QStringLiteral("Command1"));
    if (!timer || !start) {
        std::fprintf(stderr, "countdown: Form1 has no Timer1 or no Command1\n");
        return 2;
    }

    stopwatch watch(wanted);
    watcher spy(timer);
    timer->installEventFilter(&spy);
    app.installEventFilter(&spy);

    int stops = 0, unmarked = 0;
    // A game over, the next one starts from the main event loop, once the
    // ranking window's own loop has ended.
    std::function<void()> next = [&] {
        if (QThread::currentThread()->loopLevel() > 1)
            QTimer::singleShot(10, &form1, next);
        else if (watch.done())
            QCoreApplication::quit();
        else
            start->click();
    };
    QPropertyNotifier notifier = timer->bindableActive().addNotifier([&] {
        if (timer->isActive()) {
            watch.opened();
            return;
        }
        ++stops;
        if (marks(form1) != (stops - 1) % 5 + 1)
            ++unmarked;
        watch.missed(spy.lasttick);
        if (stops % 5 == 0 || watch.done())
            QTimer::singleShot(0, &form1, next);
    });

    form1.show();
    QTimer::singleShot(200, &form1, next);
    app.exec();

    const int rc = watch.report(cores ? "loaded" : "idle", 22000, 5);
    if (unmarked)
        std::printf("%d stops of Timer1 came without a new \"×\"\n", unmarked);
    return rc || unmarked ? 1 : 0;
}
