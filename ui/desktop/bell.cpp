// Only libcanberra's types and constants are used here: the library itself
// is opened at the first ring.
#include <canberra.h>

#include "bell.h"
#include "gsettings.h"

#include <QApplication>
#include <QByteArray>
#include <QLibrary>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

struct soundsetting {
    bool on = true;
    QByteArray theme; // empty: libcanberra's default theme
};

// Resolves name in lib into f; false when it is missing.
template<typename F>
bool resolve(QLibrary &lib, F &f, const char *name)
{
    f = reinterpret_cast<F>(lib.resolve(name));
    return f != nullptr;
}

// ALSA writes every step of a failed opening to standard error, eight or
// nine lines for each sound on a computer without a sound card. Its messages
// go to this handler instead: the first is kept as the reason in the one
// line the bell writes when it cannot play. libcanberra's ALSA driver opens
// libasound, already loaded here with the handler set, for every sound,
// possibly on a thread of its own.
namespace alsa {
// snd_lib_error_handler_t of <alsa/error.h>
using handler = void (*)(const char *file, int line, const char *function, int err, const char *fmt, ...);

std::mutex lock;
QByteArray first;

void keep(const char *, int, const char *, int, const char *fmt, ...)
{
    char text[256];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    const std::lock_guard<std::mutex> hold(lock);
    if (first.isEmpty())
        first = text;
}

QByteArray said()
{
    const std::lock_guard<std::mutex> hold(lock);
    return first;
}

void quiet()
{
    QLibrary asound(QStringLiteral("asound"), 2);
    if (!asound.load())
        return; // no ALSA here, so none of its messages either
    int (*sethandler)(handler) = nullptr;
    if (resolve(asound, sethandler, "snd_lib_error_set_handler"))
        sethandler(&keep);
}
} // namespace alsa

} // namespace

struct desktopbell::sound {
    decltype(&ca_context_create) create = nullptr;
    decltype(&ca_context_change_props) changeprops = nullptr;
    decltype(&ca_context_play_full) play = nullptr;
    decltype(&ca_proplist_create) propscreate = nullptr;
    decltype(&ca_proplist_sets) propsset = nullptr;
    decltype(&ca_proplist_destroy) propsdestroy = nullptr;
    decltype(&ca_strerror) strerror = nullptr;
    ca_context *context = nullptr;
    gsettings settings; // the user's event-sound switch and sound theme

    bool open(const QString &library)
    {
        // QLibrary leaves the library loaded when it goes: the context lives on.
        QLibrary canberra(library, 0);
        if (!canberra.load() || !resolve(canberra, create, "ca_context_create") ||
            !resolve(canberra, changeprops, "ca_context_change_props") ||
            !resolve(canberra, play, "ca_context_play_full") || !resolve(canberra, propscreate, "ca_proplist_create") ||
            !resolve(canberra, propsset, "ca_proplist_sets") || !resolve(canberra, propsdestroy, "ca_proplist_destroy") ||
            !resolve(canberra, strerror, "ca_strerror"))
            return false;
        if (create(&context) != CA_SUCCESS) {
            context = nullptr;
            return false;
        }
        changeprops(context, CA_PROP_APPLICATION_NAME, "somiruta", CA_PROP_APPLICATION_ID, "org.tovak.somiruta",
                    nullptr);
        return true;
    }

    // Read at every ring, so that a change in the settings counts at once;
    // without the settings, sounds are on.
    soundsetting setting()
    {
        soundsetting s;
        s.on = settings.boolean("org.gnome.desktop.sound", "event-sounds").value_or(true);
        s.theme = settings.string("org.gnome.desktop.sound", "theme-name").value_or(QByteArray());
        return s;
    }

    // CA_SUCCESS, CA_ERROR_DISABLED when the user has turned sounds off, or
    // why nothing could be played.
    int ring()
    {
        const soundsetting s = setting();
        ca_proplist *p = nullptr;
        if (propscreate(&p) != CA_SUCCESS)
            return CA_ERROR_OOM;
        propsset(p, CA_PROP_EVENT_ID, "bell");
        propsset(p, CA_PROP_EVENT_DESCRIPTION, "Bell");
        propsset(p, CA_PROP_CANBERRA_ENABLE, s.on ? "1" : "0");
        propsset(p, CA_PROP_CANBERRA_CACHE_CONTROL, "permanent"); // rung up to ten times a game
        if (!s.theme.isEmpty())
            propsset(p, CA_PROP_CANBERRA_XDG_THEME_NAME, s.theme.constData());
        const int played = play(context, 0, p, nullptr, nullptr);
        propsdestroy(p);
        return played;
    }

    // The context is never destroyed: libcanberra's ALSA driver unloads its
    // module there while the thread playing the last sound may still run in
    // it, which crashes the process. The context lives as long as the game.
};

desktopbell::desktopbell(std::function<void()> fallback, QString library)
    : fallback(fallback ? std::move(fallback) : std::function<void()>(&QApplication::beep)), library(std::move(library))
{
}

desktopbell::~desktopbell() = default;

void desktopbell::ring()
{
    if (!opened) {
        opened = true;
        alsa::quiet();
        auto s = std::make_unique<sound>();
        if (s->open(library))
            lib = std::move(s);
    }
    QByteArray why;
    if (lib) {
        const int played = lib->ring();
        // Turned off by the user: silence, not the window system's bell.
        if (played == CA_SUCCESS || played == CA_ERROR_DISABLED)
            return;
        why = QByteArray("libcanberra: ") + lib->strerror(played);
    } else {
        why = "the sound library cannot be opened";
    }
    // Once a run, for whoever wonders why the bell is only a beep.
    if (!told) {
        told = true;
        const QByteArray alsasaid = alsa::said();
        std::fprintf(stderr, "tovak: the bell plays no sound (%s%s%s), the window system's bell rings instead\n",
                     why.constData(), alsasaid.isEmpty() ? "" : "; ALSA: ", alsasaid.constData());
    }
    fallback();
}
