#pragma once

// The desktop's settings as GNOME, and the desktops that share its settings,
// keep them, read as GSettings reads them, from its backend (dconf), with no
// thread left behind. GIO is opened at run time, when first asked, so that a
// program that never asks does not load it; without GIO (or a build without
// its headers), or without the schema, nothing is found.

#include <QByteArray>
#include <memory>
#include <optional>

class gsettings {
public:
    gsettings();
    ~gsettings();
    gsettings(const gsettings &) = delete;
    gsettings &operator=(const gsettings &) = delete;

    // Read afresh at every call, so that a change counts at once.
    std::optional<bool> boolean(const char *schema, const char *key);
    std::optional<QByteArray> string(const char *schema, const char *key);

private:
    struct gio;
    std::unique_ptr<gio> lib; // null until first asked, and after a failed opening
    bool opened = false;
    gio *open();
};
