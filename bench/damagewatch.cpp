/*
 * Records when and where the X server changes one window's pixels, with helpers for the
 * benchmarks' windows and figures. start() readies a separate connection, then launches a thread
 * that stamps each event and appends it under the mutex. taken() copies the list under that same
 * mutex, so it can be called while the thread runs.
 */
#include "damagewatch.h"

#include "form3.h"

#include <xcb/damage.h>

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

#include <poll.h>

namespace bench {

double ms(clock_::time_point a, clock_::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    // v must not be empty; for an even count the middle two are averaged, so 1, 2, 4, 9 gives 3.
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

QRect inwindow(const QWidget *w)
{
    const qreal dpr = w->devicePixelRatioF();
    const QRect r(w->mapTo(w->window(), QPoint(0, 0)), w->size());
    return QRect((QPointF(r.topLeft()) * dpr).toPoint(), (QSizeF(r.size()) * dpr).toSize());
}

rankingcloser::rankingcloser()
{
    QCoreApplication::instance()->installEventFilter(this);
}

void showinquarter(QWidget &w, int place)
{
    // Integer arithmetic picks column and row: place 3 gives (640, 512).
    w.move(place % 2 * 640, place / 2 * 512);
    w.show();
}

bool rankingcloser::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::Show)
        if (auto *f = qobject_cast<Form3 *>(o))
            QMetaObject::invokeMethod(f, &Form3::back, Qt::QueuedConnection);
    return false;
}

bool damagewatch::start(xcb_window_t window)
{
    c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return false;
    const xcb_query_extension_reply_t *ext = xcb_get_extension_data(c, &xcb_damage_id);
    if (!ext || !ext->present)
        return false;
    // The Damage protocol wants the version negotiated before its other requests.
    std::free(xcb_damage_query_version_reply(
        c, xcb_damage_query_version(c, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION), nullptr));
    notify = ext->first_event + XCB_DAMAGE_NOTIFY;
    xcb_damage_create(c, xcb_generate_id(c), window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    xcb_flush(c);
    // Started last, because run() reads c and notify without a lock.
    reader = std::thread([this] { run(); });
    return true;
}

void damagewatch::stop()
{
    done = true;
    // The thread must end before the disconnect, since it still uses c; a second stop() finds
    // nothing to join or close.
    if (reader.joinable())
        reader.join();
    if (c)
        xcb_disconnect(c);
    c = nullptr;
}

std::vector<damage> damagewatch::taken()
{
    std::lock_guard lock(mutex);
    return events;
}

// Waits on the connection's socket, so that an event is timed the moment it
// can be read, and looks at done at least every 50 ms.
void damagewatch::run()
{
    pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
    while (!done && !xcb_connection_has_error(c)) {
        // Empties xcb's own queue before sleeping, as poll() sees only the socket.
        while (xcb_generic_event_t *ev = xcb_poll_for_event(c)) {
            const auto now = clock_::now();
            if ((ev->response_type & 0x7F) == notify) {
                auto *e = reinterpret_cast<xcb_damage_notify_event_t *>(ev);
                std::lock_guard lock(mutex);
                events.push_back({now, QRect(e->area.x, e->area.y, e->area.width, e->area.height)});
            }
            std::free(ev);
        }
        poll(&fd, 1, 50);
    }
}

} // namespace bench
