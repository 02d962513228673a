#include "platform/backend/sdl/SdlX11.h"

#include <SDL_syswm.h>

#include <csetjmp>

namespace zemtor::sdl {

#if defined(ZEMTOR_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)

namespace {

Display* DisplayOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    return info.info.x11.display;
}

void (*gGone)(void*) = nullptr;
std::jmp_buf* gGuard = nullptr;  // set while a guarded call runs

// Xlib ends the process when the server goes away unless the exit handler
// returns; then the connection is dead and further calls do nothing.
int OnIoError(Display*) { return 0; }
void OnIoErrorExit(Display*, void* context) {
    if (gGone) gGone(context);
    if (std::jmp_buf* guard = gGuard) {
        gGuard = nullptr;
        std::longjmp(*guard, 1);
    }
}

}  // namespace

int WatchX11Display(SDL_Window* window, void (*gone)(void*), void* context) {
    Display* d = DisplayOf(window);
    if (!d) return -1;
    gGone = gone;
    XSetIOErrorHandler(OnIoError);
    XSetIOErrorExitHandler(d, OnIoErrorExit, context);
    return ConnectionNumber(d);
}

bool GuardX11(void (*body)(void*), void* context) {
    std::jmp_buf here;
    std::jmp_buf* outer = gGuard;
    if (setjmp(here) != 0) {
        gGuard = outer;
        return false;
    }
    gGuard = &here;
    body(context);
    gGuard = outer;
    return true;
}

bool X11Bell(SDL_Window* window) {
    Display* d = DisplayOf(window);
    if (!d) return false;
    XBell(d, 0);
    XFlush(d);
    return true;
}

bool X11Sync(SDL_Window* window) {
    Display* d = DisplayOf(window);
    if (!d) return false;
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
    if (!XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask)) return false;
    x = rx;
    y = ry;
    return true;
}

#else

int WatchX11Display(SDL_Window*, void (*)(void*), void*) { return -1; }
bool GuardX11(void (*body)(void*), void* context) {
    body(context);
    return true;
}
bool X11Bell(SDL_Window*) { return false; }
bool X11Sync(SDL_Window*) { return false; }
bool X11ActivateScreenSaver(SDL_Window*) { return false; }
bool X11PointerPosition(SDL_Window*, int&, int&) { return false; }

#endif

}  // namespace zemtor::sdl
