// The SDL driver set up and ended; see SdlDriver.h for where the rest lives.
#include "platform/backend/sdl/SdlBackend.h"

#include <SDL.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/backend/sdl/SdlDriver.h"
#include "platform/backend/sdl/SdlX11.h"

namespace zemtor {
namespace sdl {
namespace {

// The SDL video drivers to try, in order, as SDL_HINT_VIDEODRIVER takes them:
// X11 where DISPLAY names a display, Wayland where WAYLAND_DISPLAY does (or
// only those of them that SDL_VIDEODRIVER asks for), and why none would do.
struct TVideoDrivers {
    std::string list;
    std::string whyNot;
    std::string xName, waylandName;
};

TVideoDrivers ChooseVideoDrivers(VideoDrivers allowed) {
    const bool x11Only = allowed == VideoDrivers::X11Only;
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

// SDL's Wayland driver dereferences a seat that a compositor without one
// never gave it (see SdlWayland.h): such a compositor is left out before SDL
// starts. False when nothing is left to try; whyNot then says why.
bool TakeOutWaylandWithoutSeat(TVideoDrivers& d) {
    const size_t at = d.list.find("wayland");
    if (at == std::string::npos || FindWaylandSeat(d.waylandName) != WaylandSeat::Missing) return true;
    // "wayland" stands last in the list, after a comma when X11 is tried first.
    d.list.erase(at == 0 ? 0 : at - 1);
    if (!d.list.empty()) return true;
    d.whyNot = "the Wayland display " + d.waylandName +
               " offers no input seat, without which SDL's Wayland driver cannot start";
    return false;
}

}  // namespace

bool TSdlBackend::Init(std::string* whyNot) {
    if (options_.Scale != kAutoScale) options_.Scale = std::clamp(options_.Scale, kMinScale, kMaxScale);
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // The program's signals are its own: SDL's handlers would only post a
    // quit that its own wait sees, and leave SIGHUP ending the process.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    IgnoreSigpipe();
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
    TVideoDrivers drivers = ChooseVideoDrivers(options_.Embed ? VideoDrivers::X11Only : VideoDrivers::Any);
    if (drivers.list.empty()) {
        if (whyNot) *whyNot = drivers.whyNot;
        return false;
    }
    if (!TakeOutWaylandWithoutSeat(drivers)) {
        if (whyNot) *whyNot = drivers.whyNot;
        return false;
    }
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.list.c_str(), SDL_HINT_OVERRIDE);
    if (options_.Embed) {
        int w = 0, h = 0;
        if (!X11LookUpWindow(options_.EmbedWindow, w, h, whyNot)) return false;
        host_.xId = options_.EmbedWindow;
        // The host's window is the screen (xscreensaver gives each monitor
        // its own); chosen once, as the scene is laid out once.
        options_.Scale = ResolveScale(options_.Scale, h);
    }
    // A server that goes away while SDL is still setting up: SDL is left as
    // it is, half set up (see the destructor).
    displayName_ = drivers.xName;  // only an X server can go away in the middle of a call
    X11HandleDisplayLoss([](void* self) { static_cast<TSdlBackend*>(self)->DisplayGone(); }, this);
    bool up = false;
    if (!GuardX11([&] { up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0; })) {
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
    scale_.SetScale(options_.Scale);
    // On X11 the window-surface path: no GL rasteriser, only the changed
    // rectangles go to the server. SDL 2.26 has no such path on Wayland: a
    // window surface without acceleration is never shown there, so SDL
    // keeps its own choice. Read when a window's surface is made, so in
    // time here.
    if (std::strcmp(SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "", "x11") == 0)
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_EnableScreenSaver();
    wakeEvent_ = SDL_RegisterEvents(1);
    if (options_.Embed) return InitEmbedding(whyNot);
    // X11 tells a window's destruction only to those who watch for it.
    if (!wayland_) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    SDL_StartTextInput();
    // Our windows show the arrow from the start: SDL's own default defines
    // no cursor, which leaves a bare X server's cross on them. SDL gives
    // every window it makes the cursor set here.
    SetCursorShape(CursorShape::Arrow);
    return true;
}

bool TSdlBackend::InitEmbedding(std::string* whyNot) {
    char id[32];
    std::snprintf(id, sizeof id, "0x%llx", static_cast<unsigned long long>(host_.xId));
    // Errors about that window mean it went away, not that we must die.
    X11CatchErrorsOf(host_.xId);
    // SDL would mark the window as a drop target (a property on it); it is
    // not ours to mark.
    for (uint32_t t : {SDL_DROPFILE, SDL_DROPTEXT, SDL_DROPBEGIN, SDL_DROPCOMPLETE}) SDL_EventState(t, SDL_DISABLE);
    // The raw X events, for the window's destruction, which SDL does not tell.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    host_.sdl = SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<uintptr_t>(host_.xId)));
    if (!host_.sdl || X11WindowGone()) {
        if (whyNot)
            *whyNot = std::string("cannot draw into window ") + id + ": " +
                      (host_.sdl ? "it went away" : SDL_GetError());
        return false;
    }
    // SDL 2.26 asks a window it did not make for no events at all: its size and its
    // end would pass unseen.
    if (!X11WatchHostWindow(host_.sdl)) {
        if (whyNot) *whyNot = std::string("cannot watch window ") + id;
        return false;
    }
    WatchDisplay(host_.sdl);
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
    for (auto& [id, w] : windows_) EndServerScale(w);
    if (sdlUp_ && DisplayAlive()) {
        ReleaseHold();
        for (SDL_Cursor*& c : cursors_)
            if (c) SDL_FreeCursor(c), c = nullptr;
        // SDL shows the cursor by defining it on every window it knows: the
        // other program's window keeps the cursor its owner gave it.
        if (!Embedded()) SDL_ShowCursor(SDL_ENABLE);
        // The host's window stays as it is: SDL neither hides nor destroys
        // one it did not make.
        for (auto& [id, w] : windows_)
            if (Allows(w.kind, WindowDeed::Destroy)) SDL_DestroyWindow(w.sdl);
        if (Embedded()) SDL_DestroyWindow(host_.sdl);
        // What failed about windows destroyed under us is answered now,
        // while the errors still come to us.
        GuardX11([] { X11SettleWindowErrors(); });
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // The last user of SDL also ends what video started beside it (its
        // D-Bus connection for input methods).
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    }
    if (!DisplayAlive()) x11Hold_.Forget();
    X11EndWindowErrors();
    X11HandleDisplayLoss(nullptr, nullptr);
    RestoreSigpipe();
    if (wakeFd_ >= 0) close(wakeFd_);
    // Helpers that have ended are collected; one that runs on (the browser
    // xdg-open waits for) is left running, not waited for: the program ends
    // with its window, and the system collects the helper after us.
    for (const TChild& c : children_) {
        waitpid(c.pid, nullptr, WNOHANG);
        if (c.pidfd >= 0) close(c.pidfd);
    }
}

}  // namespace sdl

std::unique_ptr<TBackend> CreateSdlBackend(std::string* whyNot, const TDisplayOptions& options) {
    auto b = std::make_unique<sdl::TSdlBackend>(options);
    if (!b->Init(whyNot)) return nullptr;
    return b;
}

namespace {

// Whether the environment variable is set to something: an empty one names
// no display.
bool EnvironmentHas(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

bool SdlCanServe(const TBackendRequest& request, std::string* whyNot) {
    if (request.Display.Embed && !EnvironmentHas("DISPLAY")) {
        if (whyNot)
            *whyNot = EnvironmentHas("WAYLAND_DISPLAY")
                          ? "drawing into another program's window needs an X session (DISPLAY is not set; "
                            "xscreensaver does not run on Wayland)"
                          : "no X display to draw on (DISPLAY is not set)";
        return false;
    }
    if (!EnvironmentHas("DISPLAY") && !EnvironmentHas("WAYLAND_DISPLAY")) {
        if (whyNot) *whyNot = "no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        return false;
    }
    return true;
}

}  // namespace

extern const TDriverEntry kSdlDriver{"sdl", TDriver::Display, SdlCanServe,
                                     [](const TBackendRequest& request, std::string* whyNot) {
                                         return CreateSdlBackend(whyNot, request.Display);
                                     }};

}  // namespace zemtor
