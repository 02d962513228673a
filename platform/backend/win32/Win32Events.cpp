// Events and waiting: window messages made ours, the wait for input, the
// deadline or a wake-up, and the ends of the loop the system asks for.
#include <algorithm>

#include "platform/backend/win32/Win32Driver.h"
#include "platform/core/Unicode.h"

namespace zemtor::win32 {
namespace {

constexpr WPARAM kScreenSave = 0xF140;  // SC_SCREENSAVE


bool Held(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

kit::TModifiers HeldNow() { return {Held(VK_SHIFT), Held(VK_CONTROL), Held(VK_MENU)}; }

}  // namespace

LRESULT CALLBACK TWin32Backend::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<TWin32Backend*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (msg == WM_NCCREATE) {
        // The first message: the window learns whose it is.
        self = static_cast<TWin32Backend*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        if (Window* w = self->windows_.Find(self->creating_)) {
            w->hwnd = hwnd;
            self->windows_.Bind(self->creating_, hwnd);
        }
    }
    if (self) {
        if (hwnd == self->appWindow_) return self->HandleApplicationWindow(msg, wParam, lParam);
        const TWindowId id = self->windows_.IdOf(hwnd);
        if (Window* w = self->windows_.Find(id)) return self->Handle(*w, id, msg, wParam, lParam);
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT TWin32Backend::HandleApplicationWindow(UINT msg, WPARAM wParam, LPARAM lParam) {
    // The window of ours that the application's stands for: the one active
    // last, else the first one shown.
    const auto ours = [this]() -> HWND {
        if (lastActive_ && IsWindow(lastActive_) && IsWindowVisible(lastActive_)) return lastActive_;
        for (const auto& [id, w] : windows_)
            if (w.hwnd && !w.popup && IsWindowVisible(w.hwnd)) return w.hwnd;
        return nullptr;
    };
    switch (msg) {
        case WM_SETFOCUS:
            // Chosen on the task bar or by Alt+Tab: the keyboard goes on.
            if (const HWND h = ours()) {
                SetFocus(h);
                return 0;
            }
            break;
        case WM_CLOSE:
            // "Close window" on the task bar: our window is asked, as if its
            // own close had been chosen; the application's stays until we end.
            if (const HWND h = ours()) {
                TBackendEvent ev;
                ev.kind = TBackendEvent::CloseRequest;
                ev.window = windows_.IdOf(h);
                queue_.Push(ev);
            }
            return 0;
        default:
            break;
    }
    return DefWindowProcW(appWindow_, msg, wParam, lParam);
}

void TWin32Backend::MouseEvent(TWindowId id, TBackendEvent::Kind kind, int button, POINT client, int delta) {
    const Window* w = windows_.Find(id);
    if (!w) return;
    POINT screen = client;
    ClientToScreen(w->hwnd, &screen);
    queue_.Push(kit::PointerEvent(kind, id, {ToOurs(client.x), ToOurs(client.y)}, {ToOurs(screen.x), ToOurs(screen.y)},
                                  HeldNow(), button, delta));
}

void TWin32Backend::KeyEvent(TWindowId id, TBackendEvent::Kind kind, WPARAM vk, LPARAM lParam, bool sys) {
    // The system's own word for Alt: the context bit of a system key (F10
    // alone is one without Alt).
    queue_.Push(kit::KeyEvent(kind, id, static_cast<int>(vk),
                              {Held(VK_SHIFT), Held(VK_CONTROL), sys && (lParam & (1 << 29)) != 0}));
}

void TWin32Backend::TextEvent(TWindowId id, uint32_t cp, bool alt) {
    // Control characters come from their keys (Return, Escape, Backspace);
    // the loop makes those itself. Halves of characters and what lies past
    // Unicode are no characters at all.
    if (cp < 0x20 || cp == 0x7F || (cp >= 0xD800 && cp < 0xE000) || cp > 0x10FFFF) return;
    std::string text;
    AppendUtf8(text, cp);
    queue_.Push(kit::TextEvent(id, std::move(text), {Held(VK_SHIFT), Held(VK_CONTROL), alt}));
}

LRESULT TWin32Backend::Handle(Window& w, TWindowId id, UINT msg, WPARAM wParam, LPARAM lParam) {
    const HWND hwnd = w.hwnd;
    const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (msg) {
        case WM_ERASEBKGND:
            return 1;  // every pixel is ours; erasing would only flicker
        case WM_PAINT:
            Paint(w);
            return 0;
        case WM_SIZE: {
            if (wParam == SIZE_MINIMIZED) return 0;
            ClientSized(w, {LOWORD(lParam), HIWORD(lParam)});
            const TSize ours = w.scaler.Viewport().Logical;
            if (creating_ == id || ours == w.told) return 0;
            w.told = ours;
            queue_.Push(kit::ResizedEvent(id, ours));
            return 0;
        }
        case WM_ACTIVATE: {
            if (w.popup) return 0;
            const bool in = LOWORD(wParam) != WA_INACTIVE;
            queue_.Push(kit::WindowEvent(in ? TBackendEvent::FocusIn : TBackendEvent::FocusOut, id));
            if (in) lastActive_ = w.hwnd;  // where the task bar leads back to
            break;                         // the system gives the window the keyboard
        }
        case WM_MOUSEACTIVATE:
            if (w.popup) return MA_NOACTIVATE;
            break;
        case WM_CLOSE: {
            // Closing is the application's decision.
            queue_.Push(kit::WindowEvent(TBackendEvent::CloseRequest, id));
            return 0;
        }
        case WM_SYSCOMMAND:
            switch (wParam & 0xFFF0) {
                case kScreenSave: {
                    // The program's system command decides; the system hears
                    // of it again only through StartScreenSaver.
                    queue_.Push(kit::WindowEvent(TBackendEvent::ScreenSaverDue, id));
                    return 0;
                }
                case SC_KEYMENU:
                    return 0;  // our menu bar has its own keys; there is no system menu
                default:
                    break;
            }
            break;
        case WM_QUERYENDSESSION:
            return TRUE;
        case WM_ENDSESSION:
            if (wParam) queue_.QuitOnce();
            return 0;
        case WM_SETCURSOR:
            if (LOWORD(lParam) == HTCLIENT) {
                SetCursor(cursors_[static_cast<int>(shape_)]);
                return TRUE;
            }
            break;

        // ---- keyboard
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP: {
            const bool down = msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN;
            const bool sys = msg == WM_SYSKEYDOWN || msg == WM_SYSKEYUP;
            KeyEvent(id, down ? TBackendEvent::KeyDown : TBackendEvent::KeyUp, wParam, lParam, sys);
            // Alt+F4 asks to close, as the system does for every window;
            // nothing else of a system key goes on (no system menu to open).
            if (down && sys && wParam == VK_F4 && (lParam & (1 << 29)))
                queue_.Push(kit::WindowEvent(TBackendEvent::CloseRequest, id));
            return 0;
        }
        case WM_CHAR:
        case WM_SYSCHAR: {
            const auto unit = static_cast<wchar_t>(wParam);
            if (unit >= 0xD800 && unit < 0xDC00) {
                highSurrogate_ = unit;  // the rest comes next
                return 0;
            }
            uint32_t cp = unit;
            if (unit >= 0xDC00 && unit < 0xE000) {
                if (!highSurrogate_) return 0;
                cp = 0x10000 + ((static_cast<uint32_t>(highSurrogate_) - 0xD800) << 10) + (unit - 0xDC00);
            }
            highSurrogate_ = 0;
            TextEvent(id, cp, msg == WM_SYSCHAR);
            return 0;
        }
        case WM_UNICHAR:
            if (wParam == UNICODE_NOCHAR) return TRUE;  // yes, we take whole characters
            TextEvent(id, static_cast<uint32_t>(wParam), false);
            return 0;

        // ---- mouse
        case WM_MOUSEMOVE:
            MouseEvent(id, TBackendEvent::MouseMove, 0, at);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            // Held, the window where the button went down hears the mouse
            // wherever it goes.
            SetCapture(hwnd);
            MouseEvent(id, TBackendEvent::MouseDown, msg == WM_LBUTTONDOWN ? 1 : msg == WM_RBUTTONDOWN ? 2 : 3, at);
            return 0;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
            MouseEvent(id, TBackendEvent::MouseUp, msg == WM_LBUTTONUP ? 1 : msg == WM_RBUTTONUP ? 2 : 3, at);
            if (!(wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) && GetCapture() == hwnd) ReleaseCapture();
            return 0;
        case WM_MOUSEWHEEL: {
            // Whole notches only; a fine wheel's parts add up.
            wheelRest_ += GET_WHEEL_DELTA_WPARAM(wParam);
            const int steps = wheelRest_ / WHEEL_DELTA;
            wheelRest_ -= steps * WHEEL_DELTA;
            if (steps == 0) return 0;
            POINT client = at;  // the screen's, for this message
            ScreenToClient(hwnd, &client);
            MouseEvent(id, TBackendEvent::MouseWheel, 0, client, steps);
            return 0;
        }
        default:
            break;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void TWin32Backend::Pump() {
    MSG m;
    for (int n = 0; n < kMaxMessagesPerPoll && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++n) {
        if (m.message == WM_QUIT) {
            queue_.QuitOnce();
            continue;
        }
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

bool TWin32Backend::PollEvent(TBackendEvent& out) {
    if (queue_.Empty()) Pump();
    return queue_.Take(out);
}

void TWin32Backend::WaitEvent(std::optional<uint64_t> deadlineUs) {
    if (!queue_.Empty()) return;
    DWORD timeoutMs = INFINITE;
    if (deadlineUs) {
        const uint64_t now = NowUs();
        if (*deadlineUs <= now) return;
        // Rounded up: waking before the deadline would only wait again.
        timeoutMs = static_cast<DWORD>(std::min<uint64_t>((*deadlineUs - now + 999) / 1000, INFINITE - 1));
    }
    // Input already in the queue but seen by an earlier peek counts too.
    MsgWaitForMultipleObjectsEx(1, &wake_, timeoutMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

void TWin32Backend::Wake() {
    if (wake_) SetEvent(wake_);
}

}  // namespace zemtor::win32
