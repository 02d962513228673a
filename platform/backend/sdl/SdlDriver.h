#pragma once
// The SDL driver's class, shared by its files and private to this folder:
// SdlBackend.cpp sets SDL up and ends it, SdlWindows.cpp makes and places
// windows (and reads the monitors), SdlPresent.cpp shows our pixels,
// SdlEvents.cpp turns SDL's events into ours and waits for them,
// SdlHold.cpp keeps the keyboard and the pointer for a screensaver's windows,
// and SdlDesktop.cpp holds the cursor, the message box and desktop helpers.

#include <SDL.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/DesktopServices.h"
#include "platform/backend/Drivers.h"
#include "platform/backend/Viewport.h"
#include "platform/backend/kit/DriverKit.h"
#include "platform/backend/kit/PointerFrame.h"
#include "platform/backend/sdl/SdlWayland.h"
#include "platform/backend/sdl/SdlX11.h"

namespace zemtor::sdl {

// Presents between two polls are sent to the display together; past this
// many separate rectangles their bounding box is cheaper than the list.
constexpr size_t kMaxPendingRects = 32;

// Where SDL has no file descriptor to wait on (Wayland), its wait is cut
// into slices this long, so that a helper's end is seen in time.
constexpr int kWaitSliceMs = 50;

// A window that shows our pixels at less than half their size (a preview
// pane) is shown every other tick of the loop: a step of one pixel of ours
// is less than half a pixel there, and averaging the picture down is most
// of what the preview costs.
constexpr uint64_t kThumbnailFrameUs = 31250;
constexpr uint64_t kThumbnailSlackUs = 2000;  // a tick that comes a little early still counts

// While another program holds the keyboard or the pointer, a screensaver's
// window tries again to take them this often, for this long from its show.
constexpr uint64_t kHoldRetryEveryUs = 20'000;
constexpr uint64_t kHoldRetryForUs = 1'000'000;

// A desktop handler (xdg-open) that ends with failure this soon after it was
// started has shown nothing: the user is told. One still running by then
// runs the program that shows the file (xdg-open waits for the browser it
// starts), and whatever it ends with later is that program's business.
constexpr uint64_t kHandlerVerdictUs = 10'000'000;

// Adds r to a list of rectangles to show: one within another counts once,
// and past kMaxPendingRects the list becomes its hull.
void AddRegion(std::vector<TRect>& list, const TRect& r);
// Joins rectangles of the list that overlap into their bounding box, where
// that box is no larger than the two: what they share then counts once.
void MergeOverlapping(std::vector<TRect>& list);

// Which SDL video drivers may show our windows.
enum class VideoDrivers { Any, X11Only };

class TSdlBackend final : public kit::TDriverBase, public TDesktopServices {
public:
    explicit TSdlBackend(const TDisplayOptions& options) : options_(options) {}
    ~TSdlBackend() override;

    bool Init(std::string* whyNot);

    const char* Name() const override { return "sdl"; }
    std::string DisplayLost() const override {
        return displayGone_ || (wayland_ && waylandWatch_.Gone()) ? LostLine() : std::string();
    }
    std::string DestroyedFromOutside() const override { return destroyedLine_; }
    TSize ScreenSize() override;
    std::vector<TRect> Monitors() override;

    TWindowId CreateWindow(const TWindowParams& params) override;
    void DestroyWindow(TWindowId id) override;
    void ShowWindow(TWindowId id, bool visible) override;
    void SetWindowBounds(TWindowId id, const TRect& screenBounds) override;
    void SetCaption(TWindowId id, const std::string& caption) override;
    void Present(TWindowId id, const TBitmap& surface, const TRect& region) override;
    void PresentRegions(TWindowId id, const TBitmap& surface, const TRect* regions, int count) override;
    uint32_t* SurfaceMemory(TWindowId id, TSize size, int& stride) override;
    bool SurfaceMemoryBlack(TWindowId id) override;
    std::optional<uint64_t> HeldUntilUs(TWindowId id) override;
    std::optional<TViewport> PaneViewport(TWindowId id) override;
    void SetFullscreen(TWindowId id, bool on) override;
    void MinimizeWindow(TWindowId id) override;
    void FocusWindow(TWindowId id) override;

    bool PollEvent(TBackendEvent& out) override;
    void WaitEvent(std::optional<uint64_t> deadlineUs) override;
    void Wake() override;


    TPoint CursorPos() override;
    void SetCursorVisible(bool visible) override;
    void SetCursorShape(CursorShape shape) override;

    TBoxShown MessageBox(const std::string& text, const std::string& caption, TBoxIcon icon) override;
    bool OpenWithDesktop(const std::string& path) override;
    void Beep() override;
    void StartScreenSaver() override;

    void DisplayGone() { displayGone_ = true; }
    std::string LostLine() const {
        return (wayland_ ? "the Wayland display " : "the X display ") + displayName_ + " went away";
    }

private:
    enum class WindowKind {
        Own,    // ours, as the form asks for it
        Popup,  // ours, a menu: over everything, never given the keyboard
        Host,   // the other program's, embedded: we only draw into it
    };
    // What the driver may do to a window besides drawing into it.
    enum class WindowDeed {
        Arrange,      // show, hide, place, size, caption, full screen, minimise
        GiveFocus,    // raise it and give it the keyboard
        Destroy,      // when ours is done with it, or we end
        OwnDialogs,   // be the window a dialog is kept above
        LendSurface,  // let a form draw straight into its pixels
    };
    // The one place that says what each kind of window allows.
    static bool Allows(WindowKind kind, WindowDeed deed) {
        switch (kind) {
            case WindowKind::Own:
                return true;
            case WindowKind::Popup:
                return deed != WindowDeed::GiveFocus;
            case WindowKind::Host:
                // Its owner maps, places and ends it; its pixels we may hold.
                return deed == WindowDeed::LendSurface;
        }
        return false;
    }

    struct Window {
        SDL_Window* sdl = nullptr;
        WindowKind kind = WindowKind::Own;
        TRect bounds;                   // ours, as last asked for
        std::vector<TRect> pending;     // display pixels copied into the window surface, not yet shown
        TPixelScaler scaler;            // its viewport: our pixels on the display's
        std::vector<uint32_t> scratch;  // scaled pixels for a surface not in our format
        // The window surface whose pixels hold a form's surface: never asked
        // for again meanwhile, since SDL may free it when asked.
        SDL_Surface* lent = nullptr;
        // The window surface we last drew into or lent, and whether the one
        // lent last was a fresh one of all black memory.
        const SDL_Surface* seen = nullptr;
        const void* seenPixels = nullptr;
        bool lentBlack = false;
        // Rows of that surface that are black for certain, while we copy
        // our pixels into it (empty: none known).
        std::vector<bool> blackRows;
        // Where the X server enlarges the window itself: the memory of our
        // size that the form draws into, and whether the last frame was
        // drawn there (then the server shows it, not SDL's surface).
        std::unique_ptr<TX11ScaledShow> serverScaled;
        bool serverShows = false;
        // A thumbnail's frames not shown yet (ours), from its form's surface.
        std::vector<TRect> deferred;
        const TBitmap* deferredFrom = nullptr;
        uint64_t shownUs = 0;
        bool shown = false;  // as last asked by ShowWindow
        // On X11: its id, and whether another program destroyed it. SDL
        // then still holds it, but nothing may be done to it: SDL's show
        // and hide would wait for an answer about it for ever.
        uint64_t xId = 0;
        bool gone = false;
    };
    bool May(const Window& w, WindowDeed deed) const { return DisplayAlive() && !w.gone && Allows(w.kind, deed); }
    // Another program destroyed w: it is told to close (once), and the
    // program says so when it ends.
    void DestroyedUnderUs(TWindowId id, Window& w);
    // Finds the windows of ours that X11 says are gone (by an event or by
    // an error).
    void NoteDestroyed(const SDL_Event* e);

    // Embedded: the other program's window, which our first window draws into.
    struct THostWindow {
        SDL_Window* sdl = nullptr;
        uint64_t xId = 0;
        TWindowId user = 0;  // the window of ours that draws into it
        bool gone = false;   // destroyed under us, as SDL told
    };
    bool Embedded() const { return host_.sdl != nullptr; }
    bool HostWindowGone() const;
    // The window we draw into went away: the loop ends.
    bool EndAsked() const { return HostWindowGone(); }

    static bool Thumbnail(const Window& w) {
        const TViewport& v = w.scaler.Viewport();
        return 2 * int64_t{v.Num} < v.Den;
    }
    // Whether surface holds pixels to show as they are: ours at 1:1, or a
    // thumbnail's composed at its own size by its form (PaneViewport).
    static bool AsIs(const Window& w, const TBitmap& surface) {
        const TViewport& v = w.scaler.Viewport();
        return (v.Integral() && v.Num == 1) || (Thumbnail(w) && TSize{surface.Width(), surface.Height()} == v.Physical);
    }
    void ShowDeferred(Window& w);
    std::optional<uint64_t> NextThumbnailUs() const;

    // Ours by SDL's window id.
    kit::TWindowTable<Window, uint32_t> windows_;
    TWindowId AdoptHostWindow();
    void Flush();
    void FlushWindow(Window& w);
    // Our pixels of the regions into the window surface, to be shown by the
    // next flush; false where nothing could be copied.
    bool CopyIntoWindowSurface(Window& w, const TBitmap& surface, const TRect* regions, int count);
    // One display rectangle of them, the surface locked.
    void CopyRect(Window& w, SDL_Surface* ws, const TBitmap& surface, const TRect& r);
    // At a whole scale, the memory the server enlarges, size pixels of
    // ours, for the form to draw into; nullptr where the server cannot.
    uint32_t* LendServerScaled(Window& w, TSize size, int& stride);
    void EndServerScale(Window& w);
    bool serverCannotScale_ = false;  // it said so once: not asked again
    // Whether ws is a window surface we have not drawn into nor lent before,
    // now noted as seen; fresh: new and of fresh shared memory, so all black.
    // (A new surface at the address of the old one is taken for the old one:
    // it is then written as usual.)
    bool FirstSight(Window& w, const SDL_Surface* ws, bool& fresh);
    // The surface of another program's window, at size, is lent to window
    // id: the size, queued to be told, need not be.
    void ForgetSizeHeld(TWindowId id, TSize size);
    // A desktop helper, no shell; opened: the path it is handed, whose
    // failure is told (OpenFailed), empty for a helper nobody waits on.
    bool Spawn(std::vector<std::string> args, const std::string& opened = {});
    // Native events into queue_, without blocking. The loop's own pumps read
    // the display only when it has something: every read of an X socket
    // with nothing in it is a system call or two for nothing, several a
    // tick. (SDL's X11 pump holds nothing back for a later one: a change of
    // focus waits only after a change of video mode, which we never make.)
    enum class PumpWhen {
        Always,    // a caller that has just made the display talk
        Readable,  // what the socket has, or Xlib or SDL have read already
        Queued,    // only what was read already: right before a wait that polls
    };
    void Pump(PumpWhen when = PumpWhen::Always);
    // Whether the display's connections can be read, by a wait of none.
    struct TReadable {
        bool sdl = false, hold = false;
    };
    TReadable ReadableNow();
    void Translate(const SDL_Event& e);
    void WatchDisplay(SDL_Window* w);
    // Collects the helpers that have ended (never another child of the
    // process: each by its own pid), telling a handler's failure.
    void ReapChildren();
    // False once the display went away: from then on every call does nothing.
    bool DisplayAlive() const { return !displayGone_; }
    bool InitEmbedding(std::string* whyNot);
    void SetPhysicalSize(Window& w, TSize physical) {
        const int fitRows = w.kind == WindowKind::Host ? options_.FitRows : 0;
        w.scaler.SetViewport(scale_.ViewportOf(physical, fitRows));
    }
    void IgnoreSigpipe();
    void RestoreSigpipe();
    // The monitors, read once at start; see Monitors(). False when the
    // display went away meanwhile.
    bool ReadMonitors();
    bool SeveralMonitors() const { return !Embedded() && monitors_.size() > 1; }
    // Where a full-screen window with these bounds (ours) goes: the display's
    // rectangle of that monitor, and whether SDL knows it as a display of its
    // own (then SDL makes the window full screen there, with the window
    // manager's help).
    struct TMonitorPlace {
        SDL_Rect rect{};
        bool sdlDisplay = false;
    };
    TMonitorPlace MonitorFor(const TRect& ours) const;

    // ---- a screensaver's windows hold the keyboard and the pointer
    // (options_.HoldInput; SdlHold.cpp)
    bool Holds() const { return options_.HoldInput && !Embedded(); }
    // Notes where the focus is, before the first window of ours is shown.
    void NoteFocusBefore(Window& w);
    // Window id, just given the keyboard, takes it and the pointer from
    // the display, and is the active window whatever X's focus says.
    void GiveHold(Window& w, TWindowId id);
    // The window that holds them is hidden or destroyed: another of ours
    // still shown takes them over, or they and the focus go back.
    void DropHold(TWindowId leaving);
    // They and the focus go back.
    void ReleaseHold();
    // From the loop: the retries while another program holds one.
    void KeepHold();
    std::optional<uint64_t> NextHoldTryUs() const;
    // Around a change to full screen and back: SDL then puts the pointer
    // where it last saw it in the window, and holding the pointer it has
    // seen nothing since the grab (not the window moving under it). Where
    // the pointer is before, and where it goes back to after.
    std::optional<TPoint> PointerBeforeChange(Window& w);
    // What the grabs took, on to SDL (see TX11Hold::PassOn): read from their
    // connection, or (Queued) only what Xlib has read of it already.
    void PassHeldOn(PumpWhen when = PumpWhen::Always);
    void PointerAfterChange(Window& w, const std::optional<TPoint>& before);
    struct THold {
        TWindowId window = 0;
        bool keyboard = false, pointer = false;  // held now, or given up
        uint64_t triesUntilUs = 0;               // the retries end then; 0: none running
        uint64_t nextTryUs = 0;
        bool toldWithout = false;  // the line on stderr said it
    };
    THold hold_;
    TX11Hold x11Hold_;
    std::optional<TX11Focus> focusBefore_;
    std::vector<SDL_Window*> holders_;  // PassHeldOn's list

    TDisplayOptions options_;
    THostWindow host_;
    bool endQuitSent_ = false;  // the Quit for EndAsked
    struct sigaction oldPipeAction_ = {};
    bool pipeIgnored_ = false;
    bool sdlUp_ = false;
    bool wayland_ = false;     // SDL runs on Wayland, not on X11
    std::string displayName_;  // the display it shows our windows on
    TWaylandWatch waylandWatch_;
    bool displayGone_ = false;
    std::string destroyedLine_;  // the first window of ours destroyed under us
    bool watching_ = false;
    uint32_t wakeEvent_ = 0;
    int xfd_ = -1;              // the X connection, when SDL runs on X11
    void* xDisplay_ = nullptr;  // the same, for what Xlib has read of it
    // The last wait ended with everything on the connections read: the pump
    // right after it need not look again (what comes later wakes the next wait).
    bool drainedByWait_ = false;
    int wakeFd_ = -1;  // an eventfd that Wake writes
    TWindowId focused_ = 0;
    // Modifiers as of the last key event taken: SDL's own state is already
    // that of the last event queued, which may come after a click.
    uint16_t mods_ = 0;
    // Where the pointer is, where the display cannot be asked (Wayland):
    // from the pointer events themselves, in one frame (see CursorPos).
    TPointerFrame pointer_;
    SDL_Cursor* cursors_[3] = {nullptr, nullptr, nullptr};
    struct TChild {
        pid_t pid = 0;
        // Readable once the child has ended, so that the wait wakes for it;
        // -1 where the kernel has no pidfds (see WaitEvent).
        int pidfd = -1;
        std::string opened;
        uint64_t verdictUntilUs = 0;  // its failure is told until then
    };
    std::vector<TChild> children_;
    std::vector<pollfd> pollFds_;     // a wait's descriptors, kept between waits
    std::vector<SDL_Rect> monitors_;  // the display's pixels, the primary first
    std::vector<SDL_Rect> sdlDisplays_;
    std::vector<SDL_Rect> update_;  // a flush's rectangles, as SDL takes them
    std::vector<TRect> copies_;     // a copy's display rectangles
};

}  // namespace zemtor::sdl
