#include "platform/backend/sdl/SdlBackend.h"

#include <SDL.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <thread>
#include <vector>

#include "platform/Messages.h"
#include "platform/backend/Monitors.h"
#include "platform/backend/PointerFrame.h"
#include "platform/backend/Viewport.h"
#include "platform/backend/sdl/SdlCursors.h"
#include "platform/backend/sdl/SdlKeys.h"
#include "platform/backend/sdl/SdlWayland.h"
#include "platform/backend/sdl/SdlX11.h"

extern char** environ;

namespace zemtor {
namespace {

// Presents between two polls are sent to the display together; past this
// many separate rectangles their bounding box is cheaper than the list.
constexpr size_t kMaxPendingRects = 32;

// Where SDL has no file descriptor to wait on (Wayland), its wait is cut
// into slices this long, so that a signal is seen in time.
constexpr int kSignalSliceMs = 50;

// A window that shows our pixels at less than half their size (a preview
// pane) is shown every other tick of the loop: a step of one pixel of ours
// is less than half a pixel there, and averaging the picture down is most
// of what the preview costs.
constexpr uint64_t kThumbnailFrameUs = 31250;
constexpr uint64_t kThumbnailSlackUs = 2000;  // a tick that comes a little early still counts

// ---- signals: SIGTERM (how xscreensaver stops a hack), SIGINT and SIGHUP
// end the loop in order. The handler only notes the first signal and wakes
// the wait; the note outlives the driver, so that the program, once it has
// ended in order, can end by that signal (SdlEndSignal).
volatile sig_atomic_t g_signalled = 0;
int g_signalFd = -1;

void OnSignal(int sig) {
    const int saved = errno;
    if (!g_signalled) g_signalled = sig;
    if (g_signalFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(g_signalFd, &one, sizeof one);
    }
    errno = saved;
}

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The SDL video drivers to try, in order, as SDL_HINT_VIDEODRIVER takes them:
// X11 where DISPLAY names a display, Wayland where WAYLAND_DISPLAY does (or
// only those of them that SDL_VIDEODRIVER asks for), and why none would do.
struct TVideoDrivers {
    std::string list;
    std::string whyNot;
    std::string xName, waylandName;
};

TVideoDrivers ChooseVideoDrivers(bool x11Only) {
    TVideoDrivers d;
    const auto env = [](const char* name) {
        const char* v = std::getenv(name);
        return std::string(v ? v : "");
    };
    d.xName = env("DISPLAY");
    d.waylandName = env("WAYLAND_DISPLAY");
    bool x11 = !d.xName.empty(), wayland = !x11Only && !d.waylandName.empty();
    std::string whyNotWayland;
    // libwayland finds a relative socket name in XDG_RUNTIME_DIR; without
    // one it would only complain on stderr in words of its own.
    if (wayland && d.waylandName.front() != '/' && env("WAYLAND_SOCKET").empty() && env("XDG_RUNTIME_DIR").empty()) {
        wayland = false;
        whyNotWayland = " (XDG_RUNTIME_DIR is not set)";
    }
    const std::string asked = env("SDL_VIDEODRIVER");
    const auto asks = [&](const char* name) {
        for (size_t at = 0; at <= asked.size();) {
            const size_t comma = std::min(asked.find(',', at), asked.size());
            if (asked.compare(at, comma - at, name) == 0) return true;
            at = comma + 1;
        }
        return false;
    };
    if ((x11 && asks("x11")) || (wayland && asks("wayland"))) {
        x11 = x11 && asks("x11");
        wayland = wayland && asks("wayland");
    }
    if (x11) d.list = "x11";
    if (wayland) d.list += d.list.empty() ? "wayland" : ",wayland";
    // What to say when none of them opens.
    std::vector<std::string> names;
    if (!d.xName.empty()) names.push_back("the X display " + d.xName);
    if (!x11Only && !d.waylandName.empty()) names.push_back("the Wayland display " + d.waylandName + whyNotWayland);
    d.whyNot = names.empty() ? "no display is named (DISPLAY is not set)" : "cannot open " + names[0];
    if (names.size() > 1) d.whyNot += " nor " + names[1];
    return d;
}

class TSdlBackend final : public TBackend {
public:
    explicit TSdlBackend(const TDisplayOptions& options)
        : start_(std::chrono::steady_clock::now()), options_(options) {}
    ~TSdlBackend() override;

    bool Init(std::string* whyNot);

    const char* Name() const override { return "sdl"; }
    std::string DisplayLost() const override {
        return displayGone_ || (wayland_ && waylandWatch_.Gone()) ? LostLine() : std::string();
    }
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
    void SetFullscreen(TWindowId id, bool on) override;
    void MinimizeWindow(TWindowId id) override;
    void FocusWindow(TWindowId id) override;

    bool PollEvent(TBackendEvent& out) override;
    void WaitEvent(std::optional<uint64_t> deadlineUs) override;
    void Wake() override;

    uint64_t NowUs() override {
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                         std::chrono::steady_clock::now() - start_)
                                         .count());
    }

    TPoint CursorPos() override;
    void SetCursorVisible(bool visible) override;
    void SetCursorShape(CursorShape shape) override;

    BoxShown MessageBox(const std::string& text, const std::string& caption, BoxIcon icon) override;
    bool OpenWithDesktop(const std::string& path) override;
    void Beep() override;
    void StartScreenSaver() override;

    void DisplayGone() { displayGone_ = true; }
    std::string LostLine() const {
        return (wayland_ ? "the Wayland display " : "the X display ") + displayName_ + " went away";
    }

private:
    struct Window {
        SDL_Window* sdl = nullptr;
        bool popup = false;
        TRect bounds;                   // ours, as last asked for
        bool foreign = false;           // the other program's window we draw into
        std::vector<SDL_Rect> pending;  // copied into the window surface, not yet shown
        TPixelScaler scaler;            // its viewport: our pixels on the display's
        std::vector<uint32_t> scratch;  // scaled pixels for a surface not in our format
        // The window surface whose pixels hold a form's surface: never asked
        // for again meanwhile, since SDL may free it when asked.
        SDL_Surface* lent = nullptr;
        // A thumbnail's frames not shown yet (ours), from its form's surface.
        std::vector<TRect> deferred;
        const TBitmap* deferredFrom = nullptr;
        uint64_t shownUs = 0;
    };
    static bool Thumbnail(const Window& w) {
        const TViewport& v = w.scaler.Viewport();
        return 2 * int64_t{v.Num} < v.Den;
    }
    void ShowDeferred(Window& w);
    std::optional<uint64_t> NextThumbnailUs() const;

    Window* Find(TWindowId id) {
        auto it = windows_.find(id);
        return it == windows_.end() ? nullptr : &it->second;
    }
    TWindowId IdOf(uint32_t sdlId) const {
        auto it = bySdlId_.find(sdlId);
        return it == bySdlId_.end() ? 0 : it->second;
    }
    void Flush();
    void FlushWindow(Window& w);
    bool Copy(Window& w, const TBitmap& surface, const TRect& region);  // into the window surface
    bool Spawn(std::vector<std::string> args);  // a desktop helper, no shell
    void Pump();  // native events into queue_, without blocking
    void Translate(const SDL_Event& e);
    void WatchDisplay(SDL_Window* w);
    void ReapChildren();
    bool Usable() const { return !displayGone_; }
    bool InitForeign(std::string* whyNot);
    bool Embedded(const Window& w) const { return w.foreign; }
    void SetPhysicalSize(Window& w, TSize physical) {
        w.scaler.SetViewport(MakeViewport(physical, options_.Scale, w.foreign ? options_.FitRows : 0));
    }
    // Our position of a display position, and back.
    int ToOurs(int physical) const {
        const int n = options_.Scale;
        return physical >= 0 ? physical / n : -((-physical + n - 1) / n);
    }
    int ToDisplay(int ours) const { return ours * options_.Scale; }
    void InstallSignalHandlers();
    void RestoreSignalHandlers();
    // The monitors, read once at start; see Monitors(). False when the
    // display went away meanwhile.
    bool ReadMonitors();
    bool SeveralMonitors() const { return !foreign_ && monitors_.size() > 1; }
    // Where a full-screen window with these bounds (ours) goes: the display's
    // rectangle of that monitor, and whether SDL knows it as a display of its
    // own (then SDL makes the window full screen there, with the window
    // manager's help).
    SDL_Rect MonitorFor(const TRect& ours, bool& sdlDisplay) const;

    std::chrono::steady_clock::time_point start_;
    TDisplayOptions options_;
    SDL_Window* foreign_ = nullptr;  // embedded: the other program's window
    uint64_t foreignId_ = 0;         // its X id
    TWindowId foreignUser_ = 0;      // the window of ours that draws into it
    bool foreignGone_ = false;
    bool signalQuitSent_ = false;
    struct sigaction oldActions_[3] = {};
    struct sigaction oldPipeAction_ = {};
    bool handlersInstalled_ = false;
    bool sdlUp_ = false;
    bool wayland_ = false;     // SDL runs on Wayland, not on X11
    std::string displayName_;  // the display it shows our windows on
    sdl::TWaylandWatch waylandWatch_;
    bool displayGone_ = false;
    bool quitSent_ = false;
    bool watching_ = false;
    uint32_t wakeEvent_ = 0;
    int xfd_ = -1;    // the X connection, when SDL runs on X11
    int wakeFd_ = -1; // an eventfd that Wake writes
    TWindowId nextId_ = 1;
    std::map<TWindowId, Window> windows_;
    std::map<uint32_t, TWindowId> bySdlId_;
    std::deque<TBackendEvent> queue_;
    TWindowId focused_ = 0;
    // Modifiers as of the last key event taken: SDL's own state is already
    // that of the last event queued, which may come after a click.
    uint16_t mods_ = 0;
    // Where the pointer is, where the display cannot be asked (Wayland):
    // from the pointer events themselves, in one frame (see CursorPos).
    TPointerFrame pointer_;
    SDL_Cursor* cursors_[3] = {nullptr, nullptr, nullptr};
    std::vector<pid_t> children_;
    std::vector<SDL_Rect> monitors_;   // the display's pixels, the primary first
    std::vector<SDL_Rect> sdlDisplays_;
};

void TSdlBackend::InstallSignalHandlers() {
    g_signalled = 0;
    g_signalFd = wakeFd_;
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : kEndSignals) sigaddset(&sa.sa_mask, sig);
    sa.sa_flags = SA_RESTART;  // the wait ends through the eventfd, nothing else is cut short
    for (size_t i = 0; i < std::size(kEndSignals); ++i) sigaction(kEndSignals[i], &sa, &oldActions_[i]);
    // A display that goes away makes Xlib's next write fail: as an error,
    // which ends the loop in order, not as SIGPIPE, which ends the process.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &oldPipeAction_);
    handlersInstalled_ = true;
}

void TSdlBackend::RestoreSignalHandlers() {
    if (!handlersInstalled_) return;
    for (size_t i = 0; i < std::size(kEndSignals); ++i) sigaction(kEndSignals[i], &oldActions_[i], nullptr);
    sigaction(SIGPIPE, &oldPipeAction_, nullptr);
    g_signalFd = -1;
    handlersInstalled_ = false;
}

bool TSdlBackend::Init(std::string* whyNot) {
    if (options_.Scale != kAutoScale) options_.Scale = std::clamp(options_.Scale, kMinScale, kMaxScale);
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Ours, not SDL's: SDL's would only post a quit that its own wait sees,
    // and leave SIGHUP ending the process with a signal.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    InstallSignalHandlers();
    // A screensaver's own dialog must not keep the system's screensaver away.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // Closing is the application's decision (the main window's close ends it).
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // SDL 2.26 on Wayland would answer a warp of the hidden pointer by
    // locking it and taking relative motions as well as absolute ones: each
    // movement would then count twice. We never warp the pointer.
    SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_EMULATE_MOUSE_WARP, "0");
    // The full-screen scene must stay up when a message box takes the focus.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Only SDL's X11 and Wayland drivers show our windows where a person
    // sees them: any other (its off-screen one) would make an invisible
    // program that never ends.
    const TVideoDrivers drivers = ChooseVideoDrivers(options_.Embed);
    if (drivers.list.empty()) {
        if (whyNot) *whyNot = drivers.whyNot;
        return false;
    }
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.list.c_str(), SDL_HINT_OVERRIDE);
    if (options_.Embed) {
        int w = 0, h = 0;
        if (!sdl::X11LookUpWindow(options_.EmbedWindow, w, h, whyNot)) return false;
        foreignId_ = options_.EmbedWindow;
        // The host's window is the screen (xscreensaver gives each monitor
        // its own); chosen once, as the scene is laid out once.
        options_.Scale = ResolveScale(options_.Scale, h);
    }
    // A server that goes away while SDL is still setting up: SDL is left as
    // it is, half set up (see the destructor).
    displayName_ = drivers.xName;  // only an X server can go away in the middle of a call
    sdl::X11HandleDisplayLoss([](void* self) { static_cast<TSdlBackend*>(self)->DisplayGone(); }, this);
    bool up = false;
    if (!sdl::GuardX11([&] { up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0; })) {
        if (whyNot) *whyNot = LostLine();
        return false;
    }
    if (!up) {
        if (whyNot) *whyNot = drivers.whyNot;
        // No display was reached, so SDL can be shut down safely; its D-Bus
        // connection for input methods, opened before the drivers were
        // tried, would otherwise stay behind.
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
        return false;
    }
    sdlUp_ = true;
    wayland_ = std::strcmp(SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "", "wayland") == 0;
    displayName_ = wayland_ ? drivers.waylandName : drivers.xName;
    if (!options_.Embed && !ReadMonitors()) {
        if (whyNot) *whyNot = LostLine();
        return false;
    }
    if (options_.Scale == kAutoScale) {
        // By the primary monitor, where the scene proper is.
        SDL_Rect r{};
        if (monitors_.size() > 1) r = monitors_[0];
        else if (SDL_GetDisplayBounds(0, &r) != 0) r = {};
        options_.Scale = AutoScale(r.h);
    }
    // On X11 the window-surface path: no GL rasteriser, only the changed
    // rectangles go to the server. SDL 2.26 has no such path on Wayland: a
    // window surface without acceleration is never shown there, so SDL
    // keeps its own choice. Read when a window's surface is made, so in
    // time here.
    if (std::strcmp(SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "", "x11") == 0)
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_EnableScreenSaver();
    wakeEvent_ = SDL_RegisterEvents(1);
    if (options_.Embed) return InitForeign(whyNot);
    SDL_StartTextInput();
    // Our windows show the arrow from the start: SDL's own default defines
    // no cursor, which leaves a bare X server's cross on them. SDL gives
    // every window it makes the cursor set here.
    SetCursorShape(CursorShape::Arrow);
    return true;
}

bool TSdlBackend::InitForeign(std::string* whyNot) {
    char id[32];
    std::snprintf(id, sizeof id, "0x%llx", static_cast<unsigned long long>(foreignId_));
    // Errors about that window mean it went away, not that we must die.
    sdl::X11CatchErrorsOf(foreignId_);
    // SDL would mark the window as a drop target (a property on it); it is
    // not ours to mark.
    for (uint32_t t : {SDL_DROPFILE, SDL_DROPTEXT, SDL_DROPBEGIN, SDL_DROPCOMPLETE}) SDL_EventState(t, SDL_DISABLE);
    // The raw X events, for the window's destruction, which SDL does not tell.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    foreign_ = SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<uintptr_t>(foreignId_)));
    if (!foreign_ || sdl::X11WindowGone()) {
        if (whyNot) *whyNot = std::string("cannot draw into window ") + id + ": " +
                              (foreign_ ? "it went away" : SDL_GetError());
        return false;
    }
    // SDL 2.26 asks a foreign window for no events at all: its size and its
    // end would pass unseen.
    if (!sdl::X11WatchForeignWindow(foreign_)) {
        if (whyNot) *whyNot = std::string("cannot watch window ") + id;
        return false;
    }
    WatchDisplay(foreign_);
    return true;
}

TSdlBackend::~TSdlBackend() {
    // The watch ends before SDL closes the connection it watches.
    if (wayland_ && waylandWatch_.Gone()) displayGone_ = true;
    waylandWatch_.Stop();
    // With the display gone SDL is left alone: destroying a window waits for
    // the server's answer, which never comes, and its shutdown syncs a second
    // connection, which Xlib answers by ending the process. What SDL holds
    // then goes with the process.
    if (sdlUp_ && Usable()) {
        for (SDL_Cursor*& c : cursors_)
            if (c) SDL_FreeCursor(c), c = nullptr;
        // SDL shows the cursor by defining it on every window it knows: the
        // other program's window keeps the cursor its owner gave it.
        if (!foreign_) SDL_ShowCursor(SDL_ENABLE);
        // The foreign window stays as it is: SDL neither hides nor destroys
        // one it did not make.
        for (auto& [id, w] : windows_)
            if (!w.foreign) SDL_DestroyWindow(w.sdl);
        if (foreign_) SDL_DestroyWindow(foreign_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // The last user of SDL also ends what video started beside it (its
        // D-Bus connection for input methods).
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    }
    if (foreign_) sdl::X11CatchErrorsOf(0);
    sdl::X11HandleDisplayLoss(nullptr, nullptr);
    RestoreSignalHandlers();
    if (wakeFd_ >= 0) close(wakeFd_);
    for (pid_t p : children_) waitpid(p, nullptr, 0);
}

bool TSdlBackend::ReadMonitors() {
    const int n = SDL_GetNumVideoDisplays();
    for (int i = 0; i < n; ++i) {
        SDL_Rect r{};
        if (SDL_GetDisplayBounds(i, &r) == 0) sdlDisplays_.push_back(r);
    }
    // On X11 RandR's own list: SDL 2.26 reads outputs and CRTCs only, and
    // misses monitors defined on the server (xrandr --setmonitor). Elsewhere
    // (Wayland) SDL's displays are the monitors; its first is the primary.
    std::vector<TRect> found;
    int primary = 0;
    std::vector<sdl::TX11Monitor> x11;
    bool asked = false;
    if (std::strcmp(SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "", "x11") == 0 &&
        !sdl::GuardX11([&] { asked = sdl::X11Monitors(x11); }))
        return false;
    if (asked) {
        for (size_t i = 0; i < x11.size(); ++i) {
            found.push_back(Bounds(x11[i].x, x11[i].y, x11[i].width, x11[i].height));
            if (x11[i].primary) primary = static_cast<int>(i);
        }
    } else {
        for (const SDL_Rect& r : sdlDisplays_) found.push_back(Bounds(r.x, r.y, r.w, r.h));
    }
    for (const TRect& r : DistinctMonitors(found, primary)) monitors_.push_back({r.Left, r.Top, r.Width(), r.Height()});
    return !displayGone_;
}

std::vector<TRect> TSdlBackend::Monitors() {
    if (!SeveralMonitors()) return TBackend::Monitors();
    std::vector<TRect> ours;
    for (const SDL_Rect& m : monitors_) ours.push_back(MonitorInOurs(Bounds(m.x, m.y, m.w, m.h), options_.Scale));
    return ours;
}

SDL_Rect TSdlBackend::MonitorFor(const TRect& ours, bool& sdlDisplay) const {
    std::vector<TRect> all;
    for (const SDL_Rect& m : monitors_) all.push_back(MonitorInOurs(Bounds(m.x, m.y, m.w, m.h), options_.Scale));
    const SDL_Rect m = monitors_[static_cast<size_t>(MonitorOf(all, ours))];
    sdlDisplay = std::any_of(sdlDisplays_.begin(), sdlDisplays_.end(), [&m](const SDL_Rect& d) {
        return d.x == m.x && d.y == m.y && d.w == m.w && d.h == m.h;
    });
    return m;
}

TSize TSdlBackend::ScreenSize() {
    if (!Usable()) return {0, 0};
    if (SeveralMonitors()) return MakeViewport({monitors_[0].w, monitors_[0].h}, options_.Scale).Logical;
    if (foreign_) {
        // The other program's window is the whole screen.
        int w = 0, h = 0;
        SDL_GetWindowSize(foreign_, &w, &h);
        return MakeViewport({w, h}, options_.Scale, options_.FitRows).Logical;
    }
    SDL_Rect r{};
    if (SDL_GetDisplayBounds(0, &r) != 0) return {0, 0};
    return MakeViewport({r.w, r.h}, options_.Scale).Logical;
}

// ------------------------------------------------------------------ windows

TWindowId TSdlBackend::CreateWindow(const TWindowParams& p) {
    if (!Usable()) {
        // A window on no display: like every call after the loss, nothing,
        // and the loop ends with the Quit it is given.
        const TWindowId id = nextId_++;
        windows_[id];
        return id;
    }
    if (foreign_ && !p.Popup && !foreignUser_) {
        // The first window of ours is the other program's; it has its size
        // already, which the form learns as from a window manager.
        const TWindowId id = nextId_++;
        Window& fw = windows_[id];
        fw.sdl = foreign_;
        fw.foreign = true;
        int pw = 0, ph = 0;
        SDL_GetWindowSize(foreign_, &pw, &ph);
        SetPhysicalSize(fw, {pw, ph});
        bySdlId_[SDL_GetWindowID(foreign_)] = id;
        foreignUser_ = id;
        TBackendEvent ev;
        ev.kind = TBackendEvent::Resized;
        ev.window = id;
        ev.X = fw.scaler.Viewport().Logical.cx, ev.Y = fw.scaler.Viewport().Logical.cy;
        queue_.push_back(ev);
        return id;
    }
    uint32_t flags = SDL_WINDOW_HIDDEN;
    int x = ToDisplay(p.Bounds.Left), y = ToDisplay(p.Bounds.Top);
    int w = ToDisplay(std::max(1, p.Bounds.Width())), h = ToDisplay(std::max(1, p.Bounds.Height()));
    if (p.Borderless) flags |= SDL_WINDOW_BORDERLESS;
    if (p.Resizable) flags |= SDL_WINDOW_RESIZABLE;
    // A menu: over everything, outside the window manager's care, no focus.
    if (p.Popup) flags |= SDL_WINDOW_POPUP_MENU | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR;
    if (p.Fullscreen && SeveralMonitors()) {
        // The monitor it is on, without a frame: full screen where SDL knows
        // that monitor, else a window of the monitor's size in its place.
        bool sdlDisplay = false;
        const SDL_Rect r = MonitorFor(p.Bounds, sdlDisplay);
        x = r.x, y = r.y, w = r.w, h = r.h;
        flags |= SDL_WINDOW_BORDERLESS | (sdlDisplay ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    } else if (p.Fullscreen) {
        // The primary screen from its top-left corner, without a frame.
        SDL_Rect r{};
        SDL_GetDisplayBounds(0, &r);
        x = r.x, y = r.y, w = r.w, h = r.h;
        flags |= SDL_WINDOW_BORDERLESS | SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    SDL_Window* sw = nullptr;
    if (!sdl::GuardX11([&] { sw = SDL_CreateWindow(p.Caption.c_str(), x, y, w, h, flags); })) return CreateWindow(p);
    if (!sw) {
        // The compositor gone before the first window was up (the watch
        // starts with that window): as any loss, not a failed window.
        if (wayland_ && !watching_ && !sdl::WaylandDisplayAnswers(displayName_)) {
            displayGone_ = true;
            return CreateWindow(p);
        }
        return 0;
    }
    WatchDisplay(sw);
    const TWindowId id = nextId_++;
    windows_[id].sdl = sw;
    windows_[id].popup = p.Popup;
    windows_[id].bounds = p.Bounds;
    // A window manager keeps a dialog above the window it belongs to.
    if (Window* owner = Find(p.Owner); owner && !owner->foreign) SDL_SetWindowModalFor(sw, owner->sdl);
    SetPhysicalSize(windows_[id], {w, h});
    bySdlId_[SDL_GetWindowID(sw)] = id;
    return id;
}

void TSdlBackend::DestroyWindow(TWindowId id) {
    Window* w = Find(id);
    if (!w) return;
    if (w->sdl) bySdlId_.erase(SDL_GetWindowID(w->sdl));
    if (w->foreign) {
        foreignUser_ = 0;  // the window itself stays, until we end
    } else if (Usable()) {
        SDL_DestroyWindow(w->sdl);  // see the destructor
    }
    windows_.erase(id);
    if (focused_ == id) focused_ = 0;
    // Events already queued for it name a window that no longer exists; the
    // loop drops those, as it drops messages for destroyed windows.
}

void TSdlBackend::ShowWindow(TWindowId id, bool visible) {
    Window* w = Find(id);
    if (!w || !Usable() || w->foreign) return;  // its owner maps it, and raises it
    // SDL waits for the server to confirm a show or a hide; a server that
    // goes away meanwhile would keep it waiting on a dead connection for
    // ever, as when the display ends while we close.
    if (!visible) {
        sdl::GuardX11([&] { SDL_HideWindow(w->sdl); });
        return;
    }
    if (w->popup) {
        // Without a window manager SDL gives every window it shows the
        // keyboard; a menu must leave it where it was, without the focus
        // going back and forth on the way.
        const TWindowId had = focused_;
        if (!sdl::GuardX11([&] { SDL_ShowWindow(w->sdl); })) return;
        if (Window* prev = Find(had)) {
            SDL_SetWindowInputFocus(prev->sdl);
            sdl::X11Sync(prev->sdl);
            const size_t queued = queue_.size();
            Pump();
            queue_.erase(std::remove_if(queue_.begin() + static_cast<ptrdiff_t>(queued), queue_.end(),
                                        [](const TBackendEvent& e) {
                                            return e.kind == TBackendEvent::FocusIn || e.kind == TBackendEvent::FocusOut;
                                        }),
                         queue_.end());
            focused_ = had;
        }
        return;
    }
    if (!sdl::GuardX11([&] { SDL_ShowWindow(w->sdl); })) return;
    // A shown window is the active one, as on the original platform; without
    // a window manager nobody else would give it the keyboard.
    sdl::GuardX11([&] {
        SDL_RaiseWindow(w->sdl);
        SDL_SetWindowInputFocus(w->sdl);
    });
}

void TSdlBackend::SetWindowBounds(TWindowId id, const TRect& b) {
    Window* w = Find(id);
    if (!w || !Usable() || w->foreign) return;  // its owner places it
    w->bounds = b;
    sdl::GuardX11([&] {
        SDL_SetWindowPosition(w->sdl, ToDisplay(b.Left), ToDisplay(b.Top));
        SDL_SetWindowSize(w->sdl, ToDisplay(std::max(1, b.Width())), ToDisplay(std::max(1, b.Height())));
    });
}

void TSdlBackend::SetCaption(TWindowId id, const std::string& caption) {
    if (Window* w = Find(id); w && Usable() && !w->foreign) SDL_SetWindowTitle(w->sdl, caption.c_str());
}

void TSdlBackend::SetFullscreen(TWindowId id, bool on) {
    Window* w = Find(id);
    if (!w || !Usable() || w->foreign) return;  // it covers its screen already
    // The desktop's size, not a mode change: the scene is laid out for the
    // screen as it is. The new size comes back as a Resized event.
    w->pending.clear();
    bool sdlDisplay = true;
    const SDL_Rect m = on && SeveralMonitors() ? MonitorFor(w->bounds, sdlDisplay) : SDL_Rect{};
    if (sdlDisplay) {
        // SDL takes the display the window is on, where its bounds put it.
        sdl::GuardX11([&] { SDL_SetWindowFullscreen(w->sdl, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0); });
        return;
    }
    // A monitor SDL does not know (its display holds several): SDL's full
    // screen would span all of them, so the window takes the monitor's place
    // and size itself, borderless as it is.
    sdl::GuardX11([&] {
        SDL_SetWindowFullscreen(w->sdl, 0);
        SDL_SetWindowPosition(w->sdl, m.x, m.y);
        SDL_SetWindowSize(w->sdl, m.w, m.h);
    });
}

void TSdlBackend::MinimizeWindow(TWindowId id) {
    if (Window* w = Find(id); w && Usable() && !w->foreign) SDL_MinimizeWindow(w->sdl);
}

void TSdlBackend::FocusWindow(TWindowId id) {
    Window* w = Find(id);
    if (!w || !Usable() || w->foreign || w->popup) return;
    // Without a window manager nobody else gives the keyboard back.
    sdl::GuardX11([&] {
        SDL_RaiseWindow(w->sdl);
        SDL_SetWindowInputFocus(w->sdl);
    });
}

bool TSdlBackend::Copy(Window& w, const TBitmap& surface, const TRect& region) {
    if (!surface.HasPixelMemory() || (w.foreign && (foreignGone_ || sdl::X11WindowGone()))) return false;
    SDL_Surface* ws = w.lent;
    if (!ws && !sdl::GuardX11([&] { ws = SDL_GetWindowSurface(w.sdl); })) return false;
    if (!ws) return false;
    if (w.scaler.Viewport().Physical != TSize{ws->w, ws->h}) SetPhysicalSize(w, {ws->w, ws->h});
    const TViewport& view = w.scaler.Viewport();
    const bool oneToOne = view.Integral() && view.Num == 1;
    const TRect ours = region.Intersect({0, 0, surface.Width(), surface.Height()});
    const TRect r = oneToOne ? ours.Intersect({0, 0, ws->w, ws->h}) : ToPhysical(view, ours);
    if (r.Empty()) return false;

    if (SDL_MUSTLOCK(ws)) SDL_LockSurface(ws);
    auto* base = static_cast<uint8_t*>(ws->pixels);
    const uint32_t fmt = ws->format->format;
    if (surface.ScanLine(0) == ws->pixels) {
        // Drawn in place (SurfaceMemory): nothing to copy.
    } else if (!oneToOne) {
        // Scaled: straight into a surface of our format, else through a
        // buffer that SDL converts.
        if (fmt == SDL_PIXELFORMAT_RGB888 || fmt == SDL_PIXELFORMAT_ARGB8888) {
            w.scaler.Draw(surface, r, reinterpret_cast<uint32_t*>(base), static_cast<size_t>(ws->pitch) / 4,
                          fmt == SDL_PIXELFORMAT_ARGB8888 ? 0xFF000000u : 0);
        } else {
            w.scratch.assign(static_cast<size_t>(r.Width()) * static_cast<size_t>(r.Height()), 0);
            w.scaler.Draw(surface, r, w.scratch.data(), static_cast<size_t>(r.Width()), 0, {r.Left, r.Top});
            SDL_ConvertPixels(r.Width(), r.Height(), SDL_PIXELFORMAT_RGB888, w.scratch.data(), r.Width() * 4, fmt,
                              base + static_cast<ptrdiff_t>(r.Top) * ws->pitch + r.Left * ws->format->BytesPerPixel,
                              ws->pitch);
        }
    } else if (fmt == SDL_PIXELFORMAT_RGB888 || fmt == SDL_PIXELFORMAT_ARGB8888) {
        // Our pixels are already the window's: a row copy (opaque alpha where
        // the window has an alpha channel).
        const uint32_t alpha = fmt == SDL_PIXELFORMAT_ARGB8888 ? 0xFF000000u : 0;
        for (int y = r.Top; y < r.Bottom; ++y) {
            auto* dst = reinterpret_cast<uint32_t*>(base + static_cast<ptrdiff_t>(y) * ws->pitch) + r.Left;
            const uint32_t* src = surface.ScanLine(y) + r.Left;
            if (!alpha) {
                std::memcpy(dst, src, static_cast<size_t>(r.Width()) * 4);
            } else {
                for (int x = 0; x < r.Width(); ++x) dst[x] = src[x] | alpha;
            }
        }
    } else {
        SDL_ConvertPixels(r.Width(), r.Height(), SDL_PIXELFORMAT_RGB888, surface.ScanLine(r.Top) + r.Left,
                          surface.Stride() * 4, fmt,
                          base + static_cast<ptrdiff_t>(r.Top) * ws->pitch + r.Left * ws->format->BytesPerPixel,
                          ws->pitch);
    }
    if (SDL_MUSTLOCK(ws)) SDL_UnlockSurface(ws);

    // Remember the rectangle; contained ones add nothing.
    SDL_Rect nr{r.Left, r.Top, r.Width(), r.Height()};
    auto& pend = w.pending;
    const auto inside = [](const SDL_Rect& a, const SDL_Rect& b) {  // a within b
        return a.x >= b.x && a.y >= b.y && a.x + a.w <= b.x + b.w && a.y + a.h <= b.y + b.h;
    };
    for (const SDL_Rect& p : pend)
        if (inside(nr, p)) return true;
    pend.erase(std::remove_if(pend.begin(), pend.end(), [&](const SDL_Rect& p) { return inside(p, nr); }),
               pend.end());
    pend.push_back(nr);
    if (pend.size() > kMaxPendingRects) {
        SDL_Rect u = pend[0];
        for (const SDL_Rect& p : pend) SDL_UnionRect(&u, &p, &u);
        pend.assign(1, u);
    }
    return true;
}

void TSdlBackend::Present(TWindowId id, const TBitmap& surface, const TRect& region) {
    // Shown together with whatever else is drawn before the next poll or wait.
    if (Window* w = Find(id); w && Usable()) Copy(*w, surface, region);
}

void TSdlBackend::PresentRegions(TWindowId id, const TBitmap& surface, const TRect* regions, int count) {
    Window* w = Find(id);
    if (!w || !Usable()) return;
    if (Thumbnail(*w)) {
        // Kept until its next frame is due; what is drawn by then comes too,
        // each place once.
        auto& d = w->deferred;
        for (int i = 0; i < count; ++i) {
            const TRect& r = regions[i];
            if (std::any_of(d.begin(), d.end(), [&](const TRect& o) { return o.Intersect(r) == r; })) continue;
            d.erase(std::remove_if(d.begin(), d.end(), [&](const TRect& o) { return r.Intersect(o) == o; }), d.end());
            d.push_back(r);
        }
        if (w->deferred.size() > kMaxPendingRects) {
            TRect u = w->deferred[0];
            for (const TRect& r : w->deferred) u = u.Union(r);
            w->deferred.assign(1, u);
        }
        w->deferredFrom = &surface;
        if (NowUs() + kThumbnailSlackUs >= w->shownUs + kThumbnailFrameUs) ShowDeferred(*w);
        return;
    }
    for (int i = 0; i < count; ++i) Copy(*w, surface, regions[i]);
    FlushWindow(*w);  // one frame: all its rectangles in one update
}

uint32_t* TSdlBackend::SurfaceMemory(TWindowId id, TSize size, int& stride) {
    Window* w = Find(id);
    if (!w || !Usable()) return nullptr;
    w->lent = nullptr;
    // Another program's window can change size under us, and a scaled
    // viewport draws through the scaler: those keep their own surface.
    if (w->foreign) return nullptr;
    SDL_Surface* ws = nullptr;
    if (!sdl::GuardX11([&] { ws = SDL_GetWindowSurface(w->sdl); })) return nullptr;
    if (ws && w->scaler.Viewport().Physical != TSize{ws->w, ws->h}) SetPhysicalSize(*w, {ws->w, ws->h});
    const TViewport& view = w->scaler.Viewport();
    if (!(view.Integral() && view.Num == 1)) return nullptr;
    // Only our own pixel format at the asked size, unlocked, will do.
    if (!ws || ws->format->format != SDL_PIXELFORMAT_RGB888 || ws->w != size.cx || ws->h != size.cy ||
        ws->pitch % 4 != 0 || SDL_MUSTLOCK(ws))
        return nullptr;
    w->lent = ws;
    stride = ws->pitch / 4;
    return static_cast<uint32_t*>(ws->pixels);
}

void TSdlBackend::ShowDeferred(Window& w) {
    if (w.deferredFrom)
        for (const TRect& r : w.deferred) Copy(w, *w.deferredFrom, r);
    w.deferred.clear();
    w.deferredFrom = nullptr;
    w.shownUs = NowUs();
    FlushWindow(w);
}

std::optional<uint64_t> TSdlBackend::NextThumbnailUs() const {
    std::optional<uint64_t> next;
    for (const auto& [id, w] : windows_)
        if (!w.deferred.empty() && (!next || w.shownUs + kThumbnailFrameUs < *next)) next = w.shownUs + kThumbnailFrameUs;
    return next;
}

void TSdlBackend::FlushWindow(Window& w) {
    if (w.pending.empty() || !Usable() || (w.foreign && foreignGone_)) return;
    sdl::GuardX11([&] { SDL_UpdateWindowSurfaceRects(w.sdl, w.pending.data(), static_cast<int>(w.pending.size())); });
    w.pending.clear();
}

void TSdlBackend::Flush() {
    const uint64_t now = NowUs();
    for (auto& [id, w] : windows_) {
        if (!w.deferred.empty() && now + kThumbnailSlackUs >= w.shownUs + kThumbnailFrameUs) ShowDeferred(w);
        FlushWindow(w);
    }
}

void TSdlBackend::WatchDisplay(SDL_Window* sw) {
    // Once per connection: the first window leads to it, and WaitEvent
    // waits on it. When the display goes away the next poll hands the loop
    // a Quit (see X11HandleDisplayLoss).
    if (watching_) return;
    watching_ = true;
    xfd_ = sdl::X11ConnectionOf(sw);
    if (wayland_)
        waylandWatch_.Start(sw, displayName_, [](void* self) { static_cast<TSdlBackend*>(self)->Wake(); }, this);
}

// ------------------------------------------------------------------ events

void TSdlBackend::Translate(const SDL_Event& e) {
    TBackendEvent ev;
    const auto mods = [&ev](uint16_t m) {
        ev.Shift = (m & KMOD_SHIFT) != 0;
        ev.Ctrl = (m & KMOD_CTRL) != 0;
        ev.Alt = (m & KMOD_ALT) != 0;
    };
    // ownPosition: x and y are the event's own (not SDL's state, which may
    // be ahead of the queue).
    const auto place = [&](uint32_t sdlWindow, int x, int y, bool ownPosition = true) {
        ev.window = IdOf(sdlWindow);
        ev.X = ToOurs(x), ev.Y = ToOurs(y);
        if (wayland_) {
            // No screen positions there: the one frame stands in for them.
            const TPoint p = ownPosition ? pointer_.Seen({ev.X, ev.Y}) : pointer_.Last();
            ev.ScreenX = p.x, ev.ScreenY = p.y;
        } else {
            int wx = 0, wy = 0;
            if (Window* w = Find(ev.window)) SDL_GetWindowPosition(w->sdl, &wx, &wy);
            ev.ScreenX = ToOurs(wx + x), ev.ScreenY = ToOurs(wy + y);
        }
        mods(mods_);
    };
    const auto button = [](uint8_t b) {
        switch (b) {
            case SDL_BUTTON_LEFT: return 1;
            case SDL_BUTTON_RIGHT: return 2;
            case SDL_BUTTON_MIDDLE: return 3;
            default: return 0;
        }
    };
    if (foreign_) {
        // Embedded, input and the focus belong to the window's owner: only
        // what happens to the window itself counts.
        if (e.type == SDL_SYSWMEVENT) {
            if (sdl::X11IsDestroyed(e.syswm.msg, foreignId_)) foreignGone_ = true;
            return;
        }
        if (e.type != SDL_WINDOWEVENT || (e.window.event != SDL_WINDOWEVENT_SIZE_CHANGED &&
                                          e.window.event != SDL_WINDOWEVENT_EXPOSED))
            return;
    }
    switch (e.type) {
        case SDL_QUIT:
            ev.kind = TBackendEvent::Quit;
            break;
        case SDL_MOUSEMOTION:
            ev.kind = TBackendEvent::MouseMove;
            place(e.motion.windowID, e.motion.x, e.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            ev.Button = button(e.button.button);
            if (ev.Button == 0) return;
            ev.kind = e.type == SDL_MOUSEBUTTONDOWN ? TBackendEvent::MouseDown : TBackendEvent::MouseUp;
            place(e.button.windowID, e.button.x, e.button.y);
            break;
        case SDL_MOUSEWHEEL: {
            int y = e.wheel.y;
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
            if (y == 0) return;
            int mx = 0, my = 0;
            SDL_GetMouseState(&mx, &my);
            ev.kind = TBackendEvent::MouseWheel;
            place(e.wheel.windowID, mx, my, false);
            ev.Delta = y;
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            ev.kind = e.type == SDL_KEYDOWN ? TBackendEvent::KeyDown : TBackendEvent::KeyUp;
            ev.window = IdOf(e.key.windowID);
            ev.Key = sdl::VirtualKey(e.key.keysym.sym, e.key.keysym.scancode);
            mods_ = e.key.keysym.mod;
            mods(mods_);
            break;
        case SDL_TEXTINPUT:
            ev.kind = TBackendEvent::TextInput;
            ev.window = IdOf(e.text.windowID);
            ev.Text = e.text.text;
            mods(mods_);  // typed with Alt: the loop makes WM_SYSCHAR of it
            break;
        case SDL_WINDOWEVENT:
            ev.window = IdOf(e.window.windowID);
            if (ev.window == 0) return;
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    mods_ = static_cast<uint16_t>(SDL_GetModState());
                    ev.kind = TBackendEvent::FocusIn;
                    focused_ = ev.window;
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    ev.kind = TBackendEvent::FocusOut;
                    if (focused_ == ev.window) focused_ = 0;
                    break;
                case SDL_WINDOWEVENT_CLOSE:
                    ev.kind = TBackendEvent::CloseRequest;
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                    ev.kind = TBackendEvent::Exposed;  // the loop repaints and presents it whole
                    break;
                case SDL_WINDOWEVENT_ENTER:
                case SDL_WINDOWEVENT_MOVED:
                    // Where the display cannot be asked, positions count
                    // from the window's corner, wherever the window is now:
                    // the pointer coming in, or the window moving under it,
                    // starts a new reference (see CursorPos).
                    pointer_.NewReference();
                    return;
                case SDL_WINDOWEVENT_SIZE_CHANGED: {
                    ev.kind = TBackendEvent::Resized;
                    // A compositor may tell a window that moved under a still
                    // pointer as a plain motion, without leave or enter.
                    pointer_.NewReference();
                    Window* w = Find(ev.window);
                    if (!w) return;
                    const TViewport before = w->scaler.Viewport();
                    SetPhysicalSize(*w, {e.window.data1, e.window.data2});
                    const TViewport& after = w->scaler.Viewport();
                    ev.X = after.Logical.cx, ev.Y = after.Logical.cy;
                    if (after != before && !(after.Integral() && after.Num == 1)) {
                        // Scaled, a new size moves every pixel on the display,
                        // even where ours stay as they were.
                        w->pending.clear();
                        queue_.push_back(ev);
                        ev.kind = TBackendEvent::Exposed;
                    }
                    break;
                }
                default:
                    return;
            }
            break;
        default:
            return;  // our own wake-up among them: it has done its job
    }
    queue_.push_back(std::move(ev));
}

void TSdlBackend::Pump() {
    if (!Usable()) return;
    SDL_Event e;
    bool got = true;
    while (!displayGone_ && got) {
        if (!sdl::GuardX11([&] { got = SDL_PollEvent(&e) != 0; })) break;
        if (got) Translate(e);
    }
}

bool TSdlBackend::PollEvent(TBackendEvent& out) {
    if (wayland_ && !displayGone_ && waylandWatch_.Gone()) displayGone_ = true;
    Flush();
    ReapChildren();
    if (queue_.empty()) Pump();
    if (((g_signalled && handlersInstalled_) || foreignGone_ || sdl::X11WindowGone()) && !signalQuitSent_) {
        // Asked to end, or the window we draw into went away: ended in order.
        if (foreign_ && sdl::X11WindowGone()) foreignGone_ = true;
        TBackendEvent q;
        q.kind = TBackendEvent::Quit;
        queue_.push_back(q);
        signalQuitSent_ = true;
    }
    if (displayGone_ && !quitSent_) {
        // Whatever was queued before still counts; Quit comes last.
        TBackendEvent q;
        q.kind = TBackendEvent::Quit;
        queue_.push_back(q);
        quitSent_ = true;
    }
    if (queue_.empty()) return false;
    out = std::move(queue_.front());
    queue_.pop_front();
    return true;
}

void TSdlBackend::WaitEvent(std::optional<uint64_t> deadlineUs) {
    Flush();
    if (queue_.empty()) Pump();
    if (!queue_.empty()) return;
    if (!signalQuitSent_ && ((g_signalled && handlersInstalled_) || foreignGone_ || sdl::X11WindowGone()))
        return;  // the next poll ends it
    if (displayGone_) {
        // Nothing will come from the display again: keep the timers' time
        // without spinning, and repeat the Quit to a loop that waits on.
        if (!quitSent_) return;
        if (deadlineUs) {
            const uint64_t now = NowUs();
            std::this_thread::sleep_for(std::chrono::microseconds(*deadlineUs > now ? *deadlineUs - now : 0));
        } else {
            quitSent_ = false;
        }
        return;
    }
    // A thumbnail's frame that waits is a deadline too.
    if (const auto thumb = NextThumbnailUs(); thumb && (!deadlineUs || *thumb < *deadlineUs)) deadlineUs = thumb;
    int timeoutMs = -1;
    if (deadlineUs) {
        const uint64_t now = NowUs();
        if (*deadlineUs <= now) return;
        // Rounded up: waking before the deadline would only wait again.
        timeoutMs = static_cast<int>(std::min<uint64_t>((*deadlineUs - now + 999) / 1000, 1u << 30));
    }
    if (xfd_ < 0 || wakeFd_ < 0) {
        // Not on X11: SDL's own wait, woken by a pushed event, in slices
        // short enough for a signal to be seen in time.
        if (timeoutMs < 0 || timeoutMs > kSignalSliceMs) timeoutMs = kSignalSliceMs;
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, timeoutMs)) {
            Translate(e);
            Pump();
        }
        return;
    }
    // On X11 we wait on the connection ourselves: SDL's wait would wake
    // itself through a second connection, which a vanished server turns into
    // the end of the process.
    pollfd fds[2] = {{xfd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    if (poll(fds, 2, timeoutMs) <= 0) return;  // the deadline, or a signal (the next poll gives Quit)
    if (fds[1].revents & POLLIN) {
        uint64_t n;
        while (read(wakeFd_, &n, sizeof n) == sizeof n) {
        }
    }
    if (fds[0].revents) {
        Pump();
        // Readable but nothing to read: the server closed the connection.
        char c;
        if (!displayGone_ && queue_.empty() &&
            ((fds[0].revents & (POLLHUP | POLLERR)) || recv(xfd_, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0))
            displayGone_ = true;
    }
}

void TSdlBackend::Wake() {
    if (wakeFd_ >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(wakeFd_, &one, sizeof one);
    }
    if (xfd_ < 0 && sdlUp_ && wakeEvent_ != static_cast<uint32_t>(-1)) {
        SDL_Event e{};
        e.type = wakeEvent_;
        SDL_PushEvent(&e);
    }
}

// ------------------------------------------------------------------ cursor

TPoint TSdlBackend::CursorPos() {
    int x = 0, y = 0;
    if (!Usable()) return {x, y};
    // SDL's global position is a cache that moves only with XInput's raw
    // events, which not every server sends (Xvfb with XTEST does not): ask the
    // server itself wherever we can.
    bool asked = foreign_ && sdl::X11PointerPosition(foreign_, x, y);
    for (auto it = windows_.begin(); !asked && it != windows_.end(); ++it)
        asked = sdl::X11PointerPosition(it->second.sdl, x, y);
    if (asked) return {ToOurs(x), ToOurs(y)};
    // Wayland tells where the pointer is only while it is over one of our
    // windows, from that window's corner, and a full-screen window is shown
    // before the pointer is told to be over it: the position of the last
    // pointer event, in the frame that stands in for the screen. SDL's own
    // state would be ahead of the events still queued.
    return pointer_.Last();
}

// Embedded, the cursor is the owner's: SDL would define ours on every window
// it knows, the other program's too.

void TSdlBackend::SetCursorVisible(bool visible) {
    if (Usable() && !foreign_) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void TSdlBackend::SetCursorShape(CursorShape shape) {
    if (!Usable() || foreign_) return;
    const int i = static_cast<int>(shape);
    if (!cursors_[i]) {
        if (shape == CursorShape::Arrow) {
            cursors_[i] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
        } else {
            const sdl::TCursorPicture pic = sdl::CursorPicture(shape == CursorShape::Drag);
            SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(
                const_cast<uint32_t*>(pic.argb.data()), pic.width, pic.height, 32, pic.width * 4,
                SDL_PIXELFORMAT_ARGB8888);
            if (s) {
                cursors_[i] = SDL_CreateColorCursor(s, pic.hotX, pic.hotY);
                SDL_FreeSurface(s);
            }
        }
    }
    if (cursors_[i]) SDL_SetCursor(cursors_[i]);
}

// ------------------------------------------------------------------ desktop

TBackend::BoxShown TSdlBackend::MessageBox(const std::string& text, const std::string& caption, BoxIcon) {
    // A hack draws and nothing else: no window of its own over the host's.
    // Its host keeps what it says on stderr; so does a terminal when the
    // display is gone.
    if (foreign_ || !Usable()) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        return BoxShown::ByDriver;
    }
    return BoxShown::ByApplication;
}

bool TSdlBackend::Spawn(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // We ignore SIGPIPE (see InstallSignalHandlers); the child gets it back.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t usual;
    sigemptyset(&usual);
    sigaddset(&usual, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &usual);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    const int failed = posix_spawnp(&pid, argv[0], nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (failed) return false;
    children_.push_back(pid);  // reaped as the loop polls
    return true;
}

bool TSdlBackend::OpenWithDesktop(const std::string& path) {
    if (path.empty()) return false;
    // One argument, no shell: the path cannot become a command, and being
    // absolute it cannot pass for an option either.
    std::error_code ec;
    std::string abs = std::filesystem::absolute(path, ec).string();
    if (ec) abs = path;
    return Spawn({"xdg-open", abs});
}

void TSdlBackend::StartScreenSaver() {
    // The desktop's own screensaver, else the X server's.
    if (Usable() && !Spawn({"xdg-screensaver", "activate"}))
        for (auto& [id, w] : windows_)
            if (sdl::X11ActivateScreenSaver(w.sdl)) return;
}

void TSdlBackend::ReapChildren() {
    children_.erase(std::remove_if(children_.begin(), children_.end(),
                                   [](pid_t p) { return waitpid(p, nullptr, WNOHANG) != 0; }),
                    children_.end());
}

void TSdlBackend::Beep() {
    if (!Usable()) return;
    // X11's bell through any of our windows; Wayland has no bell: silence.
    for (auto& [id, w] : windows_)
        if (sdl::X11Bell(w.sdl)) return;
}

}  // namespace

int SdlEndSignal() { return g_signalled; }

std::unique_ptr<TBackend> CreateSdlBackend(std::string* whyNot, const TDisplayOptions& options) {
    auto b = std::make_unique<TSdlBackend>(options);
    if (!b->Init(whyNot)) return nullptr;
    return b;
}

}  // namespace zemtor
