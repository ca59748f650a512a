// Starts an X program and reports how long it took to show its first frame:
// until its top-level window was mapped, until the first drawing into it, and
// until that first burst of drawing ended (no drawing for --quiet-ms). The
// program is left running; its process id is printed for the caller to
// measure and to stop.
//
//   peer-first-frame [--timeout SECONDS] [--quiet-ms MS] [--log FILE] -- PROGRAM [ARGS...]
//
// The program's standard output and errors go to FILE (default /dev/null),
// never to ours, so that a caller reading our line is not held up by them.
// Prints one line:  pid=N window=0xW map_ms=M first_draw_ms=D frame_ms=F
// Drawing is seen through the DAMAGE extension on the window and on every
// window inside it, so it counts whatever way the program draws.

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <set>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

double now_ms()
{
    timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

[[noreturn]] void usage()
{
    std::fprintf(stderr,
        "usage: peer-first-frame [--timeout SECONDS] [--quiet-ms MS] [--log FILE] -- PROGRAM [ARGS...]\n");
    std::exit(2);
}

// A window the program might destroy while we look at it: ignore the errors.
int ignore_errors(Display*, XErrorEvent*) { return 0; }

class Watch {
public:
    explicit Watch(Display* display)
        : m_display(display)
    {
    }

    // Follows drawing into `window` and every window inside it, and windows
    // that are created inside it later.
    void follow(Window window)
    {
        if (!m_followed.insert(window).second)
            return;
        XSelectInput(m_display, window, SubstructureNotifyMask);
        XDamageCreate(m_display, window, XDamageReportNonEmpty);
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(m_display, window, &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count; ++i)
                follow(children[i]);
            if (children)
                XFree(children);
        }
    }

private:
    Display* m_display;
    std::set<Window> m_followed;
};

}

int main(int argc, char** argv)
{
    double timeout_s = 30;
    double quiet_ms = 150;
    char const* log = "/dev/null";
    int first = 1;
    for (; first < argc; ++first) {
        std::string const arg = argv[first];
        if (arg == "--") {
            ++first;
            break;
        }
        if (first + 1 >= argc)
            usage();
        if (arg == "--log") {
            log = argv[++first];
            continue;
        }
        char* end = nullptr;
        double const value = std::strtod(argv[first + 1], &end);
        if (*end || value <= 0)
            usage();
        if (arg == "--timeout")
            timeout_s = value;
        else if (arg == "--quiet-ms")
            quiet_ms = value;
        else
            usage();
        ++first;
    }
    if (first >= argc)
        usage();

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "peer-first-frame: cannot open the display\n");
        return 1;
    }
    int damage_event = 0, damage_error = 0;
    if (!XDamageQueryExtension(display, &damage_event, &damage_error)) {
        std::fprintf(stderr, "peer-first-frame: the display has no DAMAGE extension\n");
        return 1;
    }
    int major = 1, minor = 1;
    XDamageQueryVersion(display, &major, &minor);
    XSetErrorHandler(ignore_errors);
    Window const root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);
    int const xfd = ConnectionNumber(display);
    fcntl(xfd, F_SETFD, FD_CLOEXEC);

    double const start = now_ms();
    pid_t const child = fork();
    if (child < 0) {
        std::perror("peer-first-frame: fork");
        return 1;
    }
    if (child == 0) {
        // Its own process group, so the caller can stop it and its children.
        setpgid(0, 0);
        int const out = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (out < 0) {
            std::fprintf(stderr, "peer-first-frame: cannot open %s: %s\n", log, std::strerror(errno));
            _exit(127);
        }
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        int const in = open("/dev/null", O_RDONLY);
        if (in >= 0)
            dup2(in, STDIN_FILENO);
        execvp(argv[first], argv + first);
        std::fprintf(stderr, "peer-first-frame: cannot run %s: %s\n", argv[first], std::strerror(errno));
        _exit(127);
    }

    Watch watch(display);
    Window window = 0;
    double map_ms = -1, first_draw_ms = -1, last_draw = -1;
    double const deadline = start + timeout_s * 1e3;
    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            double const at = now_ms();
            if (event.type == MapNotify && event.xmap.event == root && !window
                && !event.xmap.override_redirect) {
                window = event.xmap.window;
                map_ms = at - start;
                watch.follow(window);
            } else if (event.type == CreateNotify && window && event.xcreatewindow.parent != root) {
                watch.follow(event.xcreatewindow.window);
            } else if (event.type == damage_event + XDamageNotify) {
                auto const& damage = reinterpret_cast<XDamageNotifyEvent const&>(event);
                XDamageSubtract(display, damage.damage, None, None);
                if (first_draw_ms < 0)
                    first_draw_ms = at - start;
                last_draw = at;
            }
        }
        double const now = now_ms();
        if (last_draw >= 0 && now - last_draw >= quiet_ms)
            break;
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            std::fprintf(stderr, "peer-first-frame: %s ended before its first frame\n", argv[first]);
            return 1;
        }
        if (now >= deadline) {
            std::fprintf(stderr, "peer-first-frame: no frame from %s within %g s\n", argv[first], timeout_s);
            kill(-child, SIGTERM);
            return 1;
        }
        double const wake = last_draw >= 0 ? last_draw + quiet_ms : now + 50;
        pollfd fd { xfd, POLLIN, 0 };
        poll(&fd, 1, int(wake - now) + 1);
    }
    std::printf("pid=%d window=0x%lx map_ms=%.1f first_draw_ms=%.1f frame_ms=%.1f\n", int(child), window,
        map_ms, first_draw_ms, last_draw - start);
    return 0;
}
