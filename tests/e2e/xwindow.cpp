// Makes and handles X windows as xscreensaver does for its hacks, for the
// end-to-end scripts (xdotool can move and resize windows, not make them):
//
//   xwindow create WxH   a mapped black window at 0,0; prints its id (0x...)
//                        and leaves it behind when it exits
//   xwindow resize ID WxH
//   xwindow destroy ID
//   xwindow watch ID     prints one line per change of the window's map
//                        state, size, place or stacking made by anyone, until
//                        the window is destroyed or the watcher is killed
//
// Exit code 2 on a bad argument or an X error.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Usage() {
    std::fprintf(stderr, "usage: xwindow create WxH | resize ID WxH | destroy ID | watch ID\n");
    return 2;
}

bool Size(const char* s, unsigned& w, unsigned& h) { return std::sscanf(s, "%ux%u", &w, &h) == 2 && w && h; }

bool Id(const char* s, Window& id) {
    char* end = nullptr;
    id = std::strtoul(s, &end, 0);
    return end && *end == 0 && id != 0;
}

int OnError(Display* d, XErrorEvent* e) {
    char text[256];
    XGetErrorText(d, e->error_code, text, sizeof text);
    std::fprintf(stderr, "xwindow: X error: %s\n", text);
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "xwindow: cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(OnError);
    const std::string cmd = argv[1];
    unsigned w = 0, h = 0;
    Window id = 0;
    if (cmd == "create") {
        if (!Size(argv[2], w, h)) return Usage();
        const int s = DefaultScreen(d);
        XSetWindowAttributes a{};
        a.background_pixel = BlackPixel(d, s);
        a.override_redirect = True;  // as xscreensaver's own: no window manager in between
        id = XCreateWindow(d, RootWindow(d, s), 0, 0, w, h, 0, CopyFromParent, InputOutput, CopyFromParent,
                           CWBackPixel | CWOverrideRedirect, &a);
        XStoreName(d, id, "xwindow");
        XMapRaised(d, id);
        XSetCloseDownMode(d, RetainPermanent);
        XSync(d, False);
        std::printf("0x%lx\n", id);
    } else if (cmd == "resize") {
        if (argc < 4 || !Id(argv[2], id) || !Size(argv[3], w, h)) return Usage();
        XResizeWindow(d, id, w, h);
        XSync(d, False);
    } else if (cmd == "destroy") {
        if (!Id(argv[2], id)) return Usage();
        XDestroyWindow(d, id);
        XSync(d, False);
    } else if (cmd == "watch") {
        if (!Id(argv[2], id)) return Usage();
        XSelectInput(d, id, StructureNotifyMask);
        XSync(d, False);
        std::printf("watching\n");
        std::fflush(stdout);
        for (;;) {
            XEvent e;
            XNextEvent(d, &e);
            switch (e.type) {
                case MapNotify: std::printf("map\n"); break;
                case UnmapNotify: std::printf("unmap\n"); break;
                case ConfigureNotify:
                    std::printf("configure %dx%d+%d+%d above 0x%lx\n", e.xconfigure.width, e.xconfigure.height,
                                e.xconfigure.x, e.xconfigure.y, e.xconfigure.above);
                    break;
                case ReparentNotify: std::printf("reparent\n"); break;
                case DestroyNotify:
                    std::printf("destroy\n");
                    return 0;
                default: break;
            }
            std::fflush(stdout);
        }
    } else {
        return Usage();
    }
    XCloseDisplay(d);
    return 0;
}
