// Launches a whole viewer program and watches it from outside:
//
//   viewer_launch_probe TITLE SECONDS COMMAND [ARGS...]
//
// Runs COMMAND, waits for its top-level window named TITLE (on the X display
// in DISPLAY), lets it run SECONDS more, and prints one line of JSON with
//   window_ms    launch to the window's appearance,
//   peak_rss_mb  the process's VmHWM at the end.
// Any build can be measured, so one run compares two builds of the program.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>

namespace {

double nowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1.0e6;
}

// The window's _NET_WM_PID, or -1.
long windowPid(Display *display, Window window) {
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char *data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
                           &type, &format, &items, &after, &data) == Success && data) {
        if (items == 1 && format == 32)
            pid = *reinterpret_cast<long *>(data);
        XFree(data);
    }
    return pid;
}

bool hasWindow(Display *display, Window parent, const char *title, pid_t owner) {
    Window root, up, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count))
        return false;
    bool found = false;
    for (unsigned int i = 0; i < count && !found; ++i) {
        char *name = nullptr;
        XWindowAttributes attributes;
        if (XFetchName(display, children[i], &name) && name) {
            found = std::strcmp(name, title) == 0 && windowPid(display, children[i]) == owner &&
                    XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable;
            XFree(name);
        }
    }
    if (children)
        XFree(children);
    return found;
}

long peakRssKb(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/status", int(pid));
    FILE *status = std::fopen(path, "r");
    if (!status)
        return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1)
            break;
    std::fclose(status);
    return kb;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s TITLE SECONDS COMMAND [ARGS...]\n", argv[0]);
        return 2;
    }
    const char *title = argv[1];
    const double watchMs = std::atof(argv[2]) * 1000.0;
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    const double start = nowMs();
    const pid_t child = fork();
    if (child == 0) {
        // A group of its own: a program that signals its group on the way out
        // must not end the probe.
        setpgid(0, 0);
        execvp(argv[3], argv + 3);
        _exit(127);
    }
    double windowMs = -1;
    while (nowMs() - start < 120000.0 && waitpid(child, nullptr, WNOHANG) != child) {
        if (windowMs < 0 && hasWindow(display, DefaultRootWindow(display), title, child))
            windowMs = nowMs() - start;
        if (windowMs >= 0 && nowMs() - start > windowMs + watchMs)
            break;
        usleep(5000);
    }
    const long rss = peakRssKb(child);
    std::printf("{\"window_ms\": %.0f, \"peak_rss_mb\": %.1f}\n", windowMs, double(rss) / 1024.0);
    std::fflush(stdout);
    kill(child, SIGTERM);
    usleep(200000);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    XCloseDisplay(display);
    return windowMs < 0;
}
