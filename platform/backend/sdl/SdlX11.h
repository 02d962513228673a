#pragma once
// The few things the SDL driver needs from X11 itself, kept apart because
// Xlib's headers define names (FocusIn, CursorShape, ...) that clash with ours.

#include <SDL_events.h>
#include <SDL_video.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zemtor::sdl {

// From now on, whichever X connection of the process finds its server gone
// calls gone(context) (nullptr: Xlib's own handling again). Inside GuardX11
// the guarded call then returns false. Outside one there is no way back into
// Xlib: it would carry on with the dead connection, and its waits for an
// event (XIfEvent, with which SDL waits for a window to be mapped) would
// never end but spin; so the process ends there, with one line on stderr
// naming the display, and exit code 1.
void X11HandleDisplayLoss(void (*gone)(void* context), void* context);

// The file descriptor of the X connection behind window, to wait on; -1 when
// the window is not on X11.
int X11ConnectionOf(SDL_Window* window);

// Runs body(context). When the X server goes away inside it, SDL and Xlib
// would go on with a dead connection, and SDL can then read through null
// pointers: gone() runs and the call returns false at once instead, out of
// the library. Only SDL and Xlib frames are skipped, and nothing touches the
// display afterwards.
bool GuardX11(void (*body)(void* context), void* context);
template <class F>
bool GuardX11(F&& f) {
    return GuardX11([](void* c) { (*static_cast<F*>(c))(); }, &f);
}

// What the window manager may draw around a window of ours and let the
// user do with it, told by Motif's hints, which window managers read.
struct TX11Frame {
    bool decorated = true;  // border and caption bar; none of the rest without
    bool resizable = false;
    bool menu = true;       // the window menu and the close button; the other buttons only come with it
    bool minimize = true, maximize = true;
};
// Sets them on window before it is shown; false when it is not on X11.
bool X11SetFrame(SDL_Window* window, const TX11Frame& frame);

// Rings the X server's bell for window; false when it is not on X11.
bool X11Bell(SDL_Window* window);
// Waits until the X server has handled every request so far and its events
// are in; false when not on X11.
bool X11Sync(SDL_Window* window);
// Starts the X server's own screensaver; false when not on X11.
bool X11ActivateScreenSaver(SDL_Window* window);

// Where the pointer is now on the screen of window, as the server says;
// false when it is not on X11.
bool X11PointerPosition(SDL_Window* window, int& x, int& y);

// The monitors of the default screen as RandR tells them (outputs, and the
// monitors made with xrandr --setmonitor, which SDL does not see), through a
// short connection of our own. False when there is no X display or no RandR
// 1.5 on it.
struct TX11Monitor {
    int x = 0, y = 0, width = 0, height = 0;
    bool primary = false;
};
bool X11Monitors(std::vector<TX11Monitor>& out);

// ---- our own windows, which another program may destroy under us

// Notes window as ours: from now on an X error saying it does not exist
// (BadWindow, BadDrawable) marks it destroyed instead of ending the process.
// Its destruction may come to light as such an error, before the event that
// tells it. Returns its X id; 0 when it is not on X11.
uint64_t X11TakeErrorsOf(SDL_Window* window);
// We destroyed it ourselves, and it was there to the end: its errors go
// where they went before. One destroyed under us stays noted, since SDL's
// requests about it fail until we end.
void X11ForgetWindow(uint64_t id);
// Whether an X error has said that window no longer exists.
bool X11ErrorSaidGone(uint64_t id);
// Waits until the errors of every request so far have come in: before SDL
// closes the connection, which it may do under an error handler of its own.
void X11SettleWindowErrors();
// Gives Xlib's error handling back once SDL has closed its connection.
void X11EndWindowErrors();

// ---- a window of another program (embedding)

// Finds window (0: the root window of the default screen, which is then
// written back) and its size, through a short connection of our own before
// SDL has one: a window that does not exist is an answer here, where on
// SDL's connection it would end the process. False with a reason.
bool X11LookUpWindow(uint64_t& window, int& width, int& height, std::string* why);
// From now on an X error about window (it was destroyed under us) marks it
// gone instead of ending the process; other errors go where they went.
void X11CatchErrorsOf(uint64_t window);
bool X11WindowGone();
// Has SDL's connection told of window's size changes, its destruction and
// what must be drawn again, and of nothing else: its input stays with its
// owner. False when window is not on X11.
bool X11WatchHostWindow(SDL_Window* window);
// Whether an X event that SDL passed on (SDL_SYSWMEVENT) says the window
// with that id was destroyed (ours or the other program's).
bool X11IsDestroyed(const SDL_SysWMmsg* msg, uint64_t window);

}  // namespace zemtor::sdl
