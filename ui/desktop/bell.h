#pragma once

#include <QString>

#include <functional>
#include <memory>

// The bell the game rings when a question is answered or missed.
class bell {
public:
    virtual ~bell() = default;
    virtual void ring() = 0;
};

// The desktop's own "bell" event sound, from the user's sound theme through
// libcanberra, and silent when the user has turned event sounds off. Where
// no sound can be played (no libcanberra, no sound server, no theme), the
// window system's bell instead, and one line on standard error that says why.
//
// libcanberra, and GIO for the user's setting, are opened the first time the
// bell rings, not at start-up: between them they bring a dozen libraries
// that the first frame does not need.
class desktopbell final : public bell {
public:
    // fallback: the window system's bell, unless the caller gives another;
    // library: libcanberra's name as QLibrary takes it.
    explicit desktopbell(std::function<void()> fallback = {}, QString library = QStringLiteral("canberra"));
    ~desktopbell() override;
    desktopbell(const desktopbell &) = delete;
    desktopbell &operator=(const desktopbell &) = delete;

    void ring() override;

private:
    struct sound;
    std::unique_ptr<sound> lib; // null until the first ring, and after a failed opening
    bool opened = false;        // the first ring has tried to open it
    bool told = false;          // standard error has been told why it does not sound
    std::function<void()> fallback;
    QString library;
};
