#pragma once

#include <functional>

// File work of the ranking window, run away from the window's thread so that
// a file server that stops answering cannot freeze the game.
//
// run() starts job on another thread and returns at once. When the job ends
// within deadlinems, done(true) runs on the caller's thread after it; when it
// does not, done(false) runs at the deadline and the job's end is never
// reported. A job that missed its deadline may still be blocked in a file
// call: it must own (by value or shared pointer) everything it touches.
// done never runs inside run() itself, only from the caller's event loop,
// except in a test's synchronous fake.
class filework {
public:
    virtual ~filework() = default;
    virtual void run(std::function<void()> job, int deadlinems, std::function<void(bool intime)> done) = 0;
};
