/*
 * Turns the recorded laps into printed lines, a summary and an exit code, and separately keeps
 * cores busy with forked children. Sorting works on a copy, so laps itself stays in question
 * order. The children spin until their deadline unless the destructor kills them first, and it
 * then reaps them.
 */
#include "stopwatch.h"

#include <algorithm>
#include <csignal>
#include <cstdio>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

int stopwatch::report(const char *label, double targetms, double slackms) const
{
    for (std::size_t i = 0; i < laps.size(); ++i)
        std::printf("%s question=%zu ms=%.3f\n", label, i + 1, laps[i]);
    if (laps.empty()) {
        std::printf("%s questions=0\n", label);
        return 1;
    }
    std::vector<double> sorted = laps;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    const double median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    const auto early = std::count_if(laps.begin(), laps.end(), [&](double t) { return t < targetms; });
    // Both limits count as on time: with a target of 22000 and a slack of 5, 22000 and 22005 pass
    // while 21999.9 is early.
    const auto late = std::count_if(laps.begin(), laps.end(), [&](double t) { return t > targetms + slackms; });
    std::printf("%s questions=%zu min_ms=%.3f median_ms=%.3f max_ms=%.3f early=%td late=%td\n", label, n,
                sorted.front(), median, sorted.back(), early, late);
    std::fflush(stdout);
    return early == 0 && late == 0 ? 0 : 1;
}

busyload::busyload(int cores, double seconds)
{
    const pid_t parent = getpid();
    for (int i = 0; i < cores; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            // A parent that died before the prctl call sends no death signal, so the child checks
            // that it still has the same parent.
            if (getppid() != parent)
                _exit(0);
            const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
            volatile unsigned long spin = 0;
            while (std::chrono::steady_clock::now() < end)
                for (int k = 0; k < 100000; ++k)
                    spin = spin + 1;
            _exit(0);
        }
        if (pid > 0)
            children.push_back(pid);
    }
}

busyload::~busyload()
{
    for (pid_t pid : children)
        kill(pid, SIGKILL);
    for (pid_t pid : children)
        waitpid(pid, nullptr, 0);
}
