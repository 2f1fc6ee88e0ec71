#pragma once

// File work on the game's real thread whose jobs first wait at a gate, as on
// a file server that has stopped answering, until the test opens it. The
// deadline the window asks for can be replaced by a shorter one.

#include "filethread.h"

#include <condition_variable>
#include <memory>
#include <mutex>

class gatedwork final : public filework {
public:
    gatedwork() = default;
    // Jobs still waiting go on, so that no thread outlives the test.
    ~gatedwork() override { open(); }

    void run(std::function<void()> job, int deadlinems, std::function<void(bool)> done) override
    {
        ++given;
        real.run(
            [g = gate, job = std::move(job)] {
                {
                    std::unique_lock l(g->m);
                    g->changed.wait(l, [&] { return g->isopen; });
                }
                job();
            },
            deadline >= 0 ? deadline : deadlinems, std::move(done));
    }
    void open() { set(true); }
    void close() { set(false); }

    int deadline = -1; // milliseconds instead of the window's, when set
    int given = 0;     // jobs run so far
    filethread real;

private:
    struct state {
        std::mutex m;
        std::condition_variable changed;
        bool isopen = false;
    };
    void set(bool on)
    {
        {
            const std::lock_guard l(gate->m);
            gate->isopen = on;
        }
        gate->changed.notify_all();
    }
    std::shared_ptr<state> gate = std::make_shared<state>();
};
