#pragma once

// The bell the game rings when a question is answered or missed.
class bell {
public:
    virtual ~bell() = default;
    virtual void ring() = 0;
};

struct ca_context;

// The desktop's own "bell" event sound, from the user's sound theme through
// libcanberra, and silent when the user has turned event sounds off. Where
// no sound can be played (no sound server, no theme), the window system's
// bell instead. The sound server is reached at the first ring, not at
// start-up.
class desktopbell final : public bell {
public:
    desktopbell() = default;
    ~desktopbell() override;
    desktopbell(const desktopbell &) = delete;
    desktopbell &operator=(const desktopbell &) = delete;

    void ring() override;

private:
    ca_context *context = nullptr;
    bool nocontext = false;
};
