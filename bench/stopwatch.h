#pragma once

// Shared by the countdown benchmarks: the clock, the record of questions and a
// bounded CPU load.

#include <chrono>
#include <vector>

#include <sys/types.h>

// Times each question from the moment its countdown is started to the moment
// it is marked as missed, on the monotonic clock.
class stopwatch {
public:
    using clock = std::chrono::steady_clock;

    explicit stopwatch(int wanted) : wanted(wanted) {}

    void opened(clock::time_point t = clock::now()) { start = t; }
    // Returns true once the wanted number of questions has been timed.
    bool missed(clock::time_point t = clock::now())
    {
        laps.push_back(std::chrono::duration<double, std::milli>(t - start).count());
        return int(laps.size()) >= wanted;
    }
    bool done() const { return int(laps.size()) >= wanted; }

    // One line per question, then a summary line; returns the exit code:
    // 0 when every question ended at `targetms`, not earlier, at most
    // `slackms` later.
    int report(const char *label, double targetms, double slackms) const;

    const int wanted;
    std::vector<double> laps; // ms

private:
    clock::time_point start;
};

// `cores` child processes that spin for `seconds` and then end by
// themselves (or with this process, whichever comes first).
class busyload {
public:
    busyload(int cores, double seconds);
    ~busyload();
    busyload(const busyload &) = delete;
    busyload &operator=(const busyload &) = delete;

private:
    std::vector<pid_t> children;
};
