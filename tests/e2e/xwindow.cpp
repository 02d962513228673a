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
//   xwindow record WxH+X+Y  a mapped window (as a chat or notification
//                        window would be) that prints its id, then one line
//                        per key ("key NAME") and click ("button N") it gets,
//                        until it is killed
//   xwindow focus        prints who has the keyboard focus: 0x..., "none" or
//                        "pointerroot"
//   xwindow grab [until-map]  takes the keyboard and the pointer (an active
//                        grab, as a menu or a screen locker holds them),
//                        prints "grabbed" and keeps them until it is killed;
//                        with until-map, lets go of them (and prints
//                        "released") as soon as another window is mapped
//   xwindow grabbed      exit code 0 when another program holds both the
//                        keyboard and the pointer, 1 when not
//
// Exit code 2 on a bad argument or an X error.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: xwindow create WxH | resize ID WxH | destroy ID | watch ID | record WxH+X+Y | focus |"
                 " grab [until-map] | grabbed\n");
    return 2;
}

bool Geometry(const char* s, unsigned& w, unsigned& h, int& x, int& y) {
    return std::sscanf(s, "%ux%u+%d+%d", &w, &h, &x, &y) == 4 && w && h;
}

bool Grab(Display* d, int& keyboard, int& pointer) {
    const Window root = DefaultRootWindow(d);
    keyboard = XGrabKeyboard(d, root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    pointer = XGrabPointer(d, root, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                           GrabModeAsync, None, None, CurrentTime);
    return keyboard == GrabSuccess && pointer == GrabSuccess;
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
    if (argc < 2) return Usage();
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "xwindow: cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(OnError);
    const std::string cmd = argv[1];
    unsigned w = 0, h = 0;
    Window id = 0;
    if (cmd != "focus" && cmd != "grab" && cmd != "grabbed" && argc < 3) return Usage();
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
                case MapNotify:
                    std::printf("map\n");
                    break;
                case UnmapNotify:
                    std::printf("unmap\n");
                    break;
                case ConfigureNotify:
                    std::printf("configure %dx%d+%d+%d above 0x%lx\n", e.xconfigure.width, e.xconfigure.height,
                                e.xconfigure.x, e.xconfigure.y, e.xconfigure.above);
                    break;
                case ReparentNotify:
                    std::printf("reparent\n");
                    break;
                case DestroyNotify:
                    std::printf("destroy\n");
                    return 0;
                default:
                    break;
            }
            std::fflush(stdout);
        }
    } else if (cmd == "record") {
        int x = 0, y = 0;
        if (!Geometry(argv[2], w, h, x, y)) return Usage();
        const int s = DefaultScreen(d);
        XSetWindowAttributes a{};
        a.background_pixel = WhitePixel(d, s);
        a.override_redirect = True;
        a.event_mask = KeyPressMask | ButtonPressMask;
        id = XCreateWindow(d, RootWindow(d, s), x, y, w, h, 0, CopyFromParent, InputOutput, CopyFromParent,
                           CWBackPixel | CWOverrideRedirect | CWEventMask, &a);
        XStoreName(d, id, "xwindow record");
        XMapRaised(d, id);
        XSync(d, False);
        std::printf("0x%lx\n", id);
        std::fflush(stdout);
        for (;;) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == KeyPress) {
                const char* name = XKeysymToString(XLookupKeysym(&e.xkey, 0));
                std::printf("key %s\n", name ? name : "?");
            } else if (e.type == ButtonPress) {
                std::printf("button %u\n", e.xbutton.button);
            }
            std::fflush(stdout);
        }
    } else if (cmd == "focus") {
        Window f = None;
        int revert = 0;
        XGetInputFocus(d, &f, &revert);
        if (f == None) std::printf("none\n");
        else if (f == PointerRoot) std::printf("pointerroot\n");
        else std::printf("0x%lx\n", f);
    } else if (cmd == "grab") {
        const bool untilMap = argc > 2 && std::string(argv[2]) == "until-map";
        if (argc > 2 && !untilMap) return Usage();
        // Before the grab: the map that ends it must not be missed.
        if (untilMap) XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
        int keyboard = 0, pointer = 0;
        if (!Grab(d, keyboard, pointer)) {
            std::fprintf(stderr, "xwindow: cannot grab (keyboard %d, pointer %d)\n", keyboard, pointer);
            return 2;
        }
        XSync(d, False);
        std::printf("grabbed\n");
        std::fflush(stdout);
        for (;;) {
            XEvent e;
            XNextEvent(d, &e);
            if (untilMap && e.type == MapNotify) {
                XUngrabKeyboard(d, CurrentTime);
                XUngrabPointer(d, CurrentTime);
                XSync(d, False);
                std::printf("released\n");
                std::fflush(stdout);
                XSelectInput(d, DefaultRootWindow(d), NoEventMask);
            }
        }
    } else if (cmd == "grabbed") {
        int keyboard = 0, pointer = 0;
        const bool mine = Grab(d, keyboard, pointer);
        // Only a look: what it took goes back at once.
        if (keyboard == GrabSuccess) XUngrabKeyboard(d, CurrentTime);
        if (pointer == GrabSuccess) XUngrabPointer(d, CurrentTime);
        XSync(d, False);
        XCloseDisplay(d);
        return !mine && keyboard == AlreadyGrabbed && pointer == AlreadyGrabbed ? 0 : 1;
    } else {
        return Usage();
    }
    XCloseDisplay(d);
    return 0;
}
