/*
 * Builds the events a driver queues and measures its waits. Each builder starts from a default
 * event and sets only the fields its kind carries. Deadlines are absolute NowUs readings, so both
 * waiting methods read that same clock before working out what is left.
 */
#include "platform/backend/kit/DriverKit.h"

#include <thread>

namespace zemtor::kit {
namespace {

void Apply(TBackendEvent& ev, TModifiers mods) { ev.Shift = mods.Shift, ev.Ctrl = mods.Ctrl, ev.Alt = mods.Alt; }

}  // namespace

TBackendEvent PointerEvent(TBackendEvent::Kind kind, TWindowId window, TPoint client, TPoint screen, TModifiers mods,
                           int button, int delta) {
    TBackendEvent ev;
    ev.kind = kind;
    ev.window = window;
    ev.X = client.x, ev.Y = client.y;
    ev.ScreenX = screen.x, ev.ScreenY = screen.y;
    ev.Button = button;
    ev.Delta = delta;
    Apply(ev, mods);
    return ev;
}

TBackendEvent KeyEvent(TBackendEvent::Kind kind, TWindowId window, int virtualKey, TModifiers mods) {
    TBackendEvent ev;
    ev.kind = kind;
    ev.window = window;
    ev.Key = virtualKey;
    Apply(ev, mods);
    return ev;
}

TBackendEvent TextEvent(TWindowId window, std::string utf8, TModifiers mods) {
    TBackendEvent ev;
    ev.kind = TBackendEvent::TextInput;
    ev.window = window;
    ev.Text = std::move(utf8);
    Apply(ev, mods);
    return ev;
}

TBackendEvent WindowEvent(TBackendEvent::Kind kind, TWindowId window) {
    TBackendEvent ev;
    ev.kind = kind;
    ev.window = window;
    return ev;
}

TBackendEvent ResizedEvent(TWindowId window, TSize ours) {
    TBackendEvent ev;
    ev.kind = TBackendEvent::Resized;
    ev.window = window;
    // The new size travels in X and Y, width first.
    ev.X = ours.cx, ev.Y = ours.cy;
    return ev;
}

uint64_t TDriverBase::NowUs() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_).count());
}

void TDriverBase::WaitAfterDisplayGone(std::optional<uint64_t> deadlineUs) {
    // With no Quit sent yet, control goes straight back to the caller.
    if (!queue_.QuitSent()) return;
    if (deadlineUs) {
        const uint64_t now = NowUs();
        // A deadline already passed sleeps 0; the unsigned subtraction would wrap to a huge wait.
        std::this_thread::sleep_for(std::chrono::microseconds(*deadlineUs > now ? *deadlineUs - now : 0));
    } else {
        // Queues nothing itself: it lets the next QuitOnce push another Quit.
        queue_.RearmQuit();
    }
}

int TDriverBase::TimeoutMsUntil(std::optional<uint64_t> deadlineUs) {
    if (!deadlineUs) return -1;
    const uint64_t now = NowUs();
    if (*deadlineUs <= now) return 0;
    // 1500 us left gives 2499 / 1000 = 2 ms; the cap keeps the cast within int.
    return static_cast<int>(std::min<uint64_t>((*deadlineUs - now + 999) / 1000, 1u << 30));
}

}  // namespace zemtor::kit
