// countdowncore: the game controller against a window that has only its
// timer: a Qt::PreciseTimer in a QCoreApplication event loop, the same timer
// mechanism as the main window's Timer1, without any widget.
//
//   countdowncore [questions] [busy cores]
//
// Games run back to back; no answer is ever given, so every question ends by
// its time-out. Prints one line per question and a summary; exits 1 when a
// question ended earlier than 22 000 ms or more than 5 ms later.

#include "game.h"
#include "gamewindow.h"
#include "module1.h"
#include "notice.h"
#include "randomsource.h"
#include "stopwatch.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdlib>
#include <functional>

namespace {

class silentnotices final : public notices {
public:
    notice::answer show(const notice &) override { return notice::okbutton; }
};

class timerwindow final : public gamewindow {
public:
    explicit timerwindow(stopwatch &watch) : watch(watch)
    {
        Timer1.setTimerType(Qt::PreciseTimer);
    }

    void settokuten(const QString &t) override { points = t; }
    QString tokuten() const override { return points; }
    void settokutenyo(const QString &t) override { score = t; }
    QString tokutenyo() const override { return score; }
    void setsikiyo(int, const QString &t) override
    {
        if (t == QStringLiteral(u"×") && watch.missed())
            QCoreApplication::quit();
    }
    void setmonbang(const QString &) override {}
    void setmondai(int, const QString &) override {}
    void enablekotae(int, bool) override {}
    void showkotae(int, bool) override {}
    void setinterval(int ms) override
    {
        if (ms == 0) {
            Timer1.stop();
            return;
        }
        watch.opened();
        Timer1.start(ms);
    }
    void setrangecheck(int, bool) override {}
    void setrangebutton(const QString &) override {}
    void beep() override {}
    void showranking() override
    {
        // The next game starts once this one has unwound.
        if (!watch.done())
            QTimer::singleShot(0, &Timer1, [this] { again(); });
    }

    QTimer Timer1;
    std::function<void()> again;

private:
    stopwatch &watch;
    QString points, score;
};

} // namespace

int main(int argc, char **argv)
{
    const int wanted = argc > 1 ? std::atoi(argv[1]) : 10;
    const int cores = argc > 2 ? std::atoi(argv[2]) : 0;
    busyload load(cores, wanted * 22.0 + 5);

    QCoreApplication app(argc, argv);
    stopwatch watch(wanted);
    timerwindow window(watch);
    silentnotices box;
    clockrandom rnd;
    Module1 shared;
    game g(window, box, rnd, shared);
    QObject::connect(&window.Timer1, &QTimer::timeout, [&] { g.tick(); });
    window.again = [&] { g.startgame(); };

    g.load();
    QTimer::singleShot(0, [&] { g.startgame(); });
    app.exec();
    return watch.report(cores ? "loaded" : "idle", 22000, 5);
}
