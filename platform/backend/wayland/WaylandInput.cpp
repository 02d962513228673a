// The seat's events made ours, the wait on the compositor's connection and
// the wake-up.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "platform/backend/wayland/WaylandDriver.h"

namespace zemtor::wayland {
namespace {

TWaylandBackend* Self(void* data) { return static_cast<TWaylandBackend*>(data); }

const wl_pointer_listener kPointer = [] {
    wl_pointer_listener l{};
    l.enter = [](void* d, wl_pointer*, uint32_t serial, wl_surface* s, wl_fixed_t x, wl_fixed_t y) {
        Self(d)->PointerEntered(serial, s, x, y);
    };
    l.leave = [](void* d, wl_pointer*, uint32_t, wl_surface* s) { Self(d)->PointerLeft(s); };
    l.motion = [](void* d, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) { Self(d)->PointerMoved(x, y); };
    l.button = [](void* d, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state) {
        Self(d)->PointerButton(button, state);
    };
    l.axis = [](void* d, wl_pointer*, uint32_t, uint32_t axis, wl_fixed_t value) { Self(d)->PointerAxis(axis, value); };
    // Version 5's grouping of events adds nothing we use.
    l.frame = [](void*, wl_pointer*) {};
    l.axis_source = [](void*, wl_pointer*, uint32_t) {};
    l.axis_stop = [](void*, wl_pointer*, uint32_t, uint32_t) {};
    l.axis_discrete = [](void*, wl_pointer*, uint32_t, int32_t) {};
    return l;
}();

const wl_keyboard_listener kKeyboard = [] {
    wl_keyboard_listener l{};
    // The keymap is not read: keys are known by their evdev codes, so no
    // keymap a compositor or a virtual keyboard sends can upset us.
    l.keymap = [](void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t) { close(fd); };
    l.enter = [](void* d, wl_keyboard*, uint32_t, wl_surface* s, wl_array* keys) { Self(d)->KeyboardEntered(s, keys); };
    l.leave = [](void* d, wl_keyboard*, uint32_t, wl_surface* s) { Self(d)->KeyboardLeft(s); };
    l.key = [](void* d, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) { Self(d)->Key(key, state); };
    l.modifiers = [](void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {};
    l.repeat_info = [](void*, wl_keyboard*, int32_t, int32_t) {};
    return l;
}();

}  // namespace

// ------------------------------------------------------------------ the seat

void TWaylandBackend::SeatCapabilities(uint32_t caps) {
    const bool pointer = caps & WL_SEAT_CAPABILITY_POINTER, keyboard = caps & WL_SEAT_CAPABILITY_KEYBOARD;
    if (pointer && !wlPointer_) {
        wlPointer_ = wl_seat_get_pointer(seat_);
        wl_pointer_add_listener(wlPointer_, &kPointer, this);
    } else if (!pointer && wlPointer_) {
        wl_pointer_destroy(wlPointer_);
        wlPointer_ = nullptr;
        pointerSurface_ = nullptr;
    }
    if (keyboard && !keyboard_) {
        keyboard_ = wl_seat_get_keyboard(seat_);
        wl_keyboard_add_listener(keyboard_, &kKeyboard, this);
    } else if (!keyboard && keyboard_) {
        wl_keyboard_destroy(keyboard_);
        keyboard_ = nullptr;
        keyboardSurface_ = nullptr;
        shift_ = ctrl_ = alt_ = 0;
    }
}

TWaylandBackend::Window* TWaylandBackend::WindowOf(wl_surface* surface) {
    return surface ? windows_.Find(windows_.IdOf(surface)) : nullptr;
}

TPoint TWaylandBackend::InBuffer(const Window& w, wl_fixed_t x, wl_fixed_t y) const {
    // Surface coordinates are the output's logical pixels, fractions of them
    // too: the buffer pixel under the pointer, then ours.
    const TSize buffer = w.pair.Size();
    const double sx = w.surfaceSize.cx > 0 ? static_cast<double>(buffer.cx) / w.surfaceSize.cx : w.bufferScale;
    const double sy = w.surfaceSize.cy > 0 ? static_cast<double>(buffer.cy) / w.surfaceSize.cy : w.bufferScale;
    return scale_.ToOurs(TPoint{static_cast<int>(std::floor(wl_fixed_to_double(x) * sx)),
                                static_cast<int>(std::floor(wl_fixed_to_double(y) * sy))});
}

void TWaylandBackend::HideCursorNow() {
    // No surface for the cursor: none is drawn over ours.
    if (wlPointer_ && pointerSurface_ && cursorHidden_)
        wl_pointer_set_cursor(wlPointer_, pointerSerial_, nullptr, 0, 0);
}

void TWaylandBackend::SetCursorVisible(bool visible) {
    cursorHidden_ = !visible;
    // Shown again, the compositor's own cursor comes back as the pointer
    // leaves our surfaces: we draw no cursor of our own.
    if (!visible && !gone_) HideCursorNow();
}

void TWaylandBackend::PointerEntered(uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
    Window* w = WindowOf(surface);
    if (!w) return;
    pointerSurface_ = surface;
    pointerSerial_ = serial;
    // Positions count from this surface's corner now: where the pointer
    // comes in continues from where it was, and only what it does from
    // here is a movement.
    pointer_.NewReference();
    pointerClient_ = InBuffer(*w, x, y);
    pointer_.Seen(pointerClient_);
    HideCursorNow();
}

void TWaylandBackend::PointerLeft(wl_surface* surface) {
    if (surface == pointerSurface_) pointerSurface_ = nullptr;
}

void TWaylandBackend::PointerMoved(wl_fixed_t x, wl_fixed_t y) {
    Window* w = WindowOf(pointerSurface_);
    if (!w) return;
    pointerClient_ = InBuffer(*w, x, y);
    const TPoint screen = pointer_.Seen(pointerClient_);
    queue_.Push(
        kit::PointerEvent(TBackendEvent::MouseMove, windows_.IdOf(pointerSurface_), pointerClient_, screen, Mods()));
}

void TWaylandBackend::PointerButton(uint32_t button, uint32_t state) {
    if (!pointerSurface_) return;
    // BTN_LEFT, BTN_RIGHT, BTN_MIDDLE of linux/input-event-codes.h.
    const int b = button == 0x110 ? 1 : button == 0x111 ? 2 : button == 0x112 ? 3 : 0;
    if (b == 0) return;
    queue_.Push(
        kit::PointerEvent(state == WL_POINTER_BUTTON_STATE_PRESSED ? TBackendEvent::MouseDown : TBackendEvent::MouseUp,
                          windows_.IdOf(pointerSurface_), pointerClient_, pointer_.Last(), Mods(), b));
}

void TWaylandBackend::PointerAxis(uint32_t axis, wl_fixed_t value) {
    if (!pointerSurface_ || axis != WL_POINTER_AXIS_VERTICAL_SCROLL || value == 0) return;
    // Positive is towards the user: a step down.
    queue_.Push(kit::PointerEvent(TBackendEvent::MouseWheel, windows_.IdOf(pointerSurface_), pointerClient_,
                                  pointer_.Last(), Mods(), 0, value > 0 ? -1 : 1));
}

void TWaylandBackend::KeyboardEntered(wl_surface* surface, wl_array* keys) {
    keyboardSurface_ = WindowOf(surface) ? surface : nullptr;
    // The modifiers already held as the keyboard comes.
    shift_ = ctrl_ = alt_ = 0;
    const auto* k = static_cast<const uint32_t*>(keys->data);
    for (size_t i = 0; i < keys->size / sizeof(uint32_t); ++i) {
        switch (ModifierOfEvdev(k[i])) {
            case TModifierKey::Shift:
                ++shift_;
                break;
            case TModifierKey::Ctrl:
                ++ctrl_;
                break;
            case TModifierKey::Alt:
                ++alt_;
                break;
            case TModifierKey::None:
                break;
        }
    }
}

void TWaylandBackend::KeyboardLeft(wl_surface* surface) {
    if (surface == keyboardSurface_) keyboardSurface_ = nullptr;
    shift_ = ctrl_ = alt_ = 0;
}

TWindowId TWaylandBackend::KeyWindow() const {
    if (const TWindowId id = windows_.IdOf(keyboardSurface_)) return id;
    // Our surfaces hold the keyboard between them: one shown takes a key
    // that names none of them.
    for (const auto& [id, w] : windows_)
        if (w.shown && w.surface) return id;
    return 0;
}

void TWaylandBackend::Key(uint32_t key, uint32_t state) {
    const bool down = state == WL_KEYBOARD_KEY_STATE_PRESSED;
    int* held = nullptr;
    switch (ModifierOfEvdev(key)) {
        case TModifierKey::Shift:
            held = &shift_;
            break;
        case TModifierKey::Ctrl:
            held = &ctrl_;
            break;
        case TModifierKey::Alt:
            held = &alt_;
            break;
        case TModifierKey::None:
            break;
    }
    if (held) *held = std::max(0, *held + (down ? 1 : -1));
    queue_.Push(kit::KeyEvent(down ? TBackendEvent::KeyDown : TBackendEvent::KeyUp, KeyWindow(), VirtualKeyOfEvdev(key),
                              Mods()));
}

// ------------------------------------------------------------------ waiting

void TWaylandBackend::Lost() {
    if (gone_) return;
    gone_ = true;
    // A protocol error is the compositor ending our connection on purpose:
    // said as such, for whoever finds the fault.
    const int err = display_ ? wl_display_get_error(display_) : 0;
    if (err == EPROTO) {
        const wl_interface* iface = nullptr;
        uint32_t id = 0;
        const uint32_t code = wl_display_get_protocol_error(display_, &iface, &id);
        lostLine_ = "the Wayland display " + displayName_ + " ended our connection (error " + std::to_string(code) +
                    " on " + (iface ? iface->name : "an object") + ")";
    }
}

void TWaylandBackend::Pump(int timeoutMs) {
    if (gone_) return;
    while (wl_display_prepare_read(display_) != 0)
        if (wl_display_dispatch_pending(display_) < 0) return Lost();
    if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(display_);
        return Lost();
    }
    // Something queued by what was dispatched: no waiting then.
    if (!queue_.Empty()) timeoutMs = 0;
    pollfd fds[2] = {{wl_display_get_fd(display_), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    const int n = poll(fds, 2, timeoutMs);
    if (n > 0 && fds[0].revents) {
        if (wl_display_read_events(display_) < 0) return Lost();
    } else {
        wl_display_cancel_read(display_);
    }
    if (n > 0 && (fds[1].revents & POLLIN)) {
        uint64_t count;
        while (read(wakeFd_, &count, sizeof count) == sizeof count) {
        }
    }
    if (wl_display_dispatch_pending(display_) < 0) return Lost();
    ApplyClosed();
    if (!gone_ && wl_display_flush(display_) < 0 && errno != EAGAIN) Lost();
}

bool TWaylandBackend::PollEvent(TBackendEvent& out) {
    if (queue_.Empty()) Pump(0);
    // Whatever was queued before still counts; Quit comes last.
    if (gone_) queue_.QuitOnce();
    return queue_.Take(out);
}

void TWaylandBackend::WaitEvent(std::optional<uint64_t> deadlineUs) {
    if (!queue_.Empty()) return;
    if (gone_) return WaitAfterDisplayGone(deadlineUs);
    Pump(TimeoutMsUntil(deadlineUs));
}

void TWaylandBackend::Wake() {
    if (wakeFd_ < 0) return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(wakeFd_, &one, sizeof one);
}

}  // namespace zemtor::wayland
