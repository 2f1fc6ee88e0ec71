// clickpaint: from a click on an answer to the next question's table on the screen.
//
//   clickpaint [clicks] [place]
//
// The game's own main window (silent notices, a ranking file in a temporary
// folder, the desktop's real bell) plays games back to back. Each question is
// answered by a click on the first answer button that goes through the X
// server as a pupil's would: the XTest extension presses and releases the
// pointer's first button where it already rests over the button. A second
// connection watches the window with the Damage extension (damagewatch.h).
// A click is timed from the moment its press is sent to the last change over
// the table's cells within 100 ms; the fifth answer of a game opens the
// ranking window instead of a table and is not timed, nor is a question whose
// table is the last one's again, which changes no cell. place (0 to 3) is the
// quarter of a 1280 × 1024 screen the window stands in.
//
// Prints one line per click, then the count, median, 99th percentile
// (nearest rank) and max of those timed; exits 1 when a click was lost (the
// question stayed) or its new table reached no pixel of the screen.

#include "damagewatch.h"
#include "form1.h"

#include <xcb/xtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace bench;

namespace {

// Fake input on a connection of its own, so that the game's own connection
// sees the events as it sees a pupil's.
class pointer {
public:
    bool open()
    {
        c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c))
            return false;
        const xcb_query_extension_reply_t *ext = xcb_get_extension_data(c, &xcb_test_id);
        if (!ext || !ext->present)
            return false;
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        return true;
    }
    ~pointer()
    {
        if (c)
            xcb_disconnect(c);
    }
    void moveto(QPoint at)
    {
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, int16_t(at.x()), int16_t(at.y()), 0);
        xcb_flush(c);
    }
    void click()
    {
        xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, root, 0, 0, 0);
        xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, root, 0, 0, 0);
        xcb_flush(c);
    }

private:
    xcb_connection_t *c = nullptr;
    xcb_window_t root = 0;
};

double nearestrank(std::vector<double> v, double share)
{
    std::sort(v.begin(), v.end());
    const auto rank = std::size_t(std::ceil(share * double(v.size())));
    return v[std::clamp<std::size_t>(rank, 1, v.size()) - 1];
}

} // namespace

int main(int argc, char **argv)
{
    const int wanted = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    const int place = argc > 2 ? std::atoi(argv[2]) % 4 : 0;

    QApplication app(argc, argv);
    bench::game run;
    Form1 &form1 = run.window();
    auto *timer = form1.findChild<QTimer *>(QStringLiteral("Timer1"));
    auto *start = form1.findChild<QPushButton *>(QStringLiteral("Command1"));
    auto *answer = form1.findChild<QPushButton *>(QStringLiteral("kotae(0)"));
    std::vector<QLabel *> cells;
    for (int i = 0; i < 10; ++i)
        cells.push_back(form1.findChild<QLabel *>(QStringLiteral("mondai(%1)").arg(i)));
    if (!timer || !start || !answer || std::count(cells.begin(), cells.end(), nullptr)) {
        std::fprintf(stderr, "clickpaint: Form1 lacks Timer1, Command1, kotae(0) or a mondai label\n");
        return 2;
    }
    rankingcloser closer;
    showinquarter(form1, place);
    damagewatch watch;
    pointer fake;
    if (!watch.start(xcb_window_t(form1.winId())) || !fake.open()) {
        std::fprintf(stderr, "clickpaint: no X server with the Damage and XTest extensions\n");
        return 2;
    }

    auto *number = form1.findChild<QLabel *>(QStringLiteral("monbang"));
    if (!number) {
        std::fprintf(stderr, "clickpaint: Form1 lacks monbang\n");
        return 2;
    }
    // The question's number and the table's texts: a click that changed
    // neither was lost; one that opened a question whose table is the last
    // one's again repaints nothing there, and is left out.
    const auto shown = [&] {
        QString s = number->text();
        for (const QLabel *cell : cells)
            s += u'|' + cell->text();
        return s;
    };
    // Each click's moment, whether a table should follow it and what it found.
    struct click {
        clock_::time_point at;
        bool timed;
        QString before, after;
    };
    std::vector<click> clicks;
    int timed = 0, answered = 0;
    std::function<void()> step = [&] {
        if (!clicks.empty() && clicks.back().after.isNull())
            clicks.back().after = shown();
        if (timed >= wanted) {
            QTimer::singleShot(500, &app, &QCoreApplication::quit); // the last repaints arrive
            return;
        }
        // A game over, the next one starts from the main event loop, once
        // the ranking window's own loop has ended.
        if (QThread::currentThread()->loopLevel() > 1) {
            QTimer::singleShot(10, &form1, step);
            return;
        }
        if (!timer->isActive() || !answer->isEnabled()) {
            answered = 0;
            start->click();
        } else {
            // Once the pointer rests over the button, only the button goes
            // down and up: the hover's repaint is over before the first click.
            const bool last = ++answered == 5;
            clicks.push_back({clock_::now(), !last, shown(), QString()});
            timed += !last;
            fake.click();
        }
        // Time for the reader's announcements and the bell between clicks.
        QTimer::singleShot(300, &form1, step);
    };
    QTimer::singleShot(300, &form1, [&] {
        fake.moveto(answer->mapToGlobal(answer->rect().center()));
        QTimer::singleShot(300, &form1, step);
    });
    app.exec();
    watch.stop();

    QRect table;
    for (const QLabel *cell : cells)
        table |= inwindow(cell);
    const std::vector<damage> seen = watch.taken();
    std::vector<double> painted;
    int missing = 0, same = 0, lost = 0, n = 0;
    const auto question = [](const QString &s) { return s.section(u'|', 0, 0); };
    for (const click &k : clicks) {
        if (!k.timed)
            continue;
        ++n;
        if (question(k.before) == question(k.after)) {
            ++lost;
            std::printf("click=%d painted_ms=- lost\n", n);
            continue;
        }
        if (k.before.section(u'|', 1) == k.after.section(u'|', 1)) {
            ++same;
            std::printf("click=%d painted_ms=- same table\n", n);
            continue;
        }
        double last = -1;
        for (const damage &d : seen)
            if (d.at >= k.at && ms(k.at, d.at) <= 100 && d.area.intersects(table))
                last = ms(k.at, d.at);
        if (last < 0) {
            ++missing;
            std::printf("click=%d painted_ms=-\n", n);
            continue;
        }
        painted.push_back(last);
        std::printf("click=%d painted_ms=%.3f\n", n, last);
    }
    if (painted.empty()) {
        std::printf("clicks=%d timed=0 missing=%d lost=%d same=%d\n", n, missing, lost, same);
        return 1;
    }
    std::printf("clicks=%d timed=%zu median_ms=%.3f p99_ms=%.3f max_ms=%.3f missing=%d lost=%d same=%d\n", n,
                painted.size(), median(painted), nearestrank(painted, 0.99),
                *std::max_element(painted.begin(), painted.end()), missing, lost, same);
    return missing || lost ? 1 : 0;
}
