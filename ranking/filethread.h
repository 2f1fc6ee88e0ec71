#pragma once

// File work on a thread of its own. Jobs run one after another, in the order
// given, on a worker thread; each one's end is reported on the thread that
// owns this object, from its event loop: done(true) after a job that ended in
// time, done(false) at the deadline of one that did not. Exactly one of the
// two per job, decided by one atomic step: a job that ends after its deadline
// is never reported, and a job still queued at its deadline never runs.
//
// A job past its deadline may be stuck in a file call that not even a kill
// ends (a network client waiting for a server that has gone: state D). Its
// thread is left to it, never joined, and the jobs queued behind it move to
// a fresh thread. The owner's destructor joins only a worker that is idle.
// A program that ends while a job still runs must leave by _exit, after its
// windows and its display connection have gone, and not through the static
// destructors that the job's thread might still run into: running() says so.
//
// No thread is made before the first job.

#include "filework.h"

#include <QObject>
#include <memory>
#include <vector>

class filethread final : public QObject, public filework {
public:
    explicit filethread(QObject *parent = nullptr);
    ~filethread() override;

    void run(std::function<void()> job, int deadlinems, std::function<void(bool intime)> done) override;

    // True while a job of any filethread of the program is in its work, in
    // time or past its deadline.
    static bool running();
    // The last step of main(), once the windows and the application object
    // are gone: returns code, or, while a job still runs, ends the process
    // at once with it (standard output and error flushed first).
    static int leave(int code);

private:
    struct task;
    struct worker;
    struct link;
    static void work(std::shared_ptr<worker> w, std::shared_ptr<link> home);
    void late(const std::shared_ptr<task> &t);
    void report(const std::shared_ptr<task> &t, bool intime);

    std::shared_ptr<link> home;      // how a worker reaches this object
    std::shared_ptr<worker> current; // takes the next job; none before the first
    std::vector<std::shared_ptr<task>> unreported;
};
