// Windows: made, placed, shown and ended; full screen over a monitor.
#include <algorithm>

#include "platform/backend/Monitors.h"
#include "platform/backend/win32/Win32Driver.h"
#include <mmsystem.h>

namespace zemtor::win32 {
namespace {

// A caption bar and a single frame that cannot be dragged to another size,
// and no system menu, so the caption bar holds no buttons. It can still be
// minimised, from the taskbar.
constexpr DWORD kFramedStyle = WS_OVERLAPPED | WS_CAPTION | WS_MINIMIZEBOX;

// The system gives the foreground only to the process that had the last
// input, or that the one in front allowed: a screensaver shown while
// another window is in front may be refused, and then every key goes
// there. The documented ways round it, in turn: our thread's input joined
// to the front window's thread for the moment of the call, and an Alt key
// of our own (whose release then comes to us, and which the scene ignores),
// which makes ours the last input.
void TakeForeground(HWND hwnd) {
    if (SetForegroundWindow(hwnd) && GetForegroundWindow() == hwnd) return;
    const HWND front = GetForegroundWindow();
    const DWORD theirs = front ? GetWindowThreadProcessId(front, nullptr) : 0;
    const DWORD ours = GetCurrentThreadId();
    const bool joined = theirs != 0 && theirs != ours && AttachThreadInput(ours, theirs, TRUE);
    BringWindowToTop(hwnd);
    SetForegroundWindow(hwnd);
    SetFocus(hwnd);
    if (joined) AttachThreadInput(ours, theirs, FALSE);
    if (GetForegroundWindow() == hwnd) return;
    INPUT alt[2]{};
    alt[0].type = alt[1].type = INPUT_KEYBOARD;
    alt[0].ki.wVk = alt[1].ki.wVk = VK_MENU;
    alt[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(1, &alt[0], sizeof(INPUT));
    SetForegroundWindow(hwnd);
    SendInput(1, &alt[1], sizeof(INPUT));
}

}  // namespace

RECT TWin32Backend::MonitorRect(const TRect& bounds) const {
    std::vector<TRect> ours;
    for (const RECT& m : monitors_)
        ours.push_back(MonitorInOurs({static_cast<int>(m.left), static_cast<int>(m.top), static_cast<int>(m.right),
                                      static_cast<int>(m.bottom)},
                                     scale_.Scale()));
    return monitors_[static_cast<size_t>(MonitorOf(ours, bounds))];
}

RECT TWin32Backend::OuterRect(const Window& w, const TRect& client) const {
    RECT r{ToDisplay(client.Left), ToDisplay(client.Top), ToDisplay(client.Left + std::max(1, client.Width())),
           ToDisplay(client.Top + std::max(1, client.Height()))};
    if (w.framed) {
        const HWND h = w.hwnd;
        AdjustWindowRectEx(&r, h ? static_cast<DWORD>(GetWindowLongPtrW(h, GWL_STYLE)) : kFramedStyle, FALSE,
                           h ? static_cast<DWORD>(GetWindowLongPtrW(h, GWL_EXSTYLE)) : 0);
    }
    return r;
}

TWindowId TWin32Backend::CreateWindow(const TWindowParams& p) {
    Window w;
    w.popup = p.Popup;
    w.fullscreen = p.Fullscreen && !p.Popup;
    w.framed = !p.Popup && !p.Borderless;
    w.bounds = p.Bounds;
    DWORD style = WS_POPUP, exStyle = 0;
    if (w.popup) {
        exStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
    } else if (w.framed) {
        style = kFramedStyle;
        if (p.Resizable) style |= WS_THICKFRAME | WS_MAXIMIZEBOX;
    } else if (w.fullscreen) {
        exStyle = WS_EX_TOPMOST;
    }
    RECT r = w.fullscreen ? MonitorRect(p.Bounds) : RECT{};
    if (!w.fullscreen) {
        r = {ToDisplay(p.Bounds.Left), ToDisplay(p.Bounds.Top),
             ToDisplay(p.Bounds.Left + std::max(1, p.Bounds.Width())),
             ToDisplay(p.Bounds.Top + std::max(1, p.Bounds.Height()))};
        if (w.framed) AdjustWindowRectEx(&r, style, FALSE, exStyle);
    }
    const Window* owner = windows_.Find(p.Owner);
    const std::wstring caption = WideFromUtf8(p.Caption);
    // The messages of its making already name it.
    const auto [id, slot] = windows_.Add();
    slot = std::move(w);
    creating_ = id;
    const HWND hwnd = CreateWindowExW(exStyle, kWindowClass, caption.c_str(), style, r.left, r.top, r.right - r.left,
                                      r.bottom - r.top, owner ? owner->hwnd : appWindow_, nullptr, instance_, this);
    creating_ = 0;
    if (!hwnd) {
        windows_.Remove(id);
        return 0;
    }
    Window& made = *windows_.Find(id);
    made.hwnd = hwnd;
    windows_.Bind(id, hwnd);
    RECT client{};
    GetClientRect(hwnd, &client);
    ClientSized(made, {static_cast<int>(client.right), static_cast<int>(client.bottom)});
    // What the form asked for is what it has, unless the system said
    // otherwise (a full-screen window: its monitor's size).
    made.told = made.fullscreen ? made.scaler.Viewport().Logical : TSize{p.Bounds.Width(), p.Bounds.Height()};
    if (made.scaler.Viewport().Logical != made.told) {
        made.told = made.scaler.Viewport().Logical;
        queue_.Push(kit::ResizedEvent(id, made.told));
    }
    UpdateTimerPeriod();
    return id;
}

void TWin32Backend::ClientSized(Window& w, TSize physical) { w.scaler.SetViewport(scale_.ViewportOf(physical)); }

void TWin32Backend::DestroyWindow(TWindowId id) {
    Window* w = windows_.Find(id);
    if (!w) return;
    const HWND hwnd = w->hwnd;
    // Owned windows go with their owner; they are forms of their own to us,
    // and stay the application's.
    for (auto& [otherId, other] : windows_)
        if (other.hwnd && GetWindow(other.hwnd, GW_OWNER) == hwnd)
            SetWindowLongPtrW(other.hwnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(appWindow_));
    if (lastActive_ == hwnd) lastActive_ = nullptr;
    if (hwnd) {
        windows_.Unbind(hwnd);
        ::DestroyWindow(hwnd);
    }
    w = windows_.Find(id);
    if (!w) return;
    w->lent = false;
    FreeSection(*w);
    windows_.Remove(id);
    UpdateTimerPeriod();
    // Events already queued for it name a window that no longer exists; the
    // loop drops those, as it drops messages for destroyed windows.
}

void TWin32Backend::ShowWindow(TWindowId id, bool visible) {
    Window* w = windows_.Find(id);
    if (!w || !w->hwnd) return;
    if (!visible) {
        ::ShowWindow(w->hwnd, SW_HIDE);
        return;
    }
    if (w->popup) {
        // Shown where it is, over everything, the focus left where it was.
        SetWindowPos(w->hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        return;
    }
    // The task bar's button comes with the first window of ours, without
    // taking the activation from it.
    if (!appWindowShown_ && appWindow_) {
        ::ShowWindow(appWindow_, SW_SHOWNA);
        appWindowShown_ = true;
    }
    // A shown window is the active one, as the loop expects; a
    // screensaver's is, whoever was in front.
    ::ShowWindow(w->hwnd, SW_SHOW);
    if (options_.HoldInput) TakeForeground(w->hwnd);
    else SetForegroundWindow(w->hwnd);
}

void TWin32Backend::SetWindowBounds(TWindowId id, const TRect& b) {
    Window* w = windows_.Find(id);
    if (!w || !w->hwnd) return;
    w->bounds = b;
    w->told = {b.Width(), b.Height()};
    if (w->fullscreen) return;  // it keeps its monitor until it leaves full screen
    const RECT r = OuterRect(*w, b);
    SetWindowPos(w->hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWin32Backend::SetApplicationTitle(const std::string& title) {
    if (appWindow_) SetWindowTextW(appWindow_, WideFromUtf8(title).c_str());
}

void TWin32Backend::SetCaption(TWindowId id, const std::string& caption) {
    if (Window* w = windows_.Find(id); w && w->hwnd) SetWindowTextW(w->hwnd, WideFromUtf8(caption).c_str());
}

void TWin32Backend::SetFullscreen(TWindowId id, bool on) {
    Window* w = windows_.Find(id);
    if (!w || !w->hwnd || w->popup) return;
    w->fullscreen = on;
    // The monitor that holds most of the window, on top of everything there
    // (a screensaver's place), or back where the form last put it.
    const RECT r = on ? MonitorRect(w->bounds) : OuterRect(*w, w->bounds);
    // Kept above its owner, an owned window would stay among the topmost
    // ones (so wine has it): it leaves them on its own for a moment.
    const HWND owner = on ? nullptr : GetWindow(w->hwnd, GW_OWNER);
    if (owner) SetWindowLongPtrW(w->hwnd, GWLP_HWNDPARENT, 0);
    SetWindowPos(w->hwnd, on ? HWND_TOPMOST : HWND_NOTOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOACTIVATE);
    if (owner) SetWindowLongPtrW(w->hwnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
    UpdateTimerPeriod();
}

void TWin32Backend::MinimizeWindow(TWindowId id) {
    if (Window* w = windows_.Find(id); w && w->hwnd && !w->popup) ::ShowWindow(w->hwnd, SW_MINIMIZE);
}

void TWin32Backend::FocusWindow(TWindowId id) {
    Window* w = windows_.Find(id);
    if (!w || !w->hwnd || w->popup) return;
    SetForegroundWindow(w->hwnd);
    SetActiveWindow(w->hwnd);
}

HWND TWin32Backend::ActiveHandle() const {
    const HWND active = GetActiveWindow();
    if (active && windows_.IdOf(active)) return active;
    for (const auto& [id, w] : windows_)
        if (w.hwnd && !w.popup && IsWindowVisible(w.hwnd)) return w.hwnd;
    return nullptr;
}

void TWin32Backend::UpdateTimerPeriod() {
    const bool wanted = std::any_of(windows_.begin(), windows_.end(),
                                    [](const auto& e) { return e.second.fullscreen; });
    if (wanted == finePeriod_) return;
    if (wanted) timeBeginPeriod(1);
    else timeEndPeriod(1);
    finePeriod_ = wanted;
}

}  // namespace zemtor::win32
