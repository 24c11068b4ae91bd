// Starts a program and prints how long it took, in milliseconds, until it
// mapped a window covering the whole screen. The program is then ended
// with SIGTERM.
//
//   map_time [--timeout SECONDS] -- PROGRAM ARGS...
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    double timeout = 10;
    int first = 1;
    if (first + 1 < argc && std::strcmp(argv[first], "--timeout") == 0) {
        timeout = std::atof(argv[first + 1]);
        first += 2;
    }
    if (first < argc && std::strcmp(argv[first], "--") == 0) ++first;
    if (first >= argc) {
        std::fprintf(stderr, "usage: map_time [--timeout SECONDS] -- PROGRAM ARGS...\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "map_time: cannot open the display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const int width = DisplayWidth(display, screen);
    const int height = DisplayHeight(display, screen);
    // Maps of the root's direct children are reported only once the server has this request. The
    // sync makes sure of that before the child can start, or an early window could go unseen.
    XSelectInput(display, RootWindow(display, screen), SubstructureNotifyMask);
    XSync(display, False);

    using Clock = std::chrono::steady_clock;
    // Taken before the fork, so process creation, exec and library loading all count towards the
    // result.
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[first], argv + first);
        std::perror("map_time: exec");
        // _exit skips the exit handlers and stdio flushing that belong to the parent, whose state
        // the child holds only as a copy.
        _exit(127);
    }

    const int fd = ConnectionNumber(display);
    double found = -1;
    while (found < 0) {
        // Xlib may already have read events off the socket into its own queue, where select would
        // not notice them, so the queue is emptied before waiting.
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != MapNotify) continue;
            XWindowAttributes a;
            if (XGetWindowAttributes(display, event.xmap.window, &a) && a.width >= width &&
                a.height >= height) {
                found = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                break;
            }
        }
        if (found >= 0) break;
        // Counted from the start rather than from the last event, so other windows being mapped
        // cannot stretch the limit.
        const double left = timeout - std::chrono::duration<double>(Clock::now() - start).count();
        if (left <= 0) break;
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(fd, &fds);
        // Splits whole seconds from the rest: 9.75 s left gives 9 s and 750000 microseconds.
        timeval tv{static_cast<long>(left), static_cast<long>((left - static_cast<long>(left)) * 1e6)};
        select(fd + 1, &fds, nullptr, nullptr, &tv);
    }
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    if (found < 0) {
        std::fprintf(stderr, "map_time: no full-screen window was mapped\n");
        return 1;
    }
    std::printf("%.1f\n", found);
    return 0;
}
