#pragma once

// Shared by the benchmarks that time what reaches the screen: the X server's
// changes to one window's pixels, read on a second connection of their own,
// and the game's windows kept out of the way while they run.

#include "benchgame.h"

#include <xcb/xcb.h>

#include <QObject>
#include <QRect>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

class QWidget;

namespace bench {

using clock_ = std::chrono::steady_clock;

double ms(clock_::time_point a, clock_::time_point b);
double median(std::vector<double> v);
// Where w stands in its window, in device pixels, as the X server reports damage.
QRect inwindow(const QWidget *w);

// Sends every ranking window back as soon as it shows, while it lives.
class rankingcloser final : public QObject {
public:
    rankingcloser();
    bool eventFilter(QObject *o, QEvent *e) override;
};

// Shows w in quarter place (0 to 3) of a 1280x1024 screen, so that runs side
// by side do not cover each other.
void showinquarter(QWidget &w, int place);

struct damage {
    clock_::time_point at;
    QRect area; // window coordinates, device pixels
};

// Each change the X server makes to one window's pixels comes as a Damage
// event, timed on the monotonic clock as it arrives on a thread of its own.
class damagewatch {
public:
    damagewatch() = default;
    damagewatch(const damagewatch &) = delete;
    damagewatch &operator=(const damagewatch &) = delete;
    ~damagewatch() { stop(); }

    // False when there is no X server with the Damage extension.
    bool start(xcb_window_t window);
    void stop();
    std::vector<damage> taken();

private:
    void run();

    xcb_connection_t *c = nullptr;
    uint8_t notify = 0;
    std::thread reader;
    std::atomic<bool> done{false};
    std::mutex mutex;
    std::vector<damage> events;
};

} // namespace bench
