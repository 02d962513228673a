// A screensaver's windows hold the keyboard and the pointer: while one is
// shown, a program that sets the focus to a window of its own (a chat, a
// notification) gets no key and no click, and every key reaches the scene.
// On X11 that is an active grab (see TX11Hold); when the last window goes,
// the focus goes back to where it was, where no window manager would give
// it to anyone.
#include <SDL.h>

#include <cerrno>
#include <cstdio>

#include "platform/backend/sdl/SdlDriver.h"
#include "platform/backend/sdl/SdlX11.h"

namespace zemtor::sdl {

void TSdlBackend::NoteFocusBefore(Window& w) {
    if (!Holds() || focusBefore_ || !DisplayAlive()) return;
    GuardX11([&] {
        if (!x11Hold_.Open(w.sdl)) return;
        TX11Focus f;
        x11Hold_.ReadFocus(f);
        focusBefore_ = f;
    });
}

void TSdlBackend::GiveHold(Window& w, TWindowId id) {
    if (!Holds() || !DisplayAlive()) return;
    // SDL learns of the focus it has just given the window, so that the
    // keys it reads are that window's.
    X11Sync(w.sdl);
    Pump();
    if (!GuardX11([&] { x11Hold_.Open(w.sdl); }) || !x11Hold_.IsOpen()) return;  // not on X11
    // Taken again for this window, they move here; what another program
    // holds is tried again for a while, once a run.
    hold_.window = id;
    hold_.keyboard = hold_.pointer = false;
    if (hold_.triesUntilUs == 0 && !hold_.toldWithout) hold_.triesUntilUs = NowUs() + kHoldRetryForUs;
    hold_.nextTryUs = 0;
    KeepHold();
    if (focused_ != id) {
        TBackendEvent ev;
        ev.kind = TBackendEvent::FocusIn;
        ev.window = id;
        mods_ = static_cast<uint16_t>(SDL_GetModState());
        queue_.Push(ev);
        focused_ = id;
    }
}

void TSdlBackend::DropHold(TWindowId leaving) {
    if (hold_.window == 0 || hold_.window != leaving || !DisplayAlive()) return;
    for (auto& [id, w] : windows_) {
        if (id == leaving || !w.shown || !May(w, WindowDeed::GiveFocus)) continue;
        // A box closed over the scene: the scene has them again.
        SDL_Window* const sdl = w.sdl;  // clang 14 cannot capture a structured binding
        GuardX11([&] { SDL_SetWindowInputFocus(sdl); });
        GiveHold(w, id);
        return;
    }
    ReleaseHold();
}

void TSdlBackend::ReleaseHold() {
    const bool held = hold_.window != 0;
    hold_ = {};
    if (!DisplayAlive()) return;
    GuardX11([&] {
        if (held) x11Hold_.Ungrab();
        // Without a window manager the focus would stay on our window and
        // go to None with it: no program would get a key any more.
        if (focusBefore_) x11Hold_.RestoreFocus(*focusBefore_);
    });
    focusBefore_.reset();
}

void TSdlBackend::KeepHold() {
    if (hold_.window == 0 || (hold_.keyboard && hold_.pointer) || !DisplayAlive()) return;
    const uint64_t now = NowUs();
    if (now < hold_.nextTryUs) return;
    Window* w = windows_.Find(hold_.window);
    if (!w) return;
    TX11Grabs got;
    if (!GuardX11([&] { got = x11Hold_.Grab(w->sdl, !hold_.keyboard, !hold_.pointer); })) return;
    if (!hold_.keyboard) hold_.keyboard = got.keyboard == TX11Grab::Held;
    if (!hold_.pointer) hold_.pointer = got.pointer == TX11Grab::Held;
    if (hold_.keyboard && hold_.pointer) {
        hold_.triesUntilUs = 0;
        return;
    }
    if (hold_.triesUntilUs != 0 && now < hold_.triesUntilUs) {
        hold_.nextTryUs = now + kHoldRetryEveryUs;
        return;
    }
    // Given up: the scene runs all the same, as it did before it held them.
    const bool noKeyboard = !hold_.keyboard, noPointer = !hold_.pointer;
    hold_.triesUntilUs = 0;
    hold_.keyboard = hold_.pointer = true;
    if (hold_.toldWithout) return;
    hold_.toldWithout = true;
    std::fprintf(stderr, "%s: %s held by another program: the screensaver runs without holding %s\n",
                 program_invocation_short_name,
                 noKeyboard && noPointer ? "the keyboard and the pointer are"
                 : noKeyboard            ? "the keyboard is"
                                         : "the pointer is",
                 noKeyboard && noPointer ? "them" : "it");
}

void TSdlBackend::PassHeldOn(PumpWhen when) {
    if (!x11Hold_.IsOpen() || !DisplayAlive()) return;
    holders_.clear();
    if (Window* w = windows_.Find(hold_.window)) holders_.push_back(w->sdl);
    for (auto& [id, w] : windows_)
        if (id != hold_.window && w.shown && May(w, WindowDeed::GiveFocus)) holders_.push_back(w.sdl);
    GuardX11([&] { x11Hold_.PassOn(holders_.data(), holders_.size(), when != PumpWhen::Queued); });
}

std::optional<TPoint> TSdlBackend::PointerBeforeChange(Window& w) {
    if (hold_.window == 0 || !DisplayAlive()) return std::nullopt;
    int x = 0, y = 0;
    bool asked = false;
    if (!GuardX11([&] { asked = X11PointerPosition(w.sdl, x, y); }) || !asked) return std::nullopt;
    return TPoint{x, y};
}

void TSdlBackend::PointerAfterChange(Window& w, const std::optional<TPoint>& before) {
    if (!before || !DisplayAlive()) return;
    GuardX11([&] {
        int x = 0, y = 0;
        X11Sync(w.sdl);
        if (X11PointerPosition(w.sdl, x, y) && (x != before->x || y != before->y))
            X11PutPointer(w.sdl, before->x, before->y);
    });
}

std::optional<uint64_t> TSdlBackend::NextHoldTryUs() const {
    if (hold_.window == 0 || (hold_.keyboard && hold_.pointer)) return std::nullopt;
    return hold_.nextTryUs;
}

}  // namespace zemtor::sdl
