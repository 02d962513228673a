#pragma once
// The one boundary between the component layer and the outside world's
// windowing. The component layer draws every pixel itself into one 32-bit
// surface per form; a driver only shows those pixels, turns native input
// into TBackendEvent, keeps the clock and waits. That is TBackend, all a
// driver must do; the functions without a body here are what a new driver
// writes, the others it may do better.
//
// What a driver may offer besides, each in its header, the driver's class
// implementing it too (asked for with DesktopOf, MemoryScreenOf):
//   DesktopServices.h  boxes, opening files, the bell, the system's screensaver
//   MemoryScreen.h     a screen in memory: the picture, the boxes nobody saw
// Apart from any driver, for a screensaver that starts itself:
//   IdleWatch.h        the seat's idle time, as a Wayland compositor tells it
// What the display drivers share in how they do it (their window table,
// event queue, our events from theirs, the scaling) is the drivers' kit,
// platform/backend/kit/, theirs alone.
//
// Drivers: headless (in-memory screen, virtual clock, injected input), sdl
// (SDL2 on X11/Wayland) and win32 (Windows), each an entry of the table that
// Drivers.h describes.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/Viewport.h"
#include "platform/graphics/Graphics.h"

namespace zemtor {

using TWindowId = uint32_t;  // 0 is no window

struct TWindowParams {
    std::string Caption;
    TRect Bounds;             // screen coordinates of the client area
    bool Borderless = false;  // no caption bar, no frame
    bool Resizable = false;
    // A framed window's window menu, and the buttons of its caption bar,
    // which show only with that menu, as on the original platform.
    bool SystemMenu = true;
    bool MinimizeBox = true;
    bool MaximizeBox = true;
    // Covers a whole monitor: the one that holds most of Bounds (see Monitors).
    bool Fullscreen = false;
    bool Popup = false;   // a pop-up (menu): on top, takes no focus, no frame
    TWindowId Owner = 0;  // the window a dialog belongs to: kept above it
};

// Native input, already in our terms. Positions are client coordinates of the
// window; ScreenX/ScreenY are screen coordinates.
struct TBackendEvent {
    enum Kind : uint8_t {
        None,
        MouseMove,
        MouseDown,
        MouseUp,
        MouseWheel,  // Delta: +1 away from the user, -1 towards
        KeyDown,     // Key: Windows virtual-key code; Alt: with Alt held
        KeyUp,
        TextInput,  // Text: UTF-8 of typed characters
        FocusIn,    // the window became the active one
        FocusOut,
        CloseRequest,  // the user asked the window to close
        Destroyed,     // another program destroyed the window: it closes
        Exposed,       // the window must be shown again (whole surface)
        Resized,       // new client size in X, Y
        Quit,          // the display went away or the process was asked to end
        // The system wants to start its screensaver now (SC_SCREENSAVE): the
        // window's system command decides, and only DefWindowProcA passes it
        // back (StartScreenSaver).
        ScreenSaverDue,
        // The desktop's handler took a path from OpenWithDesktop and then
        // ended with failure, having shown nothing. Text: that path.
        OpenFailed,
        // A monitor came after the start (a driver that follows them): X is
        // its index in Monitors(), at the end of the list.
        MonitorAdded,
    };
    Kind kind = None;
    TWindowId window = 0;
    int X = 0, Y = 0;
    int ScreenX = 0, ScreenY = 0;
    int Button = 0;  // 1 left, 2 right, 3 middle
    int Delta = 0;
    int Key = 0;
    bool Shift = false, Ctrl = false, Alt = false;
    std::string Text;
};

class TBackend {
public:
    virtual ~TBackend() = default;

    // ---- lifecycle
    virtual const char* Name() const = 0;
    // Once the display has gone away under us (the loop has been given
    // Quit): a line saying which display; empty while it is there, and when
    // the loop ended for any other reason.
    virtual std::string DisplayLost() const { return {}; }
    // Once another program has destroyed a window of ours (the loop has been
    // given Destroyed for it): a line saying which; empty otherwise.
    virtual std::string DestroyedFromOutside() const { return {}; }

    // ---- screen
    virtual TSize ScreenSize() = 0;  // the primary monitor in pixels
    // Every monitor's rectangle in screen coordinates, the primary first, as
    // the display told at start. A driver that follows monitors coming
    // later adds them at the end and tells MonitorAdded; one that goes keeps
    // its place (its windows show nowhere). Never empty: one monitor is the
    // whole screen.
    virtual std::vector<TRect> Monitors() { return {TRect{0, 0, ScreenSize().cx, ScreenSize().cy}}; }

    // ---- window
    virtual TWindowId CreateWindow(const TWindowParams& params) = 0;
    virtual void DestroyWindow(TWindowId id) = 0;
    virtual void ShowWindow(TWindowId id, bool visible) = 0;
    virtual void SetWindowBounds(TWindowId id, const TRect& screenBounds) = 0;
    virtual void SetCaption(TWindowId, const std::string&) {}
    // The application's title: what the desktop lists the running program
    // by, where that is not each window's own caption (Windows' task bar).
    virtual void SetApplicationTitle(const std::string&) {}
    // Shows the given region of the window's surface (same size as the client
    // area). Drivers copy only that region; the frame shows whole, never half.
    virtual void Present(TWindowId id, const TBitmap& surface, const TRect& region) = 0;
    // Several regions of one frame at once (the loop calls this once per
    // frame with everything drawn since the last one); drivers that can
    // update several rectangles in one go override it.
    virtual void PresentRegions(TWindowId id, const TBitmap& surface, const TRect* regions, int count) {
        for (int i = 0; i < count; ++i) Present(id, surface, regions[i]);
    }
    // Memory the driver shows the window from, offered to hold the form's
    // surface so that presenting it copies nothing: size.cx by size.cy
    // pixels of 0x00RRGGBB, stride pixels from row to row, that reach the
    // screen only through Present. nullptr when the driver has no such
    // memory of that size. It stays valid until the next call for the same
    // window or the window's destruction; its holder moves out before
    // either.
    virtual uint32_t* SurfaceMemory(TWindowId, TSize /*size*/, int& /*stride*/) { return nullptr; }
    // Whether the memory SurfaceMemory last gave for the window is black for
    // certain (fresh from the system, nothing drawn in it yet): rows of the
    // form that are black then need no writing at all. False when unsure.
    virtual bool SurfaceMemoryBlack(TWindowId) { return false; }
    // The viewport of a window that shows our pixels at less than half their
    // size (a preview pane), so that its form can compose what it shows at
    // the pane's own size; none for every other window. A surface of that
    // viewport's Physical size, given to PresentRegions for such a window,
    // holds display pixels already: its regions are display pixels, shown
    // as they are.
    virtual std::optional<TViewport> PaneViewport(TWindowId) { return std::nullopt; }
    // Where what is presented to the window now would be held back, not
    // shown by the next flush (a window shown less often than the loop
    // ticks): the time from which a present shows again, so that painting
    // can wait until then. None when a present would show, or when unsure.
    virtual std::optional<uint64_t> HeldUntilUs(TWindowId) { return std::nullopt; }
    // A borderless window covering a whole monitor (wsMaximized), or back:
    // the monitor that holds most of the bounds last given to the window.
    virtual void SetFullscreen(TWindowId, bool) {}
    virtual void MinimizeWindow(TWindowId) {}
    // Gives the keyboard back to a window of ours (a modal box closed).
    virtual void FocusWindow(TWindowId) {}

    // ---- input and waiting
    virtual bool PollEvent(TBackendEvent& out) = 0;
    // Blocks until an event is there or the clock reaches deadlineUs (none:
    // wait for an event only). The headless driver never blocks.
    virtual void WaitEvent(std::optional<uint64_t> deadlineUs) = 0;
    // Wakes a WaitEvent; callable from any thread (a posted message, the
    // program asked to end by a signal). A driver whose wait never blocks
    // has nothing to do.
    virtual void Wake() = 0;

    // ---- clock, microseconds from an arbitrary start
    virtual uint64_t NowUs() = 0;
    // Length of one display frame when presents are in step with the display
    // (vsync), else 0.
    virtual uint64_t FrameUs() { return 0; }

    // ---- cursor
    virtual TPoint CursorPos() = 0;         // screen coordinates
    virtual void SetCursorVisible(bool) {}  // the loop keeps the display count
    enum class CursorShape { Arrow, Drag, NoDrop };
    virtual void SetCursorShape(CursorShape) {}
};

}  // namespace zemtor
