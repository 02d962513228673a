#pragma once
// What the display drivers share, theirs alone (nothing above the drivers
// includes it): the table of their windows, the queue of the events they
// made ours, those events made, and our pixels on the display's. A driver
// derives from TDriverBase and keeps a TWindowTable of its own windows.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "platform/backend/Backend.h"
#include "platform/backend/Viewport.h"

namespace zemtor::kit {

// Every pixel of ours is Scale by Scale pixels of the display.
class TDisplayScale {
public:
    int Scale() const { return n_; }
    void SetScale(int n) { n_ = n; }
    // Our position of a display position (towards minus infinity, so that a
    // pixel of ours holds all its display pixels), and back.
    int ToOurs(int display) const { return display >= 0 ? display / n_ : -((-display + n_ - 1) / n_); }
    TPoint ToOurs(TPoint display) const { return {ToOurs(display.x), ToOurs(display.y)}; }
    int ToDisplay(int ours) const { return ours * n_; }
    // A window of so many display pixels, as ours (see MakeViewport).
    TViewport ViewportOf(TSize display, int fitRows = 0) const { return MakeViewport(display, n_, fitRows); }

private:
    int n_ = 1;
};

// Our windows by our id, and by the system's name for them (TNative).
template <class TWindow, class TNative>
class TWindowTable {
public:
    // A new window under an id never 0 and never given before.
    std::pair<TWindowId, TWindow&> Add() {
        const TWindowId id = next_++;
        return {id, windows_[id]};
    }
    // The system's window for ours, once there is one.
    void Bind(TWindowId id, TNative native) { byNative_[native] = id; }
    // The system's window is no longer heard as ours (it is going).
    void Unbind(TNative native) { byNative_.erase(native); }
    TWindow* Find(TWindowId id) {
        auto it = windows_.find(id);
        return it == windows_.end() ? nullptr : &it->second;
    }
    const TWindow* Find(TWindowId id) const {
        auto it = windows_.find(id);
        return it == windows_.end() ? nullptr : &it->second;
    }
    // 0 for a window that is none of ours.
    TWindowId IdOf(TNative native) const {
        auto it = byNative_.find(native);
        return it == byNative_.end() ? 0 : it->second;
    }
    // Forgets the window and the system's window bound to it.
    void Remove(TWindowId id) {
        windows_.erase(id);
        std::erase_if(byNative_, [id](const auto& n) { return n.second == id; });
    }
    void Clear() {
        windows_.clear();
        byNative_.clear();
    }
    bool Empty() const { return windows_.empty(); }
    auto begin() { return windows_.begin(); }
    auto end() { return windows_.end(); }
    auto begin() const { return windows_.begin(); }
    auto end() const { return windows_.end(); }

private:
    TWindowId next_ = 1;
    std::map<TWindowId, TWindow> windows_;
    std::map<TNative, TWindowId> byNative_;
};

// The keys held with an event.
struct TModifiers {
    bool Shift = false, Ctrl = false, Alt = false;
};

// Our events, made of what the system told; positions already ours.
TBackendEvent PointerEvent(TBackendEvent::Kind kind, TWindowId window, TPoint client, TPoint screen, TModifiers mods,
                           int button = 0, int delta = 0);
TBackendEvent KeyEvent(TBackendEvent::Kind kind, TWindowId window, int virtualKey, TModifiers mods);
TBackendEvent TextEvent(TWindowId window, std::string utf8, TModifiers mods);
// What happens to a window itself: focus, close asked, exposed, the
// system's screensaver due.
TBackendEvent WindowEvent(TBackendEvent::Kind kind, TWindowId window);
TBackendEvent ResizedEvent(TWindowId window, TSize ours);

// The events a driver made ours, handed out in their order; the end of the
// loop (Quit) once, after whatever came before it.
class TEventQueue {
public:
    void Push(TBackendEvent e) { events_.push_back(std::move(e)); }
    bool Take(TBackendEvent& out) {
        if (events_.empty()) return false;
        out = std::move(events_.front());
        events_.pop_front();
        return true;
    }
    bool Empty() const { return events_.empty(); }
    size_t Size() const { return events_.size(); }
    // Whether any queued event is one that is says it is.
    template <class P>
    bool Any(P is) const {
        return std::any_of(events_.begin(), events_.end(), is);
    }
    // Drops the events from the index from on that drop says are void.
    template <class P>
    void DropFrom(size_t from, P drop) {
        events_.erase(std::remove_if(events_.begin() + static_cast<ptrdiff_t>(from), events_.end(), drop),
                      events_.end());
    }
    // Quit, unless it was given already; false then.
    bool QuitOnce() {
        if (quitSent_) return false;
        quitSent_ = true;
        TBackendEvent q;
        q.kind = TBackendEvent::Quit;
        Push(q);
        return true;
    }
    bool QuitSent() const { return quitSent_; }
    // Quit once more: a loop that waits on after the first.
    void RearmQuit() { quitSent_ = false; }

private:
    std::deque<TBackendEvent> events_;
    bool quitSent_ = false;
};

// The base of a display driver: its events, its scale and its clock.
class TDriverBase : public TBackend {
public:
    // Microseconds on the monotonic clock since the driver was made.
    uint64_t NowUs() override;

protected:
    TEventQueue queue_;
    TDisplayScale scale_;

    // A wait once the display has gone and nothing will come from it again,
    // with no event queued: keeps the timers' time without spinning, and
    // gives the Quit once more to a loop that waits on after the first.
    void WaitAfterDisplayGone(std::optional<uint64_t> deadlineUs);
    // A poll's timeout until the deadline: -1 without one, 0 once it has
    // passed, else rounded up (waking before it would only wait again).
    int TimeoutMsUntil(std::optional<uint64_t> deadlineUs);

    int ToOurs(int display) const { return scale_.ToOurs(display); }
    int ToDisplay(int ours) const { return scale_.ToDisplay(ours); }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace zemtor::kit
