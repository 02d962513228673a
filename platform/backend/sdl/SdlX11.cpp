#include "platform/backend/sdl/SdlX11.h"

#include <SDL_syswm.h>

#ifdef ZEMTOR_HAVE_XRANDR
#include <X11/extensions/Xrandr.h>
#endif
#ifdef ZEMTOR_HAVE_X11
#include <X11/Xproto.h>
#endif
#ifdef ZEMTOR_HAVE_XRENDER
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#endif

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>

namespace zemtor::sdl {

#if defined(ZEMTOR_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)

namespace {

Display* DisplayOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL reads the version before it fills the struct, and refuses one it does not know.
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    return info.info.x11.display;
}

void (*gGone)(void*) = nullptr;
void* gGoneContext = nullptr;
std::jmp_buf* gGuard = nullptr;  // set while a guarded call runs
XIOErrorHandler gXlibIoHandler = nullptr;
// Whether OnIoError is installed; keeps a second call from saving our own handler as Xlib's.
bool gHandling = false;
pid_t gOwner = 0;  // the process that asked; a child forked by SDL (its message box) says nothing

// Called by Xlib for any connection whose server went away. It must not
// return: Xlib would go on with the dead connection (see the header).
[[noreturn]] int OnIoError(Display* d) {
    if (gGone) gGone(gGoneContext);
    if (std::jmp_buf* guard = gGuard) {
        gGuard = nullptr;
        std::longjmp(*guard, 1);
    }
    if (getpid() != gOwner) _exit(1);
    char line[320];
    const int n = std::snprintf(line, sizeof line, "%s: the X display %s went away\n", program_invocation_short_name,
                                d ? DisplayString(d) : "");
    if (n > 0) {
        [[maybe_unused]] const ssize_t w = write(STDERR_FILENO, line,
                                                 std::min(sizeof line - 1, static_cast<size_t>(n)));
    }
    _exit(1);
}

}  // namespace

void X11HandleDisplayLoss(void (*gone)(void*), void* context) {
    gGone = gone;
    gGoneContext = context;
    // Only the first call installs the handler; later ones just swap the callback and context set
    // above.
    if (gone && !gHandling) {
        gXlibIoHandler = XSetIOErrorHandler(OnIoError);
        gHandling = true;
        gOwner = getpid();
    } else if (!gone && gHandling) {
        XSetIOErrorHandler(gXlibIoHandler);
        gHandling = false;
    }
}

int X11ConnectionOf(SDL_Window* window) {
    Display* d = DisplayOf(window);
    return d ? ConnectionNumber(d) : -1;
}

void* X11DisplayOf(SDL_Window* window) { return DisplayOf(window); }

int X11QueuedEvents(void* display) {
    return display ? XEventsQueued(static_cast<Display*>(display), QueuedAlready) : 0;
}

// Guards nest: each keeps the one outside it and puts it back on both ways out. The jump runs no
// destructors, so body must not hold an object that needs one while it is inside SDL or Xlib.
bool GuardX11(void (*body)(void*), void* context) {
    std::jmp_buf here;
    std::jmp_buf* outer = gGuard;
    // 0 on the way in, 1 when OnIoError jumps here. outer is not changed after this call, so its
    // value still holds after the jump.
    if (setjmp(here) != 0) {
        gGuard = outer;
        return false;
    }
    gGuard = &here;
    body(context);
    gGuard = outer;
    return true;
}

bool X11SetFrame(SDL_Window* window, const TX11Frame& f) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    // Motif's hints: flags, functions, decorations, input mode, status.
    enum : unsigned long { kFunctions = 1, kDecorations = 2 };
    enum : unsigned long { kFuncResize = 2, kFuncMove = 4, kFuncMinimize = 8, kFuncMaximize = 16, kFuncClose = 32 };
    enum : unsigned long {
        kDecorBorder = 2,
        kDecorResize = 4,
        kDecorTitle = 8,
        kDecorMenu = 16,
        kDecorMinimize = 32,
        kDecorMaximize = 64
    };
    long hints[5] = {static_cast<long>(kDecorations), 0, 0, 0, 0};
    if (f.decorated) {
        // The functions too: window managers that draw their buttons by what
        // a window allows would otherwise offer all of them. Closing is
        // always allowed, as a Windows window without a system menu still
        // closes on Alt+F4: the decorations alone say there is no button.
        unsigned long functions = kFuncMove | kFuncClose, decorations = kDecorBorder | kDecorTitle;
        if (f.resizable) functions |= kFuncResize, decorations |= kDecorResize;
        if (f.menu) {
            decorations |= kDecorMenu;
            if (f.minimize) functions |= kFuncMinimize, decorations |= kDecorMinimize;
            if (f.maximize) functions |= kFuncMaximize, decorations |= kDecorMaximize;
        }
        hints[0] = static_cast<long>(kFunctions | kDecorations);
        hints[1] = static_cast<long>(functions);
        hints[2] = static_cast<long>(decorations);
    }
    Display* d = info.info.x11.display;
    const Atom atom = XInternAtom(d, "_MOTIF_WM_HINTS", False);
    XChangeProperty(d, info.info.x11.window, atom, atom, 32, PropModeReplace, reinterpret_cast<unsigned char*>(hints),
                    5);
    XFlush(d);
    return true;
}

bool X11Bell(SDL_Window* window) {
    Display* d = DisplayOf(window);
    if (!d) return false;
    // 0 is the keyboard's base volume, not silence.
    XBell(d, 0);
    // Xlib buffers requests; unflushed, the bell would ring only with some later traffic.
    XFlush(d);
    return true;
}

bool X11Sync(SDL_Window* window) {
    Display* d = DisplayOf(window);
    if (!d) return false;
    // False leaves the events that arrive in the queue for SDL; True would throw them away.
    XSync(d, False);
    return true;
}

bool X11ActivateScreenSaver(SDL_Window* window) {
    Display* d = DisplayOf(window);
    if (!d) return false;
    XActivateScreenSaver(d);
    XFlush(d);
    return true;
}

bool X11PointerPosition(SDL_Window* window, int& x, int& y) {
    Display* d = DisplayOf(window);
    if (!d) return false;
    Window root, child;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    // Fails also when the pointer is on another screen; x and y then keep their values. The root
    // coordinates are the ones handed out, not those relative to the window.
    if (!XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask)) return false;
    x = rx;
    y = ry;
    return true;
}

bool X11PutPointer(SDL_Window* window, int x, int y) {
    Display* d = DisplayOf(window);
    if (!d) return false;
    XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, x, y);
    XSync(d, False);
    return true;
}

bool X11Monitors(std::vector<TX11Monitor>& out) {
    out.clear();
#ifdef ZEMTOR_HAVE_XRANDR
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    int event = 0, error = 0, major = 0, minor = 0;
    // XRRGetMonitors came with RandR 1.5: 1.4 is turned down, 1.5 and 2.0 pass.
    if (XRRQueryExtension(d, &event, &error) && XRRQueryVersion(d, &major, &minor) &&
        (major > 1 || (major == 1 && minor >= 5))) {
        int n = 0;
        if (XRRMonitorInfo* m = XRRGetMonitors(d, DefaultRootWindow(d), True, &n)) {
            for (int i = 0; i < n; ++i) out.push_back({m[i].x, m[i].y, m[i].width, m[i].height, m[i].primary != 0});
            XRRFreeMonitors(m);
        }
    }
    XCloseDisplay(d);
    // An empty list counts as no answer, so the caller falls back on SDL's displays.
    return !out.empty();
#else
    return false;
#endif
}

namespace {

Window XWindowOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    return info.info.x11.window;
}

XErrorHandler gBeforeFocusCatch = nullptr;
bool gFocusRefused = false;

// The focus given to a window that has gone or is not viewable any more
// is refused with an error, which must not end the process.
int OnFocusError(Display* d, XErrorEvent* e) {
    if (e->request_code == X_SetInputFocus) {
        gFocusRefused = true;
        return 0;
    }
    return gBeforeFocusCatch ? gBeforeFocusCatch(d, e) : 0;
}

// A window manager is the one program that redirects the root window's
// children: asked of the server, without trying to become one.
bool WindowManagerRuns(Display* d) {
    XWindowAttributes a{};
    return XGetWindowAttributes(d, DefaultRootWindow(d), &a) && (a.all_event_masks & SubstructureRedirectMask);
}

TX11Grab Taken(int status) { return status == GrabSuccess ? TX11Grab::Held : TX11Grab::Busy; }

}  // namespace

TX11Hold::~TX11Hold() {
    if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

bool TX11Hold::Open(SDL_Window* window) {
    if (display_) return true;
    Display* sdl = DisplayOf(window);
    if (!sdl) return false;
    display_ = XOpenDisplay(DisplayString(sdl));
    return display_ != nullptr;
}

int TX11Hold::Fd() const { return display_ ? ConnectionNumber(static_cast<Display*>(display_)) : -1; }

void TX11Hold::ReadFocus(TX11Focus& out) {
    Window w = None;
    int revert = RevertToNone;
    if (display_) XGetInputFocus(static_cast<Display*>(display_), &w, &revert);
    out.window = w;
    out.revertTo = revert;
}

void TX11Hold::RestoreFocus(const TX11Focus& focus) {
    Display* d = static_cast<Display*>(display_);
    if (!d || WindowManagerRuns(d)) return;
    gFocusRefused = false;
    gBeforeFocusCatch = XSetErrorHandler(OnFocusError);
    if (focus.window != None && focus.window != PointerRoot) {
        XSetInputFocus(d, static_cast<Window>(focus.window), focus.revertTo, CurrentTime);
        XSync(d, False);
    }
    if (focus.window == None || focus.window == PointerRoot || gFocusRefused) {
        XSetInputFocus(d, PointerRoot, RevertToPointerRoot, CurrentTime);
        XSync(d, False);
    }
    XSetErrorHandler(gBeforeFocusCatch);
    gBeforeFocusCatch = nullptr;
}

TX11Grabs TX11Hold::Grab(SDL_Window* window, bool keyboard, bool pointer) {
    TX11Grabs got;
    Display* d = static_cast<Display*>(display_);
    const Window w = XWindowOf(window);
    if (!d || !w) return got;
    window_ = w;
    // Everything comes to this connection, relative to the window; no
    // confinement (the pointer moves over every monitor) and no cursor of
    // its own (hidden, as the scene hides it).
    if (keyboard) got.keyboard = Taken(XGrabKeyboard(d, w, False, GrabModeAsync, GrabModeAsync, CurrentTime));
    if (pointer)
        got.pointer = Taken(XGrabPointer(d, w, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                         GrabModeAsync, GrabModeAsync, None, None, CurrentTime));
    return got;
}

void TX11Hold::Ungrab() {
    Display* d = static_cast<Display*>(display_);
    if (!d) return;
    XUngrabKeyboard(d, CurrentTime);
    XUngrabPointer(d, CurrentTime);
    XSync(d, False);
    // What came before the grabs ended stays unsaid: the window is going.
    XSync(d, True);
}

bool TX11Hold::PassOn(SDL_Window* const* ours, size_t count, bool readable) {
    Display* d = static_cast<Display*>(display_);
    if (!d) return false;
    // A read of a socket with nothing in it costs the same as one that finds
    // something: only when the wait saw data. Replies read meanwhile (a
    // grab's) have put their events in Xlib's queue already.
    if (readable) XEventsQueued(d, QueuedAfterReading);
    // The pointer's events come relative to the window that holds the
    // grab; SDL takes a movement outside a window as none of its own. So
    // each goes to the window of ours it is over (a follower on another
    // monitor), relative to that.
    const auto passPointer = [&](Window& window, int& x, int& y, int rootX, int rootY) {
        for (size_t i = 0; i < count; ++i) {
            int wx = 0, wy = 0, ww = 0, wh = 0;
            SDL_GetWindowPosition(ours[i], &wx, &wy);
            SDL_GetWindowSize(ours[i], &ww, &wh);
            const Window id = XWindowOf(ours[i]);
            if (id && rootX >= wx && rootX < wx + ww && rootY >= wy && rootY < wy + wh) {
                window = id;
                x = rootX - wx, y = rootY - wy;
                return;
            }
        }
    };
    bool any = false;
    while (XEventsQueued(d, QueuedAlready) > 0) {
        XEvent e;
        XNextEvent(d, &e);
        long mask = 0;
        switch (e.type) {
            case KeyPress:
                mask = KeyPressMask;
                break;
            case KeyRelease:
                mask = KeyReleaseMask;
                break;
            case ButtonPress:
                mask = ButtonPressMask;
                break;
            case ButtonRelease:
                mask = ButtonReleaseMask;
                break;
            case MotionNotify:
                mask = PointerMotionMask;
                break;
            default:
                continue;
        }
        // The keys as SDL would have had them with the focus of its own.
        e.xany.window = static_cast<Window>(window_);
        if (e.type == ButtonPress || e.type == ButtonRelease)
            passPointer(e.xbutton.window, e.xbutton.x, e.xbutton.y, e.xbutton.x_root, e.xbutton.y_root);
        if (e.type == MotionNotify)
            passPointer(e.xmotion.window, e.xmotion.x, e.xmotion.y, e.xmotion.x_root, e.xmotion.y_root);
        XSendEvent(d, e.xany.window, False, mask, &e);
        any = true;
    }
    if (any) XSync(d, False);
    return any;
}

namespace {

uint64_t gHostWindow = 0;
bool gHostWindowGone = false;
XErrorHandler gPreviousHandler = nullptr;
bool gLookUpFailed = false;

// Our own windows, and whether an error said that one is gone.
struct TOwnWindow {
    uint64_t id;
    bool gone;
};
std::vector<TOwnWindow> gOwn;
Display* gOwnDisplay = nullptr;  // their connection

int OnWindowError(Display* d, XErrorEvent* e) {
    // After the window is gone SDL's requests about it (its picture, its
    // drawing context) fail one after the other: all part of the same end.
    if (gHostWindow && (e->resourceid == gHostWindow || gHostWindowGone)) {
        gHostWindowGone = true;
        return 0;
    }
    // A window that is not there: ours, destroyed by another program, or
    // one SDL asks about on the way (its parent, the pointer's), that went
    // in the same end. Then what SDL made on it (a drawing context made
    // too late) fails as well.
    if (e->error_code == BadWindow || e->error_code == BadDrawable) {
        for (TOwnWindow& w : gOwn)
            if (w.id == e->resourceid) w.gone = true;
        return 0;
    }
    const bool oneGone = std::any_of(gOwn.begin(), gOwn.end(), [](const TOwnWindow& w) { return w.gone; });
    if (oneGone && (e->error_code == BadGC || e->error_code == BadPixmap)) return 0;
    return gPreviousHandler ? gPreviousHandler(d, e) : 0;
}

void HandleWindowErrors() {
    const XErrorHandler before = XSetErrorHandler(OnWindowError);
    if (before != OnWindowError) gPreviousHandler = before;
}

int OnLookUpError(Display*, XErrorEvent*) {
    gLookUpFailed = true;
    return 0;
}

}  // namespace

bool X11LookUpWindow(uint64_t& window, int& width, int& height, std::string* why) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        // XDisplayName(nullptr) gives the name XOpenDisplay just tried.
        if (why) *why = std::string("cannot connect to the X display ") + XDisplayName(nullptr);
        return false;
    }
    if (window == 0) window = DefaultRootWindow(d);
    gLookUpFailed = false;
    // Xlib's default handler would end the process on a bad window id; ours only notes the
    // failure.
    const XErrorHandler before = XSetErrorHandler(OnLookUpError);
    XWindowAttributes a{};
    const Status ok = XGetWindowAttributes(d, static_cast<Window>(window), &a);
    // Brings in any error still on its way while our handler is in place.
    XSync(d, False);
    XSetErrorHandler(before);
    XCloseDisplay(d);
    char id[32];
    std::snprintf(id, sizeof id, "0x%llx", static_cast<unsigned long long>(window));
    if (!ok || gLookUpFailed) {
        if (why) *why = std::string("there is no window ") + id + " on the X display";
        return false;
    }
    // An input-only window has a size but no pixels, so it passes the check above and needs its
    // own.
    if (a.c_class == InputOnly) {
        if (why) *why = std::string("window ") + id + " cannot be drawn on (it is input-only)";
        return false;
    }
    width = a.width;
    height = a.height;
    return true;
}

void X11CatchErrorsOf(uint64_t window) {
    gHostWindow = window;
    gHostWindowGone = false;
    HandleWindowErrors();
}

uint64_t X11TakeErrorsOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    HandleWindowErrors();
    gOwnDisplay = info.info.x11.display;
    const uint64_t id = info.info.x11.window;
    gOwn.push_back({id, false});
    return id;
}

void X11ForgetWindow(uint64_t id) {
    gOwn.erase(std::remove_if(gOwn.begin(), gOwn.end(), [id](const TOwnWindow& w) { return w.id == id && !w.gone; }),
               gOwn.end());
}

bool X11ErrorSaidGone(uint64_t id) {
    return std::any_of(gOwn.begin(), gOwn.end(), [id](const TOwnWindow& w) { return w.id == id && w.gone; });
}

void X11SettleWindowErrors() {
    if (gOwnDisplay) XSync(gOwnDisplay, False);
}

void X11EndWindowErrors() {
    gOwn.clear();
    gOwnDisplay = nullptr;
    gHostWindow = 0;
    gHostWindowGone = false;
    // Only ours is taken away: SDL may have put its own back meanwhile.
    const XErrorHandler current = XSetErrorHandler(gPreviousHandler);
    if (current != OnWindowError) XSetErrorHandler(current);
    gPreviousHandler = nullptr;
}

// Stays true until X11CatchErrorsOf names a window again.
bool X11WindowGone() { return gHostWindowGone; }

bool X11WatchHostWindow(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    // Our own mask on that window, beside its owner's: structure and exposures
    // only, no keys, no pointer.
    XSelectInput(info.info.x11.display, info.info.x11.window, StructureNotifyMask | ExposureMask);
    // A round trip, not a flush: the server may take the host's own requests
    // (a resize right after it started us) before it reads ours, and that
    // change would never be told.
    XSync(info.info.x11.display, False);
    return true;
}

bool X11IsDestroyed(const SDL_SysWMmsg* msg, uint64_t window) {
    return msg && msg->subsystem == SDL_SYSWM_X11 && msg->msg.x11.event.type == DestroyNotify &&
           msg->msg.x11.event.xdestroywindow.window == static_cast<Window>(window);
}

#ifdef ZEMTOR_HAVE_XRENDER

namespace {

// Errors of the requests of a scaled show, while one is waited for: a
// server that cannot reach our memory (another machine's), a window
// destroyed under us. Errors of earlier requests (SDL's) and of any other
// connection go where they went, and so does one that says a window or a
// drawable is gone: that is how the driver learns of it.
Display* gShowDisplay = nullptr;
unsigned long gShowFrom = 0;  // the serial of our first request
bool gShowFailed = false;
XErrorHandler gBeforeShow = nullptr;

int OnShowError(Display* d, XErrorEvent* e) {
    if (d != gShowDisplay || e->serial < gShowFrom) return gBeforeShow ? gBeforeShow(d, e) : 0;
    gShowFailed = true;
    if (e->error_code == BadWindow || e->error_code == BadDrawable) return gBeforeShow ? gBeforeShow(d, e) : 0;
    return 0;
}

// Runs body, then waits until the server has done it; false when any of
// it failed.
template <class F>
bool SyncedWithoutErrors(Display* d, F&& body) {
    gShowDisplay = d;
    gShowFrom = NextRequest(d);
    gShowFailed = false;
    gBeforeShow = XSetErrorHandler(OnShowError);
    body();
    XSync(d, False);
    XSetErrorHandler(gBeforeShow);
    gShowDisplay = nullptr;
    return !gShowFailed;
}

bool OurPixels(const XRenderPictFormat* f) {
    return f && f->type == PictTypeDirect && f->depth == 24 && f->direct.red == 16 && f->direct.redMask == 0xFF &&
           f->direct.green == 8 && f->direct.greenMask == 0xFF && f->direct.blue == 0 && f->direct.blueMask == 0xFF;
}

}  // namespace

TX11ScaledShow::~TX11ScaledShow() { Close(); }

bool TX11ScaledShow::Open(SDL_Window* window, int width, int height, int scale) {
    Close();
    Display* d = DisplayOf(window);
    const Window xw = XWindowOf(window);
    if (!d || !xw || width <= 0 || height <= 0 || scale < 1) return false;
    int major = 0, minor = 0, event = 0, error = 0;
    Bool sharedPixmaps = False;
    if (!XShmQueryVersion(d, &major, &minor, &sharedPixmaps) || !sharedPixmaps || XShmPixmapFormat(d) != ZPixmap)
        return false;
    if (!XRenderQueryExtension(d, &event, &error) || !XRenderQueryVersion(d, &major, &minor) ||
        (major == 0 && minor < 6))
        return false;
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, xw, &a) || a.depth != 24) return false;
    const XRenderPictFormat* windowFormat = XRenderFindVisualFormat(d, a.visual);
    const XRenderPictFormat* ours = XRenderFindStandardFormat(d, PictStandardRGB24);
    if (!OurPixels(windowFormat) || !OurPixels(ours)) return false;

    const size_t bytes = size_t{4} * static_cast<size_t>(width) * static_cast<size_t>(height);
    shmId_ = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (shmId_ < 0) return false;
    void* at = shmat(shmId_, nullptr, 0);
    if (at == reinterpret_cast<void*>(-1)) {
        shmctl(shmId_, IPC_RMID, nullptr);
        shmId_ = -1;
        return false;
    }
    pixels_ = static_cast<uint32_t*>(at);  // fresh segments are all zero: black
    width_ = width;
    height_ = height;
    scale_ = scale;
    display_ = d;
    XShmSegmentInfo info{};
    info.shmid = shmId_;
    info.shmaddr = static_cast<char*>(at);
    info.readOnly = False;  // the server makes pixmaps only of memory it may write
    bool attached = false;
    const bool made = SyncedWithoutErrors(d, [&] {
        attached = XShmAttach(d, &info);
        if (!attached) return;
        segment_ = info.shmseg;
        pixmap_ = XShmCreatePixmap(d, xw, info.shmaddr, &info, static_cast<unsigned>(width),
                                   static_cast<unsigned>(height), 24);
        from_ = XRenderCreatePicture(d, pixmap_, ours, 0, nullptr);
        // Display pixel (x, y) shows ours at ((x + ½) / scale, (y + ½) /
        // scale), the nearest pixel: the one whose block it is in.
        XTransform t{};
        t.matrix[0][0] = t.matrix[1][1] = XDoubleToFixed(1.0 / scale);
        t.matrix[2][2] = XDoubleToFixed(1);
        XRenderSetPictureTransform(d, from_, &t);
        XRenderSetPictureFilter(d, from_, FilterNearest, nullptr, 0);
        to_ = XRenderCreatePicture(d, xw, windowFormat, 0, nullptr);
    });
    // Attached (or not), the segment goes once both sides let go of it.
    shmctl(shmId_, IPC_RMID, nullptr);
    if (!attached || !made) {
        if (!attached) segment_ = 0;
        Close();
        return false;
    }
    return true;
}

void TX11ScaledShow::Close() {
    if (auto* d = static_cast<Display*>(display_)) {
        // Errors here (a window already gone takes its picture along) are
        // part of the same end.
        SyncedWithoutErrors(d, [&] {
            if (to_) XRenderFreePicture(d, to_);
            if (from_) XRenderFreePicture(d, from_);
            if (pixmap_) XFreePixmap(d, pixmap_);
            if (segment_) {
                XShmSegmentInfo info{};
                info.shmseg = segment_;
                XShmDetach(d, &info);
            }
        });
    }
    if (pixels_) shmdt(pixels_);
    display_ = nullptr;
    pixels_ = nullptr;
    shmId_ = -1;
    segment_ = pixmap_ = from_ = to_ = 0;
    width_ = height_ = 0;
}

bool TX11ScaledShow::Show(const SDL_Rect* rects, int count) {
    auto* d = static_cast<Display*>(display_);
    if (!d || !pixels_) return false;
    // One request a rectangle, then a round trip: until the server has
    // composed them it still reads our memory.
    return SyncedWithoutErrors(d, [&] {
        for (int i = 0; i < count; ++i) {
            const SDL_Rect& r = rects[i];
            XRenderComposite(d, PictOpSrc, from_, None, to_, r.x, r.y, 0, 0, r.x, r.y, static_cast<unsigned>(r.w),
                             static_cast<unsigned>(r.h));
        }
    });
}

#else

TX11ScaledShow::~TX11ScaledShow() = default;
bool TX11ScaledShow::Open(SDL_Window*, int, int, int) { return false; }
void TX11ScaledShow::Close() {}
bool TX11ScaledShow::Show(const SDL_Rect*, int) { return false; }

#endif

#else

TX11ScaledShow::~TX11ScaledShow() = default;
bool TX11ScaledShow::Open(SDL_Window*, int, int, int) { return false; }
void TX11ScaledShow::Close() {}
bool TX11ScaledShow::Show(const SDL_Rect*, int) { return false; }

TX11Hold::~TX11Hold() = default;
bool TX11Hold::Open(SDL_Window*) { return false; }
int TX11Hold::Fd() const { return -1; }
void TX11Hold::ReadFocus(TX11Focus& out) { out = {}; }
void TX11Hold::RestoreFocus(const TX11Focus&) {}
TX11Grabs TX11Hold::Grab(SDL_Window*, bool, bool) { return {}; }
void TX11Hold::Ungrab() {}
bool TX11Hold::PassOn(SDL_Window* const*, size_t, bool) { return false; }

bool X11LookUpWindow(uint64_t&, int&, int&, std::string* why) {
    if (why) *why = "this build cannot draw into another program's window (it has no X11 support)";
    return false;
}
void X11CatchErrorsOf(uint64_t) {}
bool X11WindowGone() { return false; }
uint64_t X11TakeErrorsOf(SDL_Window*) { return 0; }
void X11ForgetWindow(uint64_t) {}
bool X11ErrorSaidGone(uint64_t) { return false; }
void X11SettleWindowErrors() {}
void X11EndWindowErrors() {}
bool X11WatchHostWindow(SDL_Window*) { return false; }
bool X11IsDestroyed(const SDL_SysWMmsg*, uint64_t) { return false; }

void X11HandleDisplayLoss(void (*)(void*), void*) {}
int X11ConnectionOf(SDL_Window*) { return -1; }
void* X11DisplayOf(SDL_Window*) { return nullptr; }
int X11QueuedEvents(void*) { return 0; }
bool GuardX11(void (*body)(void*), void* context) {
    body(context);
    return true;
}
bool X11SetFrame(SDL_Window*, const TX11Frame&) { return false; }
bool X11Bell(SDL_Window*) { return false; }
bool X11Sync(SDL_Window*) { return false; }
bool X11ActivateScreenSaver(SDL_Window*) { return false; }
bool X11PointerPosition(SDL_Window*, int&, int&) { return false; }
bool X11PutPointer(SDL_Window*, int, int) { return false; }
bool X11Monitors(std::vector<TX11Monitor>& out) {
    out.clear();
    return false;
}

#endif

}  // namespace zemtor::sdl
