#pragma once

#include "notice.h"

#include <QObject>
#include <functional>

// The program's notices, watched while they are open. A notice runs its own
// event loop on the stack of the handler that asked it, and the countdown
// goes on ticking in that loop: whatever the tick would do to that handler's
// window (unload it, open the modal ranking window over it) must wait until
// the last notice has closed.
class heldnotices final : public notices {
public:
    // context: the object the closing call is queued on
    heldnotices(notices &box, QObject *context);

    notice::answer show(const notice &n) override;

    bool open() const { return depth > 0; }
    // Called from the event loop, after the asking handlers have gone on,
    // each time the last open notice has closed.
    void whenclosed(std::function<void()> f) { closed = std::move(f); }
    // The program is ending: nothing more is shown, and a question counts
    // as answered with Cancel, so that nothing is erased on the way out.
    void stop() { ending = true; }

private:
    notices &box;
    QObject *context;
    std::function<void()> closed;
    int depth = 0;
    bool ending = false;
};
