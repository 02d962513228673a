// Windows: ours, a pop-up's, or the other program's when embedded; and the
// monitors they go on.
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/backend/Monitors.h"
#include "platform/backend/sdl/SdlDriver.h"
#include "platform/backend/sdl/SdlX11.h"

namespace zemtor::sdl {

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
    std::vector<TX11Monitor> x11;
    bool asked = false;
    if (std::strcmp(SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "", "x11") == 0 &&
        !GuardX11([&] { asked = X11Monitors(x11); }))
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
    for (const SDL_Rect& m : monitors_) ours.push_back(MonitorInOurs(Bounds(m.x, m.y, m.w, m.h), scale_.Scale()));
    return ours;
}

TSdlBackend::TMonitorPlace TSdlBackend::MonitorFor(const TRect& ours) const {
    std::vector<TRect> all;
    for (const SDL_Rect& m : monitors_) all.push_back(MonitorInOurs(Bounds(m.x, m.y, m.w, m.h), scale_.Scale()));
    const SDL_Rect m = monitors_[static_cast<size_t>(MonitorOf(all, ours))];
    const bool sdlDisplay = std::any_of(sdlDisplays_.begin(), sdlDisplays_.end(), [&m](const SDL_Rect& d) {
        return d.x == m.x && d.y == m.y && d.w == m.w && d.h == m.h;
    });
    return {m, sdlDisplay};
}

TSize TSdlBackend::ScreenSize() {
    if (!DisplayAlive()) return {0, 0};
    if (SeveralMonitors()) return MakeViewport({monitors_[0].w, monitors_[0].h}, scale_.Scale()).Logical;
    if (Embedded()) {
        // The other program's window is the whole screen.
        int w = 0, h = 0;
        SDL_GetWindowSize(host_.sdl, &w, &h);
        return MakeViewport({w, h}, scale_.Scale(), options_.FitRows).Logical;
    }
    SDL_Rect r{};
    if (SDL_GetDisplayBounds(0, &r) != 0) return {0, 0};
    return MakeViewport({r.w, r.h}, scale_.Scale()).Logical;
}

// ------------------------------------------------------------------ windows

TWindowId TSdlBackend::CreateWindow(const TWindowParams& p) {
    if (!DisplayAlive()) {
        // A window on no display: like every call after the loss, nothing,
        // and the loop ends with the Quit it is given.
        return windows_.Add().first;
    }
    // The first window of ours is the other program's.
    if (Embedded() && !p.Popup && !host_.user) return AdoptHostWindow();
    uint32_t flags = SDL_WINDOW_HIDDEN;
    int x = ToDisplay(p.Bounds.Left), y = ToDisplay(p.Bounds.Top);
    int w = ToDisplay(std::max(1, p.Bounds.Width())), h = ToDisplay(std::max(1, p.Bounds.Height()));
    if (p.Borderless) flags |= SDL_WINDOW_BORDERLESS;
    if (p.Resizable) flags |= SDL_WINDOW_RESIZABLE;
    // A menu: over everything, outside the window manager's care, no focus.
    if (p.Popup)
        flags |= SDL_WINDOW_POPUP_MENU | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR;
    if (p.Fullscreen && SeveralMonitors()) {
        // The monitor it is on, without a frame: full screen where SDL knows
        // that monitor, else a window of the monitor's size in its place.
        const TMonitorPlace m = MonitorFor(p.Bounds);
        x = m.rect.x, y = m.rect.y, w = m.rect.w, h = m.rect.h;
        flags |= SDL_WINDOW_BORDERLESS | (m.sdlDisplay ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    } else if (p.Fullscreen) {
        // The primary screen from its top-left corner, without a frame.
        SDL_Rect r{};
        SDL_GetDisplayBounds(0, &r);
        x = r.x, y = r.y, w = r.w, h = r.h;
        flags |= SDL_WINDOW_BORDERLESS | SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    SDL_Window* sw = nullptr;
    if (!GuardX11([&] { sw = SDL_CreateWindow(p.Caption.c_str(), x, y, w, h, flags); })) return CreateWindow(p);
    if (!sw) {
        // The compositor gone before the first window was up (the watch
        // starts with that window): as any loss, not a failed window.
        if (wayland_ && !watching_ && !WaylandDisplayAnswers(displayName_)) {
            displayGone_ = true;
            return CreateWindow(p);
        }
        return 0;
    }
    if (!p.Popup) {
        // SDL tells a window manager only whether there is a frame, if that:
        // the form says what the frame offers.
        TX11Frame frame;
        frame.decorated = !(flags & SDL_WINDOW_BORDERLESS);
        frame.resizable = p.Resizable;
        frame.menu = p.SystemMenu;
        frame.minimize = p.MinimizeBox;
        frame.maximize = p.MaximizeBox;
        if (!GuardX11([&] { X11SetFrame(sw, frame); })) return CreateWindow(p);
    }
    WatchDisplay(sw);
    const auto [id, made] = windows_.Add();
    made.sdl = sw;
    made.kind = p.Popup ? WindowKind::Popup : WindowKind::Own;
    made.bounds = p.Bounds;
    made.xId = X11TakeErrorsOf(sw);
    // A window manager keeps a dialog above the window it belongs to.
    if (Window* owner = windows_.Find(p.Owner); owner && Allows(owner->kind, WindowDeed::OwnDialogs))
        SDL_SetWindowModalFor(sw, owner->sdl);
    SetPhysicalSize(made, {w, h});
    windows_.Bind(id, SDL_GetWindowID(sw));
    return id;
}

TWindowId TSdlBackend::AdoptHostWindow() {
    // It has its size already, which the form learns as from a window manager.
    const auto [id, hw] = windows_.Add();
    hw.sdl = host_.sdl;
    hw.kind = WindowKind::Host;
    int pw = 0, ph = 0;
    SDL_GetWindowSize(host_.sdl, &pw, &ph);
    SetPhysicalSize(hw, {pw, ph});
    windows_.Bind(id, SDL_GetWindowID(host_.sdl));
    host_.user = id;
    queue_.Push(kit::ResizedEvent(id, hw.scaler.Viewport().Logical));
    return id;
}

void TSdlBackend::DestroyWindow(TWindowId id) {
    Window* w = windows_.Find(id);
    if (!w) return;
    if (w->kind == WindowKind::Host) host_.user = 0;  // the window itself stays, until we end
    DropHold(id);
    EndServerScale(*w);
    // Not with the display gone: see the destructor. One destroyed under us
    // is SDL's to free all the same; SDL saw it unmapped, so it does not
    // wait to see it hidden.
    if (DisplayAlive() && Allows(w->kind, WindowDeed::Destroy)) {
        SDL_DestroyWindow(w->sdl);
        X11ForgetWindow(w->xId);
    }
    windows_.Remove(id);
    if (focused_ == id) focused_ = 0;
    // Events already queued for it name a window that no longer exists; the
    // loop drops those, as it drops messages for destroyed windows.
}

void TSdlBackend::ShowWindow(TWindowId id, bool visible) {
    Window* w = windows_.Find(id);
    if (!w || !May(*w, WindowDeed::Arrange)) return;
    // SDL waits to see the window mapped or unmapped: one destroyed under
    // us meanwhile would keep it waiting for ever. What the server says
    // about it so far comes in first.
    if (w->xId) {
        if (!GuardX11([&] { X11Sync(w->sdl); })) return;
        NoteDestroyed(nullptr);
        if (w->gone) return;
    }
    // SDL waits for the server to confirm a show or a hide; a server that
    // goes away meanwhile would keep it waiting on a dead connection for
    // ever, as when the display ends while we close.
    if (!visible) {
        DropHold(id);
        w->shown = false;
        GuardX11([&] { SDL_HideWindow(w->sdl); });
        return;
    }
    w->shown = true;
    if (!Allows(w->kind, WindowDeed::GiveFocus)) {
        // Without a window manager SDL gives every window it shows the
        // keyboard; a menu must leave it where it was, without the focus
        // going back and forth on the way.
        const TWindowId had = focused_;
        if (!GuardX11([&] { SDL_ShowWindow(w->sdl); })) return;
        if (Window* prev = windows_.Find(had)) {
            SDL_SetWindowInputFocus(prev->sdl);
            X11Sync(prev->sdl);
            const size_t queued = queue_.Size();
            Pump();
            queue_.DropFrom(queued, [](const TBackendEvent& e) {
                return e.kind == TBackendEvent::FocusIn || e.kind == TBackendEvent::FocusOut;
            });
            focused_ = had;
        }
        return;
    }
    // SDL gives the window the focus as it maps it.
    NoteFocusBefore(*w);
    if (!GuardX11([&] { SDL_ShowWindow(w->sdl); })) return;
    // A shown window is the active one, as on the original platform; without
    // a window manager nobody else would give it the keyboard.
    GuardX11([&] {
        SDL_RaiseWindow(w->sdl);
        SDL_SetWindowInputFocus(w->sdl);
    });
    GiveHold(*w, id);
}

void TSdlBackend::SetWindowBounds(TWindowId id, const TRect& b) {
    Window* w = windows_.Find(id);
    if (!w || !May(*w, WindowDeed::Arrange)) return;
    w->bounds = b;
    GuardX11([&] {
        SDL_SetWindowPosition(w->sdl, ToDisplay(b.Left), ToDisplay(b.Top));
        SDL_SetWindowSize(w->sdl, ToDisplay(std::max(1, b.Width())), ToDisplay(std::max(1, b.Height())));
    });
}

void TSdlBackend::SetCaption(TWindowId id, const std::string& caption) {
    if (Window* w = windows_.Find(id); w && May(*w, WindowDeed::Arrange)) SDL_SetWindowTitle(w->sdl, caption.c_str());
}

void TSdlBackend::SetFullscreen(TWindowId id, bool on) {
    Window* w = windows_.Find(id);
    if (!w || !May(*w, WindowDeed::Arrange)) return;
    // The desktop's size, not a mode change: the scene is laid out for the
    // screen as it is. The new size comes back as a Resized event.
    w->pending.clear();
    const TMonitorPlace place = on && SeveralMonitors() ? MonitorFor(w->bounds) : TMonitorPlace{{}, true};
    const std::optional<TPoint> pointer = PointerBeforeChange(*w);
    if (place.sdlDisplay) {
        // SDL takes the display the window is on, where its bounds put it.
        GuardX11([&] { SDL_SetWindowFullscreen(w->sdl, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0); });
    } else {
        // A monitor SDL does not know (its display holds several): SDL's full
        // screen would span all of them, so the window takes the monitor's
        // place and size itself, borderless as it is.
        GuardX11([&] {
            SDL_SetWindowFullscreen(w->sdl, 0);
            SDL_SetWindowPosition(w->sdl, place.rect.x, place.rect.y);
            SDL_SetWindowSize(w->sdl, place.rect.w, place.rect.h);
        });
    }
    PointerAfterChange(*w, pointer);
}

void TSdlBackend::MinimizeWindow(TWindowId id) {
    if (Window* w = windows_.Find(id); w && May(*w, WindowDeed::Arrange)) SDL_MinimizeWindow(w->sdl);
}

void TSdlBackend::FocusWindow(TWindowId id) {
    Window* w = windows_.Find(id);
    if (!w || !May(*w, WindowDeed::GiveFocus)) return;
    // Without a window manager nobody else gives the keyboard back.
    GuardX11([&] {
        SDL_RaiseWindow(w->sdl);
        SDL_SetWindowInputFocus(w->sdl);
    });
    if (w->shown) GiveHold(*w, id);
}

}  // namespace zemtor::sdl
