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
// That connection itself, kept by the driver to ask X11QueuedEvents of it;
// nullptr when window is not on X11. Valid until SDL closes it.
void* X11DisplayOf(SDL_Window* window);
// How many events Xlib has read from the connection and not handed out yet:
// a wait on the socket does not see them. Asks nothing of the server and
// reads nothing.
int X11QueuedEvents(void* display);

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
    bool menu = true;  // the window menu and the close button; the other buttons only come with it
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
// Puts the pointer at x, y on the screen, once the server has done every
// request so far; false when window is not on X11.
bool X11PutPointer(SDL_Window* window, int x, int y);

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

// ---- the keyboard and the pointer held by the scene (an active grab)

// Where the keyboard focus is: a window of any program, PointerRoot or None
// (window 1 and 0, as X numbers them), and where it reverts to.
struct TX11Focus {
    uint64_t window = 0;
    int revertTo = 0;
};

// What a grab asked for came to: held, or busy (another program holds it,
// or the window is not viewable yet: try again later).
enum class TX11Grab { Held, Busy };
struct TX11Grabs {
    TX11Grab keyboard = TX11Grab::Busy;
    TX11Grab pointer = TX11Grab::Busy;
};

// The grabs are held through a connection of our own, not SDL's: SDL lets
// go of every grab on its connection whenever it hears of the focus or of
// the pointer coming in (which a grab itself brings about), and another
// program could take them in between. What the grabs bring to that
// connection it passes on to the window that holds them, where SDL reads
// it as ever: the keys, the buttons and the movements.
class TX11Hold {
public:
    TX11Hold() = default;
    TX11Hold(const TX11Hold&) = delete;
    TX11Hold& operator=(const TX11Hold&) = delete;
    ~TX11Hold();  // closes the connection, unless Forget came first

    // Connects to the X display window is on; false when it is not on X11
    // or the display refuses.
    bool Open(SDL_Window* window);
    bool IsOpen() const { return display_ != nullptr; }
    int Fd() const;  // to wait on; -1 when not open

    void ReadFocus(TX11Focus& out);
    // Gives the focus back to focus.window; to PointerRoot when that was
    // None, or is no longer there to take it, so that some program gets the
    // keys. Nothing where a window manager runs: there it chooses.
    void RestoreFocus(const TX11Focus& focus);

    // Takes what is asked for window (SDL's), whoever has the focus; taken
    // again, it moves from the window that held it.
    TX11Grabs Grab(SDL_Window* window, bool keyboard, bool pointer);
    void Ungrab();
    // Passes on what the grabs brought since the last call: the keys to
    // the window that holds them, the pointer to the first of ours (count
    // of them, in SDL's place and size) that it is over, else to the one
    // that holds them. The socket is read only when readable (a wait said
    // so); what Xlib has read already goes on in any case. True when
    // anything was, and it has reached SDL's connection by now.
    bool PassOn(SDL_Window* const* ours, size_t count, bool readable);
    // The display went away: nothing is said to it any more.
    void Forget() { display_ = nullptr; }

private:
    void* display_ = nullptr;  // Display*, kept out of this header
    uint64_t window_ = 0;      // the window the grabs are on
};

// ---- a window of ours enlarged by the X server

// Our pixels in shared memory of our own size, which the server enlarges
// into the window by a whole scale itself (XRender, nearest pixel), a
// rectangle at a time: the program neither scales nor copies, and the
// server reads a quarter (at scale 2) of what it would read from a
// display-sized picture. Needs MIT-SHM with shared pixmaps, XRender 0.6
// and a window of 24-bit 0x00RRGGBB pixels; Open says whether they are
// there.
class TX11ScaledShow {
public:
    TX11ScaledShow() = default;
    TX11ScaledShow(const TX11ScaledShow&) = delete;
    TX11ScaledShow& operator=(const TX11ScaledShow&) = delete;
    ~TX11ScaledShow();  // Close

    // width by height pixels of ours for window, each scale by scale
    // display pixels; the memory starts black. False (and closed) when the
    // server cannot, or window is not on X11.
    bool Open(SDL_Window* window, int width, int height, int scale);
    void Close();
    bool IsOpen() const { return pixels_ != nullptr; }
    uint32_t* Pixels() const { return pixels_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    int Scale() const { return scale_; }

    // Shows count display rectangles (x, y, width, height) of the window,
    // and returns once the server has read what they show: the memory may
    // be written again then. False when the server refused.
    bool Show(const SDL_Rect* rects, int count);
    // The display went away: nothing is said to it any more; the memory is
    // still freed.
    void Forget() { display_ = nullptr; }

private:
    void* display_ = nullptr;  // Display*, kept out of this header
    uint32_t* pixels_ = nullptr;
    int shmId_ = -1;
    uint64_t segment_ = 0, pixmap_ = 0, from_ = 0, to_ = 0;  // ShmSeg, Pixmap, Picture, Picture
    int width_ = 0, height_ = 0, scale_ = 1;
};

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
