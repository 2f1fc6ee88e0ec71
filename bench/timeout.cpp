// timeout: when a missed question's "×" reaches the screen, question by question.
//
//   timeout [games] [timefactor] [place]
//
// place (0 to 3) puts the window in one quarter of a 1280 × 1024 screen, so
// that games run side by side never cover each other: the X server changes
// no pixel of a covered window, and reports no damage for it.
//
// The game's own main window (silent notices, a ranking file in a temporary
// folder, the desktop's real bell) plays games back to back with no answer,
// so every question ends by its time-out. A second connection to the X
// server, on a thread of its own, watches the window with the Damage
// extension: each change the X server makes to the window's pixels comes as
// an event, timed on the monotonic clock as it arrives. A question opens when
// Timer1 becomes active; its "×" is on the screen at the first damage over
// its mark label after that, and the next question's points at the first
// damage over the points label after the time-out. Both are given in ms
// after 22 s × factor from the opening.
//
// The first question of the first game rings the bell for the first time,
// which opens the sound library; the fifth ends the game and opens the
// ranking window. Prints one line per question and one summary per question
// number; exits 1 when a "×" came more than 5 ms late.

#include "damagewatch.h"
#include "form1.h"

#include <QApplication>
#include <QLabel>
#include <QProperty>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace bench;

int main(int argc, char **argv)
{
    const int games = argc > 1 ? std::atoi(argv[1]) : 1;
    const double factor = argc > 2 ? std::atof(argv[2]) : 1;
    const int place = argc > 3 ? std::atoi(argv[3]) % 4 : 0;

    QApplication app(argc, argv);
    bench::game run(factor);
    Form1 &form1 = run.window();
    auto *timer = form1.findChild<QTimer *>(QStringLiteral("Timer1"));
    auto *start = form1.findChild<QPushButton *>(QStringLiteral("Command1"));
    auto *points = form1.findChild<QLabel *>(QStringLiteral("tokuten"));
    std::vector<QLabel *> marks;
    for (int i = 0; i < 5; ++i)
        marks.push_back(form1.findChild<QLabel *>(QStringLiteral("sikiyo(%1)").arg(i)));
    if (!timer || !start || !points || std::count(marks.begin(), marks.end(), nullptr)) {
        std::fprintf(stderr, "timeout: Form1 lacks Timer1, Command1, tokuten or a sikiyo label\n");
        return 2;
    }
    rankingcloser closer;
    showinquarter(form1, place);
    damagewatch watch;
    if (!watch.start(xcb_window_t(form1.winId()))) {
        std::fprintf(stderr, "timeout: no X server with the Damage extension\n");
        return 2;
    }

    std::vector<clock_::time_point> openings;
    int played = 0;
    std::function<void()> next = [&] {
        // A game over, the next one starts from the main event loop, once the
        // ranking window's own loop has ended.
        if (QThread::currentThread()->loopLevel() > 1)
            QTimer::singleShot(10, &form1, next);
        else if (played == games)
            QTimer::singleShot(500, &app, &QCoreApplication::quit); // the last repaints arrive
        else {
            ++played;
            start->click();
        }
    };
    QPropertyNotifier notifier = timer->bindableActive().addNotifier([&] {
        if (timer->isActive()) {
            openings.push_back(clock_::now());
            return;
        }
        if (openings.size() % 5 == 0)
            QTimer::singleShot(0, &form1, next);
    });
    QTimer::singleShot(300, &form1, next);
    app.exec();
    watch.stop();

    const std::vector<damage> seen = watch.taken();
    if (qEnvironmentVariableIsSet("TIMEOUT_DEBUG"))
        for (const damage &d : seen)
            std::fprintf(stderr, "damage %.3f %d,%d %dx%d\n", ms(openings.empty() ? d.at : openings[0], d.at),
                         d.area.x(), d.area.y(), d.area.width(), d.area.height());
    const QRect pointsarea = inwindow(points);
    const double target = 22000 * factor;
    std::vector<std::vector<double>> bynumber(5);
    int late = 0, missing = 0;
    for (std::size_t q = 0; q < openings.size(); ++q) {
        const int number = int(q % 5) + 1;
        const QRect markarea = inwindow(marks[q % 5]);
        const auto due = openings[q] + std::chrono::microseconds(std::llround(target * 1000));
        double mark = -1, shown = -1;
        for (const damage &d : seen) {
            if (d.at < openings[q])
                continue;
            if (mark < 0 && d.area.intersects(markarea))
                mark = ms(due, d.at);
            if (number < 5 && shown < 0 && d.at >= due && d.area.intersects(pointsarea))
                shown = ms(due, d.at);
        }
        if (mark < 0) {
            ++missing;
            std::printf("game=%zu question=%d mark_ms=- points_ms=-\n", q / 5 + 1, number);
            continue;
        }
        bynumber[number - 1].push_back(mark);
        late += mark > 5;
        if (number < 5)
            std::printf("game=%zu question=%d mark_ms=%.3f points_ms=%.3f\n", q / 5 + 1, number, mark, shown);
        else
            std::printf("game=%zu question=%d mark_ms=%.3f\n", q / 5 + 1, number, mark);
    }
    for (int n = 0; n < 5; ++n) {
        const auto &v = bynumber[n];
        if (v.empty())
            continue;
        std::printf("question=%d count=%zu min_ms=%.3f median_ms=%.3f max_ms=%.3f\n", n + 1, v.size(),
                    *std::min_element(v.begin(), v.end()), median(v), *std::max_element(v.begin(), v.end()));
    }
    std::printf("timeouts=%zu late=%d missing=%d factor=%g\n", openings.size(), late, missing, factor);
    return late || missing || openings.empty() ? 1 : 0;
}
