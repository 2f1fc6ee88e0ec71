// launch: starts a program on the X display in $DISPLAY and times its start.
//
//   launch [-q quietms] [-t timeoutms] [-o logfile] [-k] [-v] -- program [args...]
//
// Prints one line:
//   mapped_ms=M painted_ms=P hwm_kb=H pid=N window=0xW bypid=B damages=D cpu_mapped_ms=C cpu_painted_ms=Q
// mapped_ms   from just before fork() to the MapNotify of the program's first
//             top-level window (found by _NET_WM_PID; bypid=0 when the window
//             had none and was taken as the first new top-level instead);
// painted_ms  to the last Damage event on that window before `quietms` (1000)
//             ms without any;
// hwm_kb      VmHWM of the process once that quiet time has passed;
// cpu_*_ms    the CPU time the program's threads had used when the window was
//             mapped and at its last Damage event (the exec and the dynamic
//             loader included).
// The program is then killed, unless -k is given: it is left running for the
// caller, who owns its pid from then on. -v also writes the time of every
// Damage event on the window to standard error. The program's output goes to the
// log file, /dev/null by default, so that it never holds our stdout open.
//
// Times are taken when the events reach us, on CLOCK_MONOTONIC. The root
// window's SubstructureNotify is selected before the fork, and a Damage object
// is put on every new top-level as soon as it is created, before it can be
// mapped and drawn to, so no event of the program's first frame is missed.

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <dirent.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

double nowms()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

long vmhwm(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    auto *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    xcb_atom_t a = XCB_ATOM_NONE;
    if (r)
        a = r->atom;
    std::free(r);
    return a;
}

// The _NET_WM_PID of w, 0 when it has none.
long windowpid(xcb_connection_t *c, xcb_window_t w, xcb_atom_t netwmpid)
{
    auto *r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, netwmpid, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    long pid = 0;
    if (r && r->format == 32 && xcb_get_property_value_length(r) == 4)
        pid = *static_cast<uint32_t *>(xcb_get_property_value(r));
    std::free(r);
    return pid;
}

// CPU time of every thread of pid so far, from the scheduler's own count in
// nanoseconds (/proc/<pid>/task/<tid>/schedstat): unlike the clock, it does
// not grow while the program waits for a busy machine.
double cpums(pid_t pid)
{
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    double ns = 0;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d)) {
            if (e->d_name[0] == '.')
                continue;
            std::ifstream in(dir + "/" + e->d_name + "/schedstat");
            double run = 0;
            if (in >> run)
                ns += run;
        }
        closedir(d);
    }
    return ns / 1e6;
}

[[noreturn]] void usage()
{
    std::fprintf(stderr, "usage: launch [-q quietms] [-t timeoutms] [-o logfile] [-k] [-v] -- program [args...]\n");
    std::exit(2);
}

} // namespace

int main(int argc, char **argv)
{
    double quiet = 1000, timeout = 30000;
    bool keep = false, verbose = false;
    const char *log = "/dev/null";
    int opt;
    while ((opt = getopt(argc, argv, "+q:t:o:kv")) != -1) {
        switch (opt) {
        case 'q': quiet = std::atof(optarg); break;
        case 'o': log = optarg; break;
        case 't': timeout = std::atof(optarg); break;
        case 'k': keep = true; break;
        case 'v': verbose = true; break;
        default: usage();
        }
    }
    if (optind >= argc)
        usage();

    int screenno = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screenno);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "launch: cannot open display %s\n", std::getenv("DISPLAY"));
        return 1;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenno; ++i)
        xcb_screen_next(&it);
    const xcb_window_t root = it.data->root;

    const xcb_query_extension_reply_t *ext = xcb_get_extension_data(c, &xcb_damage_id);
    if (!ext || !ext->present) {
        std::fprintf(stderr, "launch: the X server has no DAMAGE extension\n");
        return 1;
    }
    std::free(xcb_damage_query_version_reply(
        c, xcb_damage_query_version(c, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION), nullptr));
    const uint8_t damagenotify = ext->first_event + XCB_DAMAGE_NOTIFY;
    const xcb_atom_t netwmpid = atom(c, "_NET_WM_PID");

    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    if (xcb_generic_error_t *e = xcb_request_check(
            c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &mask))) {
        std::fprintf(stderr, "launch: cannot watch the root window (error %d)\n", e->error_code);
        return 1;
    }

    const int out = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (out < 0) {
        std::perror(log);
        return 1;
    }

    const double start = nowms();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("launch: fork");
        return 1;
    }
    if (pid == 0) {
        close(xcb_get_file_descriptor(c));
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        execvp(argv[optind], argv + optind);
        std::perror("launch: exec");
        _exit(127);
    }

    std::set<xcb_window_t> created; // new top-levels since the launch
    xcb_window_t target = XCB_WINDOW_NONE;
    bool bypid = false;
    double mapped = -1, painted = -1, cpumapped = -1, cpupainted = -1;
    long damages = 0;
    pollfd pfd{xcb_get_file_descriptor(c), POLLIN, 0};

    auto fail = [&](const char *why) {
        std::fprintf(stderr, "launch: %s\n", why);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        std::exit(1);
    };

    for (;;) {
        while (xcb_generic_event_t *ev = xcb_poll_for_event(c)) {
            const double t = nowms();
            const uint8_t type = ev->response_type & 0x7f;
            if (type == XCB_CREATE_NOTIFY) {
                auto *e = reinterpret_cast<xcb_create_notify_event_t *>(ev);
                if (e->parent == root && !e->override_redirect) {
                    created.insert(e->window);
                    xcb_damage_create(c, xcb_generate_id(c), e->window,
                                      XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
                    xcb_flush(c);
                }
            } else if (type == XCB_MAP_NOTIFY && target == XCB_WINDOW_NONE) {
                auto *e = reinterpret_cast<xcb_map_notify_event_t *>(ev);
                if (!e->override_redirect && created.count(e->window)) {
                    const long owner = windowpid(c, e->window, netwmpid);
                    if (owner == pid || owner == 0) {
                        target = e->window;
                        bypid = owner == pid;
                        mapped = t;
                        cpumapped = cpums(pid);
                    }
                }
            } else if (type == damagenotify) {
                auto *e = reinterpret_cast<xcb_damage_notify_event_t *>(ev);
                if (e->drawable == target) {
                    painted = t;
                    cpupainted = cpums(pid);
                    if (verbose)
                        std::fprintf(stderr, "damage_ms=%.1f %dx%d+%d+%d\n", t - start, e->area.width, e->area.height,
                                     e->area.x, e->area.y);
                    ++damages;
                }
            }
            std::free(ev);
        }
        if (xcb_connection_has_error(c))
            fail("lost the X connection");

        const double t = nowms();
        if (painted >= 0 && t - painted >= quiet)
            break;
        if (t - start >= timeout)
            fail(target == XCB_WINDOW_NONE ? "no window was mapped in time"
                                            : "the window did not come to rest in time");
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            fail("the program ended before its window came to rest");

        // Sleep until the next event, the end of the quiet time, or a short
        // check on the child while nothing has been drawn yet.
        double wait = painted >= 0 ? painted + quiet - t : 50;
        const int ms = static_cast<int>(wait) + 1;
        if (poll(&pfd, 1, ms) < 0 && errno != EINTR)
            fail("poll failed");
    }

    const long hwm = vmhwm(pid);
    if (!keep) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    std::printf("mapped_ms=%.1f painted_ms=%.1f hwm_kb=%ld pid=%d window=0x%x bypid=%d damages=%ld cpu_mapped_ms=%.1f "
                "cpu_painted_ms=%.1f\n",
                mapped - start, painted - start, hwm, pid, target, bypid ? 1 : 0, damages, cpumapped, cpupainted);
    xcb_disconnect(c);
    return 0;
}
