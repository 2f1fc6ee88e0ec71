// GLib's headers first: they use "signals" as a name, which Qt's headers
// make a keyword.
#ifdef TOVAK_GSETTINGS
#include <gio/gio.h>
#endif
#include <canberra.h>

#include "bell.h"

#include <QApplication>
#include <QByteArray>

namespace {

struct soundsetting {
    bool on = true;
    QByteArray theme; // empty: libcanberra's default theme
};

// The desktop's event-sound switch and sound theme, as GNOME and the desktops
// that share its settings keep them. Read at every ring, so that a change in
// the settings counts at once; without the settings, sounds are on.
soundsetting readsetting()
{
    soundsetting s;
#ifdef TOVAK_GSETTINGS
    GSettingsSchemaSource *source = g_settings_schema_source_get_default();
    GSettingsSchema *schema = source ? g_settings_schema_source_lookup(source, "org.gnome.desktop.sound", TRUE) : nullptr;
    if (!schema)
        return s;
    GSettings *settings = g_settings_new_full(schema, nullptr, nullptr);
    s.on = g_settings_get_boolean(settings, "event-sounds");
    gchar *theme = g_settings_get_string(settings, "theme-name");
    s.theme = theme;
    g_free(theme);
    g_object_unref(settings);
    g_settings_schema_unref(schema);
#endif
    return s;
}

} // namespace

desktopbell::~desktopbell()
{
    if (context)
        ca_context_destroy(context);
}

void desktopbell::ring()
{
    if (!context && !nocontext) {
        nocontext = ca_context_create(&context) != CA_SUCCESS;
        if (!nocontext)
            ca_context_change_props(context, CA_PROP_APPLICATION_NAME, "somiruta", CA_PROP_APPLICATION_ID,
                                    "org.tovak.somiruta", nullptr);
    }
    if (context) {
        const soundsetting s = readsetting();
        ca_proplist *p = nullptr;
        ca_proplist_create(&p);
        ca_proplist_sets(p, CA_PROP_EVENT_ID, "bell");
        ca_proplist_sets(p, CA_PROP_EVENT_DESCRIPTION, "Bell");
        ca_proplist_sets(p, CA_PROP_CANBERRA_ENABLE, s.on ? "1" : "0");
        ca_proplist_sets(p, CA_PROP_CANBERRA_CACHE_CONTROL, "permanent"); // rung up to ten times a game
        if (!s.theme.isEmpty())
            ca_proplist_sets(p, CA_PROP_CANBERRA_XDG_THEME_NAME, s.theme.constData());
        const int played = ca_context_play_full(context, 0, p, nullptr, nullptr);
        ca_proplist_destroy(p);
        // Turned off by the user: silence, not the window system's bell.
        if (played == CA_SUCCESS || played == CA_ERROR_DISABLED)
            return;
    }
    QApplication::beep();
}
