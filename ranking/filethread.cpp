#include "filethread.h"

#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace {
std::atomic<int> inwork{0}; // jobs of every filethread between their start and their end
} // namespace

struct filethread::task {
    enum : int { queued, started, ended, missed };
    std::function<void()> job;       // run and dropped on the worker
    std::function<void(bool)> done;  // called and dropped on the owner's thread only
    std::atomic<int> state{queued};  // queued -> started -> ended, or -> missed from either
};

struct filethread::worker {
    std::mutex m;
    std::condition_variable wake;
    std::deque<std::shared_ptr<task>> queue;
    std::shared_ptr<task> running;
    bool stop = false; // no further job; set when it is left to a stuck job or its owner goes
    std::thread thread;
};

struct filethread::link {
    std::mutex m;
    filethread *owner = nullptr; // null once the owner is gone
};

filethread::filethread(QObject *parent) : QObject(parent), home(std::make_shared<link>())
{
    home->owner = this;
}

filethread::~filethread()
{
    {
        const std::lock_guard l(home->m);
        home->owner = nullptr;
    }
    // What the reports would have called goes here, on the owner's thread.
    for (const auto &t : unreported)
        t->done = nullptr;
    unreported.clear();
    if (!current)
        return;
    bool idle;
    {
        const std::lock_guard l(current->m);
        current->stop = true;
        current->queue.clear();
        idle = !current->running;
    }
    current->wake.notify_all();
    if (idle)
        current->thread.join();
    else
        current->thread.detach();
}

bool filethread::running()
{
    return inwork.load() > 0;
}

int filethread::leave(int code)
{
    if (!running())
        return code;
    std::fflush(nullptr);
    std::_Exit(code);
}

void filethread::run(std::function<void()> job, int deadlinems, std::function<void(bool intime)> done)
{
    auto t = std::make_shared<task>();
    t->job = std::move(job);
    t->done = std::move(done);
    unreported.push_back(t);
    QTimer::singleShot(std::max(0, deadlinems), this, [this, t] { late(t); });
    if (!current) {
        current = std::make_shared<worker>();
        current->thread = std::thread(work, current, home);
    }
    {
        const std::lock_guard l(current->m);
        current->queue.push_back(t);
    }
    current->wake.notify_one();
}

void filethread::work(std::shared_ptr<worker> w, std::shared_ptr<link> home)
{
    for (;;) {
        std::shared_ptr<task> t;
        {
            std::unique_lock l(w->m);
            w->wake.wait(l, [&] { return w->stop || !w->queue.empty(); });
            if (w->stop)
                return;
            t = std::move(w->queue.front());
            w->queue.pop_front();
            int was = task::queued;
            if (!t->state.compare_exchange_strong(was, task::started))
                continue; // its deadline passed while it waited: it was told so and never runs
            w->running = t;
            ++inwork;
        }
        t->job();
        t->job = nullptr;
        --inwork;
        {
            const std::lock_guard l(w->m);
            w->running.reset();
        }
        int was = task::started;
        if (!t->state.compare_exchange_strong(was, task::ended))
            continue; // too late: done(false) has been said
        const std::lock_guard l(home->m);
        if (home->owner)
            QMetaObject::invokeMethod(
                home->owner, [o = home->owner, t] { o->report(t, true); }, Qt::QueuedConnection);
    }
}

void filethread::late(const std::shared_ptr<task> &t)
{
    int was = task::queued;
    if (t->state.compare_exchange_strong(was, task::missed)) {
        report(t, false);
        return;
    }
    if (was != task::started || !t->state.compare_exchange_strong(was, task::missed))
        return; // ended in time: its report is on its way
    if (!current) {
        report(t, false);
        return;
    }
    // Only the current worker starts jobs, so it is the one held up. It is
    // left to its job; what waits behind it goes to a fresh thread.
    std::deque<std::shared_ptr<task>> rest;
    {
        const std::lock_guard l(current->m);
        current->stop = true;
        rest.swap(current->queue);
    }
    current->wake.notify_all();
    current->thread.detach();
    current.reset();
    if (!rest.empty()) {
        current = std::make_shared<worker>();
        current->queue = std::move(rest);
        current->thread = std::thread(work, current, home);
    }
    report(t, false);
}

void filethread::report(const std::shared_ptr<task> &t, bool intime)
{
    const auto at = std::find(unreported.begin(), unreported.end(), t);
    if (at == unreported.end())
        return;
    unreported.erase(at);
    const auto done = std::exchange(t->done, nullptr);
    if (done)
        done(intime);
}
