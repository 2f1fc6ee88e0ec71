/*
 * Asks an X11 window manager, by the EWMH frame-extents request, how wide a frame it will put
 * around a window. frameextents() finds the root window, looks up three atoms, checks through
 * answers() that the request is supported, sends it and then polls the window's property. An early
 * failure or a timeout gives zero margins. Replies are held through own(), which frees them.
 */
#include "frameextents.h"

#include <QDeadlineTimer>
#include <algorithm>
#include <QGuiApplication>
#include <QThread>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace {

template <typename T>
using reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
reply<T> own(T *r)
{
    return reply<T>(r, &std::free);
}

xcb_intern_atom_cookie_t ask(xcb_connection_t *c, const char *name)
{
    // The 1 asks for an existing atom only: a name that was never interned comes back as
    // XCB_ATOM_NONE instead of being created.
    return xcb_intern_atom(c, 1, uint16_t(std::strlen(name)), name);
}

xcb_atom_t atom(xcb_connection_t *c, xcb_intern_atom_cookie_t cookie)
{
    auto r = own(xcb_intern_atom_reply(c, cookie, nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Whether the window manager running on root says it answers the request.
bool answers(xcb_connection_t *c, xcb_window_t root, xcb_atom_t supported, xcb_atom_t request)
{
    if (supported == XCB_ATOM_NONE || request == XCB_ATOM_NONE)
        return false;
    // The length 4096 counts 32-bit units, so up to 4096 atoms are read; the value length below is
    // in bytes, hence the division by 4.
    auto r = own(xcb_get_property_reply(c, xcb_get_property(c, 0, root, supported, XCB_ATOM_ATOM, 0, 4096), nullptr));
    if (!r || r->format != 32)
        return false;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(r.get()));
    const int n = xcb_get_property_value_length(r.get()) / 4;
    return std::find(atoms, atoms + n, request) != atoms + n;
}

} // namespace

QMargins frameextents(QWidget *w)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return {};
    xcb_connection_t *c = x11->connection();
    const auto window = xcb_window_t(w->winId());
    const auto geometry = own(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    if (!geometry)
        return {};
    const xcb_window_t root = geometry->root;
    // All three requests go out before the first reply is awaited, so the wait is about one round
    // trip, not three.
    const auto supportedcookie = ask(c, "_NET_SUPPORTED");
    const auto requestcookie = ask(c, "_NET_REQUEST_FRAME_EXTENTS");
    const auto extentscookie = ask(c, "_NET_FRAME_EXTENTS");
    const xcb_atom_t supported = atom(c, supportedcookie), request = atom(c, requestcookie),
                     extents = atom(c, extentscookie);
    if (!answers(c, root, supported, request) || extents == XCB_ATOM_NONE)
        return {};

    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = window;
    e.type = request;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&e));
    xcb_flush(c);
    // The answer is a property of the window; Qt's own event reading takes
    // the notice of it, so the property is read until it is there.
    const QDeadlineTimer deadline(200);
    // The property is read at least once, and the calling thread blocks between tries.
    do {
        auto r = own(xcb_get_property_reply(c, xcb_get_property(c, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4),
                                            nullptr));
        // 16 bytes are the four 32-bit widths; a property not set yet has format 0 and fails here.
        if (r && r->format == 32 && xcb_get_property_value_length(r.get()) == 16) {
            const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(r.get()));
            // At ratio 2, the values 2, 2, 58, 2 become left 1, top 29, right 1, bottom 1.
            const qreal ratio = w->devicePixelRatioF();
            // left, right, top, bottom, in the screen's pixels
            return QMargins(qRound(v[0] / ratio), qRound(v[2] / ratio), qRound(v[1] / ratio), qRound(v[3] / ratio));
        }
        QThread::msleep(2);
    } while (!deadline.hasExpired());
    return {};
}
