#include "platform/backend/kit/DriverKit.h"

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
    ev.X = ours.cx, ev.Y = ours.cy;
    return ev;
}

}  // namespace zemtor::kit
