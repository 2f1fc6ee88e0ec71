// GLib's headers first: they use "signals" as a name, which Qt's headers make
// a keyword. Only their types are used here: GIO itself is opened at run time.
#ifdef TOVAK_GSETTINGS
#include <gio/gio.h>
#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gsettingsbackend.h>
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

// The values are read from the settings backend itself (dconf on a desktop),
// not through a GSettings object: making one subscribes to the backend's
// change notices, and dconf serves those through GLib's worker and D-Bus
// threads and a thread of its own, none of which ever ends. A read alone
// starts no thread, and dconf still sees another program's change at the
// next read.
struct gsettings::gio {
    decltype(&g_settings_schema_source_get_default) sourcedefault = nullptr;
    decltype(&g_settings_schema_source_lookup) lookup = nullptr;
    decltype(&g_settings_schema_unref) schemaunref = nullptr;
    decltype(&g_settings_schema_get_path) path = nullptr;
    decltype(&g_settings_schema_has_key) haskey = nullptr;
    decltype(&g_settings_schema_get_key) getkey = nullptr;
    decltype(&g_settings_schema_key_get_value_type) keytype = nullptr;
    decltype(&g_settings_schema_key_get_default_value) keydefault = nullptr;
    decltype(&g_settings_schema_key_unref) keyunref = nullptr;
    decltype(&g_settings_backend_get_default) backenddefault = nullptr;
    decltype(&g_variant_is_of_type) istype = nullptr;
    decltype(&g_variant_get_boolean) getboolean = nullptr;
    decltype(&g_variant_get_string) getstring = nullptr;
    decltype(&g_variant_unref) variantunref = nullptr;
    decltype(&g_object_unref) unref = nullptr;
    GSettingsBackend *backend = nullptr;

    ~gio()
    {
        if (backend)
            unref(backend);
    }

    bool open()
    {
        // GObject and GLib come with GIO; their functions are found through it.
        // QLibrary leaves the library loaded when it goes.
        QLibrary lib(QStringLiteral("gio-2.0"), 0);
        if (!(lib.load() && resolve(lib, sourcedefault, "g_settings_schema_source_get_default")
              && resolve(lib, lookup, "g_settings_schema_source_lookup")
              && resolve(lib, schemaunref, "g_settings_schema_unref") && resolve(lib, path, "g_settings_schema_get_path")
              && resolve(lib, haskey, "g_settings_schema_has_key") && resolve(lib, getkey, "g_settings_schema_get_key")
              && resolve(lib, keytype, "g_settings_schema_key_get_value_type")
              && resolve(lib, keydefault, "g_settings_schema_key_get_default_value")
              && resolve(lib, keyunref, "g_settings_schema_key_unref")
              && resolve(lib, backenddefault, "g_settings_backend_get_default")
              && resolve(lib, istype, "g_variant_is_of_type") && resolve(lib, getboolean, "g_variant_get_boolean")
              && resolve(lib, getstring, "g_variant_get_string") && resolve(lib, variantunref, "g_variant_unref")
              && resolve(lib, unref, "g_object_unref")))
            return false;
        backend = backenddefault();
        return backend != nullptr;
    }

    // The key's value as GSettings gives it: the backend's (the user's, or
    // what the system's databases set or lock), else the schema's default;
    // nothing where the schema is not installed, has no such key or no path.
    GVariant *value(const char *schema, const char *key)
    {
        GSettingsSchemaSource *source = sourcedefault();
        GSettingsSchema *s = source ? lookup(source, schema, TRUE) : nullptr;
        if (!s)
            return nullptr;
        GVariant *v = nullptr;
        if (path(s) && haskey(s, key)) {
            GSettingsSchemaKey *k = getkey(s, key);
            const GVariantType *type = keytype(k);
            const QByteArray full = QByteArray(path(s)) + key;
            // The class holds the backend's read; its first member is GObject's class.
            auto *calls = reinterpret_cast<GSettingsBackendClass *>(reinterpret_cast<GTypeInstance *>(backend)->g_class);
            v = calls->read(backend, full.constData(), type, FALSE);
            if (v && !istype(v, type)) {
                variantunref(v);
                v = nullptr;
            }
            if (!v)
                v = keydefault(k);
            keyunref(k);
        }
        schemaunref(s);
        return v;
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
    GVariant *v = g ? g->value(schema, key) : nullptr;
    if (!v)
        return std::nullopt;
    std::optional<bool> b;
    if (g->istype(v, G_VARIANT_TYPE_BOOLEAN))
        b = g->getboolean(v) != FALSE;
    g->variantunref(v);
    return b;
}

std::optional<QByteArray> gsettings::string(const char *schema, const char *key)
{
    gio *g = open();
    GVariant *v = g ? g->value(schema, key) : nullptr;
    if (!v)
        return std::nullopt;
    std::optional<QByteArray> b;
    if (g->istype(v, G_VARIANT_TYPE_STRING))
        b = QByteArray(g->getstring(v, nullptr));
    g->variantunref(v);
    return b;
}

#else

struct gsettings::gio {};
gsettings::gio *gsettings::open() { return nullptr; }
std::optional<bool> gsettings::boolean(const char *, const char *) { return std::nullopt; }
std::optional<QByteArray> gsettings::string(const char *, const char *) { return std::nullopt; }

#endif

gsettings::gsettings() = default;
gsettings::~gsettings() = default;
