// GLib's headers first: they use "signals" as a name, which Qt's headers make
// a keyword. Only their types are used here: GIO itself is opened at run time.
#ifdef TOVAK_GSETTINGS
#include <gio/gio.h>
#endif

#include "gsettings.h"

#include <QLibrary>

#ifdef TOVAK_GSETTINGS

namespace {
template<typename F>
bool resolve(QLibrary &lib, F &f, const char *name)
{
    f = reinterpret_cast<F>(lib.resolve(name));
    return f != nullptr;
}
} // namespace

struct gsettings::gio {
    decltype(&g_settings_schema_source_get_default) sourcedefault = nullptr;
    decltype(&g_settings_schema_source_lookup) lookup = nullptr;
    decltype(&g_settings_schema_unref) schemaunref = nullptr;
    decltype(&g_settings_schema_has_key) haskey = nullptr;
    decltype(&g_settings_new_full) make = nullptr;
    decltype(&g_settings_get_boolean) getboolean = nullptr;
    decltype(&g_settings_get_string) getstring = nullptr;
    decltype(&g_object_unref) unref = nullptr;
    decltype(&g_free) release = nullptr;

    bool open()
    {
        // GObject and GLib come with GIO; their functions are found through it.
        // QLibrary leaves the library loaded when it goes.
        QLibrary lib(QStringLiteral("gio-2.0"), 0);
        return lib.load() && resolve(lib, sourcedefault, "g_settings_schema_source_get_default")
            && resolve(lib, lookup, "g_settings_schema_source_lookup")
            && resolve(lib, schemaunref, "g_settings_schema_unref")
            && resolve(lib, haskey, "g_settings_schema_has_key") && resolve(lib, make, "g_settings_new_full")
            && resolve(lib, getboolean, "g_settings_get_boolean") && resolve(lib, getstring, "g_settings_get_string")
            && resolve(lib, unref, "g_object_unref") && resolve(lib, release, "g_free");
    }

    // f(settings) for a schema that is installed and has key.
    template<typename F>
    auto with(const char *schema, const char *key, F f) -> std::optional<decltype(f(nullptr))>
    {
        GSettingsSchemaSource *source = sourcedefault();
        GSettingsSchema *s = source ? lookup(source, schema, TRUE) : nullptr;
        if (!s)
            return std::nullopt;
        std::optional<decltype(f(nullptr))> got;
        if (haskey(s, key)) {
            GSettings *settings = make(s, nullptr, nullptr);
            got = f(settings);
            unref(settings);
        }
        schemaunref(s);
        return got;
    }
};

gsettings::gio *gsettings::open()
{
    if (!opened) {
        opened = true;
        auto g = std::make_unique<gio>();
        if (g->open())
            lib = std::move(g);
    }
    return lib.get();
}

std::optional<bool> gsettings::boolean(const char *schema, const char *key)
{
    gio *g = open();
    if (!g)
        return std::nullopt;
    return g->with(schema, key, [&](GSettings *s) { return g->getboolean(s, key) != FALSE; });
}

std::optional<QByteArray> gsettings::string(const char *schema, const char *key)
{
    gio *g = open();
    if (!g)
        return std::nullopt;
    return g->with(schema, key, [&](GSettings *s) {
        gchar *text = g->getstring(s, key);
        QByteArray b(text);
        g->release(text);
        return b;
    });
}

#else

struct gsettings::gio {};
gsettings::gio *gsettings::open() { return nullptr; }
std::optional<bool> gsettings::boolean(const char *, const char *) { return std::nullopt; }
std::optional<QByteArray> gsettings::string(const char *, const char *) { return std::nullopt; }

#endif

gsettings::gsettings() = default;
gsettings::~gsettings() = default;
