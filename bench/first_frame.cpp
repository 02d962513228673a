// Time from start to the first frame on the screen: starts a command on the
// X display of $DISPLAY and watches one screen pixel until it is no longer
// black, then prints the milliseconds that took and leaves the command
// running. Its process id comes first, at once, so that a caller can watch
// the process (its memory, say) from the start; the milliseconds follow.
//
//   first_frame X Y COMMAND [ARGS...]
//
// For the scene, pixel (0, 0) is the overhead line of track 1.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

int main(int argc, char* argv[]) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: first_frame X Y COMMAND [ARGS...]\n");
        return 2;
    }
    const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "first_frame: cannot open the display\n");
        return 2;
    }
    const Window root = DefaultRootWindow(d);
    auto lit = [&] {
        XImage* img = XGetImage(d, root, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!img) return false;
        const bool on = (XGetPixel(img, 0, 0) & 0xFFFFFF) != 0;
        XDestroyImage(img);
        return on;
    };
    if (lit()) {
        std::fprintf(stderr, "first_frame: pixel (%d, %d) is lit before the start\n", x, y);
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[3], nullptr, nullptr, argv + 3, environ) != 0) {
        std::fprintf(stderr, "first_frame: cannot start %s\n", argv[3]);
        return 2;
    }
    std::printf("%d\n", static_cast<int>(pid));
    std::fflush(stdout);
    for (;;) {
        if (lit()) break;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            std::fprintf(stderr, "first_frame: %s ended before showing anything\n", argv[3]);
            return 1;
        }
        const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (waited > 30) {
            std::fprintf(stderr, "first_frame: nothing after 30 s\n");
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.1f\n", ms);
    XCloseDisplay(d);
    return 0;
}
