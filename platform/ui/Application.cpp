#include "platform/ui/Application.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/core/Unicode.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Timer.h"
#include "platform/backend/Monitors.h"

namespace zemtor {

TApplication* Application = nullptr;
TScreen* Screen = nullptr;

namespace {

// Window handles and timer ids are never reused, not even across
// applications, so a stale one can never reach the wrong window or timer.
uint32_t g_nextHwnd = 1;
uint32_t g_nextTimer = 1;

// Destroys a form once the messages before it are handled (Release).
constexpr UINT CM_RELEASE = 0xB000 + 33;
// Shows the box of a desktop handler that failed after it was handed a
// path: posted, so that the box's own loop runs from a dispatch and not
// from inside the reading of the driver's events.
constexpr UINT CM_OPENFAILED = 0xB000 + 34;

constexpr uint64_t kDoubleClickUs = 500000;
// Pixels on each axis: after a press at x = 100, one at 102 can still be a double click, one at
// 103 cannot.
constexpr int kDoubleClickSlop = 2;

// Tells which messages a message box blocks for the other windows. Close requests arrive as
// WM_SYSCOMMAND, so a window behind a box cannot be closed by the user either; paints and timers
// pass.
bool IsInput(UINT msg) {
    return (msg >= WM_KEYDOWN && msg <= WM_SYSCHAR) || (msg >= WM_MOUSEMOVE && msg <= WM_MOUSEWHEEL) ||
           msg == WM_SYSCOMMAND || msg == WM_CONTEXTMENU;
}

bool IsButtonDown(UINT msg) {
    return msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDOWN || msg == WM_RBUTTONDBLCLK ||
           msg == WM_MBUTTONDOWN;
}

// The bits of heldButtons_: 1 left, 2 right, 4 middle. Another button gives 0, which leaves the
// mask unchanged on press and release.
uint8_t ButtonBit(int button) { return button == 1 ? 1 : button == 2 ? 2 : button == 3 ? 4 : 0; }

}  // namespace

TApplication::TApplication(std::unique_ptr<TBackend> backend) : TComponent(nullptr), backend_(std::move(backend)) {
    if (!backend_) throw Exception("No backend to show windows");
    desktop_ = DesktopOf(*backend_);
    if (Application) throw Exception("An application exists already");
    screen_ = std::make_unique<TScreen>(*backend_);
    Application = this;
    zemtor::Screen = screen_.get();
}

// The globals stay set until the end because OnDestroy handlers run in here and may still use
// them.
TApplication::~TApplication() {
    // Last created first; each is hidden (OnHide) before it goes.
    while (!forms_.empty()) DestroyForm(forms_.back().get());
    // Forms we do not own outlive us: they lose their windows now.
    for (TCustomForm* f : windows_) {
        // The window id is read before Detach because it is needed afterwards. The loop walks
        // windows_ itself, so nothing in it may register or unregister a form.
        const TWindowId w = f->HandleAllocated() ? f->BackendWindow() : 0;
        f->Detach();  // out of the window's memory before the window goes
        if (w) backend_->DestroyWindow(w);
    }
    windows_.clear();
    if (cursorCount_ < 0) backend_->SetCursorVisible(true);
    backend_->SetCursorShape(TBackend::CursorShape::Arrow);
    Application = nullptr;
    zemtor::Screen = nullptr;
}

// ---------------------------------------------------------------- screen

TMonitor TScreen::Monitors(int i) const {
    const std::vector<TRect> all = backend_.Monitors();
    if (i < 0 || static_cast<size_t>(i) >= all.size())
        throw Exception("There is no monitor " + std::to_string(i) + " (" + std::to_string(all.size()) + " known)");
    return {i, all[static_cast<size_t>(i)]};
}

TMonitor TScreen::MonitorFromRect(const TRect& r) const {
    const std::vector<TRect> all = backend_.Monitors();
    const int i = MonitorOf(all, r);
    // With no monitor known, the answer is the whole screen placed at 0,0.
    return {i, all.empty() ? TRect{0, 0, Width(), Height()} : all[static_cast<size_t>(i)]};
}

// ---------------------------------------------------------------- forms

TCustomForm* TApplication::AdoptForm(std::unique_ptr<TCustomForm> f) {
    TCustomForm* raw = f.get();
    // The form is owned before its creation handler runs, so DestroyForm can already find it in
    // forms_ from there.
    forms_.push_back(std::move(f));
    raw->DoCreate();
    // The main role is given after DoCreate, so MainForm() is still null inside the first form's
    // creation handler.
    if (!mainForm_ && FindWindow(raw->Handle())) mainForm_ = raw;
    return raw;
}

TCustomForm* TApplication::FindWindow(HWND hwnd) const {
    if (hwnd == 0) return nullptr;
    for (TCustomForm* f : windows_)
        if (f->Handle() == hwnd) return f;
    return nullptr;
}

HWND TApplication::RegisterForm(TCustomForm* f) {
    // Appending keeps registration order, which is also the order in which TakeMessage looks for
    // forms to paint.
    windows_.push_back(f);
    return g_nextHwnd++;
}

// Drops the form from the list and removes its queued messages, a pending CM_RELEASE included. No
// deactivation message is sent from here.
void TApplication::UnregisterForm(TCustomForm* f) {
    windows_.erase(std::remove(windows_.begin(), windows_.end(), f), windows_.end());
    const HWND h = f->Handle();
    queue_.erase(std::remove_if(queue_.begin(), queue_.end(), [h](const Entry& e) { return e.msg.hwnd == h; }),
                 queue_.end());
    if (activeForm_ == f) activeForm_ = nullptr;
    if (mainForm_ == f) {
        // No main window any more: nothing can end the loop otherwise.
        mainForm_ = nullptr;
        // This sets a flag and nothing more, so messages already queued for other windows are
        // still handled before the loop ends.
        Terminate();
    }
}

// The window goes first, then OnDestroy runs, then the object is freed. An exception from
// OnDestroy is shown and does not stop the freeing. A form that is not in forms_ belongs to
// someone else and is not deleted.
void TApplication::DestroyForm(TCustomForm* f) {
    f->DestroyHandle();
    if (f->OnDestroy) {
        try {
            f->OnDestroy(f);
        } catch (const std::exception& e) {
            ShowException(e);
        }
    }
    auto it = std::find_if(forms_.begin(), forms_.end(),
                           [f](const std::unique_ptr<TCustomForm>& p) { return p.get() == f; });
    if (it != forms_.end()) {
        // Moved out before the erase, so the destructor runs at the end of this block, when forms_
        // no longer holds an entry for the form.
        std::unique_ptr<TCustomForm> doomed = std::move(*it);
        forms_.erase(it);
    }
}

void TApplication::ReleaseForm(TCustomForm* f) { PostMessage(f->Handle(), CM_RELEASE, 0, 0); }

void TApplication::ActivateForm(TCustomForm* f) {
    if (!f || !f->Visible() || !f->HandleAllocated() || activeForm_ == f) return;
    TCustomForm* old = activeForm_;
    // Set before any message goes out, so handlers already see the new active form, and activating
    // it again from one of them returns at once.
    activeForm_ = f;
    if (old) {
        Deliver(old, WM_NCACTIVATE, 0, 0);
        Deliver(old, WM_ACTIVATE, WA_INACTIVE, static_cast<LPARAM>(f->Handle()));
    }
    // The application-wide message is sent when the program gains activation from outside, not
    // when it moves between two of its forms.
    if (!appActive_) {
        appActive_ = true;
        Deliver(f, WM_ACTIVATEAPP, 1, 0);
    }
    // A handler above may have activated another form or removed this one. The pointer is compared
    // and not followed, so a form that is gone does no harm here.
    if (activeForm_ != f) return;
    Deliver(f, WM_NCACTIVATE, 1, 0);
    Deliver(f, WM_ACTIVATE, WA_ACTIVE, old ? static_cast<LPARAM>(old->Handle()) : 0);
}

void TApplication::DeactivateForm(TCustomForm* f) {
    // When focus moves from A to B and B's FocusIn comes first, A's late FocusOut finds B active
    // and is ignored.
    if (!f || activeForm_ != f) return;
    activeForm_ = nullptr;
    Deliver(f, WM_NCACTIVATE, 0, 0);
    Deliver(f, WM_ACTIVATE, WA_INACTIVE, 0);
    if (appActive_) {
        appActive_ = false;
        Deliver(f, WM_ACTIVATEAPP, 0, 0);
    }
}

LRESULT TApplication::Deliver(TCustomForm* f, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Declared outside the try, so a Result the handler set before throwing is still returned;
    // otherwise it is 0.
    TMessage m{msg, wParam, lParam, 0};
    try {
        f->WndProc(m);
    } catch (const std::exception& e) {
        ShowException(e);
    }
    return m.Result;
}

// ---------------------------------------------------------------- the loop

void TApplication::Run() {
    // Terminated already (while a box was up during the creation, say): the
    // window never shows.
    if (!mainForm_ || terminated_) return;
    try {
        mainForm_->Show();
    } catch (const std::exception& e) {
        ShowException(e);
    }
    // Without a window nothing could ever end the loop.
    if (!mainForm_ || !mainForm_->HandleAllocated()) Terminate();
    while (!terminated_) HandleMessage();
}

// Repeated calls before the quit is taken make one WM_QUIT. Terminated() stays false until
// ProcessMessage takes it, after the queue has emptied but ahead of paints and timers.
void TApplication::Terminate() { quitPending_ = true; }

void TApplication::Beep() {
    if (desktop_) desktop_->Beep();
}

void TApplication::StartScreenSaver() {
    if (desktop_) desktop_->StartScreenSaver();
}

void TApplication::TerminateFromAnyThread() {
    terminateAsked_.store(true);
    backend_->Wake();
}

void TApplication::ProcessMessages() {
    // Cleared first so that the backend is asked again even when called from a handler in the
    // middle of a round, and once more at the end so that the next round asks too.
    pumped_ = false;
    while (ProcessMessage()) {
    }
    pumped_ = false;
    FlushPresents();
}

void TApplication::HandleMessage() {
    // Waiting happens when no message was left, and after the flush, so finished drawing does not
    // stay unseen while the program sleeps.
    if (ProcessMessage()) return;
    pumped_ = false;
    FlushPresents();
    if (!terminated_) backend_->WaitEvent(NextDeadlineUs());
}

bool TApplication::ProcessMessage() {
    Entry e;
    if (!TakeMessage(e)) return false;
    if (e.msg.message == WM_QUIT) {
        terminated_ = true;
        return true;
    }
    shift_ = e.shift;
    if (!modal_.empty() && e.msg.hwnd != 0 && e.msg.hwnd != modal_.back()->Handle() && IsInput(e.msg.message)) {
        // A box is up: our other windows take no input, and a click there
        // is answered with the bell, as the system does.
        if (IsButtonDown(e.msg.message)) Beep();
        return true;
    }
    try {
        bool handled = false;
        if (OnMessage && modal_.empty()) {
            // A copy: the filter may remove itself.
            const TMessageEvent filter = OnMessage;
            filter(e.msg, handled);
        }
        if (!handled) Dispatch(e.msg);
    } catch (const std::exception& ex) {
        ShowException(ex);
    }
    return true;
}

bool TApplication::TakeMessage(Entry& out) {
    // Once per round of messages: asking the display costs system calls,
    // and what comes meanwhile is taken before the loop waits.
    if (queue_.empty() && !pumped_) {
        PumpBackend();
        pumped_ = true;
    }
    if (!queue_.empty()) {
        out = queue_.front();
        queue_.pop_front();
        return true;
    }
    const uint64_t now = backend_->NowUs();
    const auto ms = static_cast<uint32_t>(now / 1000);
    if (quitPending_) {
        quitPending_ = false;
        out = {{0, WM_QUIT, 0, 0, ms}, inputShift_};
        return true;
    }
    for (TCustomForm* f : windows_)
        if (f->TakeDirty()) {
            out = {{f->Handle(), WM_PAINT, 0, 0, ms}, inputShift_};
            return true;
        }
    for (Timer& t : timers_)
        if (t.burst > 0) {
            --t.burst;
            out = {{0, WM_TIMER, t.id, 0, ms}, inputShift_};
            return true;
        }
    Timer* due = nullptr;
    for (Timer& t : timers_) {
        if (t.dueUs > now) continue;
        // Its window shows nothing new before then: neither does it.
        if (const auto to = HeldTo(t)) {
            t.owedToUs = *to;
            continue;
        }
        if (!due || t.dueUs < due->dueUs) due = &t;
    }
    if (!due) return false;
    // The ticks it was put off over come now; any it missed besides, like a
    // late timer's, are skipped.
    const uint64_t owedTo = std::min(std::max(due->owedToUs, due->dueUs), now);
    due->burst = static_cast<int>((owedTo - due->dueUs) / due->periodUs);
    due->owedToUs = 0;
    // One message however late: the ticks it missed are skipped.
    due->dueUs += due->periodUs;
    if (due->dueUs <= now) due->dueUs += ((now - due->dueUs) / due->periodUs + 1) * due->periodUs;
    out = {{0, WM_TIMER, due->id, 0, ms}, inputShift_};
    return true;
}

void TApplication::Dispatch(const TMsg& msg) {
    if (msg.hwnd == 0) {
        if (msg.message == CM_OPENFAILED) {
            auto it = std::find_if(lateBoxes_.begin(), lateBoxes_.end(),
                                   [&](const auto& b) { return b.first == msg.wParam; });
            if (it == lateBoxes_.end()) return;
            const std::string text = std::move(it->second);
            lateBoxes_.erase(it);
            MessageBox(text, title_, TBoxIcon::Stop);
            return;
        }
        if (msg.message != WM_TIMER) return;
        // Looked up now: a timer killed since the message was made gets nothing.
        for (const Timer& t : timers_)
            if (t.id == msg.wParam) {
                struct Restore {
                    int& n;
                    int was;
                    ~Restore() { n = was; }
                } restore{ticksToCome_, ticksToCome_};
                ticksToCome_ = t.burst;
                t.timer->Fire();
                return;
            }
        return;
    }
    TCustomForm* f = FindWindow(msg.hwnd);
    if (!f) return;
    if (msg.message == CM_RELEASE) {
        DestroyForm(f);
        return;
    }
    Deliver(f, msg.message, msg.wParam, msg.lParam);
}

bool TApplication::PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (hwnd != 0 && !FindWindow(hwnd)) return false;
    Post(hwnd, msg, wParam, lParam);
    return true;
}

void TApplication::Post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The time is in milliseconds cut to 32 bits, so it wraps after about 49.7 days. The modifier
    // state is the one of the last input event, for programmatic posts too.
    queue_.push_back({{hwnd, msg, wParam, lParam, static_cast<uint32_t>(backend_->NowUs() / 1000)}, inputShift_});
}

// Skips the queue, the OnMessage filter and the input block of a message box.
LRESULT TApplication::SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    TCustomForm* f = FindWindow(hwnd);
    return f ? Deliver(f, msg, wParam, lParam) : 0;
}

void TApplication::FlushPresents() {
    for (TCustomForm* f : windows_) {
        if (f->HandleAllocated()) f->FollowPane();
        // What was put off is painted before anything of the form is shown
        // or kept to be shown, so every frame that shows is whole.
        if (f->OwesPaint() && (f->HasPresents() || !f->HeldUntilUs())) f->PayOwedPaints();
        if (f->TakePresents(presentScratch_) && f->HandleAllocated() && f->Visible())
            backend_->PresentRegions(f->BackendWindow(), f->PresentedSurface(), presentScratch_.data(),
                                     static_cast<int>(presentScratch_.size()));
    }
}

// ---------------------------------------------------------------- input

void TApplication::PumpBackend() {
    TBackendEvent ev;
    while (backend_->PollEvent(ev)) Translate(ev);
    // After what the driver had: that still counts, as it did before.
    if (terminateAsked_.exchange(false)) Terminate();
}

void TApplication::Translate(const TBackendEvent& ev) {
    TCustomForm* f = nullptr;
    if (ev.window)
        for (TCustomForm* w : windows_)
            if (w->HandleAllocated() && w->BackendWindow() == ev.window) f = w;
    const bool keyboard = ev.kind == TBackendEvent::KeyDown || ev.kind == TBackendEvent::KeyUp ||
                          ev.kind == TBackendEvent::TextInput;
    if (!f && keyboard && ev.window == 0) f = activeForm_;

    if (ev.kind == TBackendEvent::MouseDown) heldButtons_ |= ButtonBit(ev.Button);
    if (ev.kind == TBackendEvent::MouseUp) heldButtons_ &= static_cast<uint8_t>(~ButtonBit(ev.Button));
    const bool input = keyboard || ev.kind == TBackendEvent::MouseMove || ev.kind == TBackendEvent::MouseDown ||
                       ev.kind == TBackendEvent::MouseUp || ev.kind == TBackendEvent::MouseWheel;
    if (input) {
        inputShift_ = static_cast<uint8_t>((ev.Shift ? ssShift : 0) | (ev.Ctrl ? ssCtrl : 0) | (ev.Alt ? ssAlt : 0) |
                                           (heldButtons_ & 1 ? ssLeft : 0) | (heldButtons_ & 2 ? ssRight : 0) |
                                           (heldButtons_ & 4 ? ssMiddle : 0));
    }
    const WPARAM mk = (heldButtons_ & 1 ? MK_LBUTTON : 0) | (heldButtons_ & 2 ? MK_RBUTTON : 0) |
                      (heldButtons_ & 4 ? MK_MBUTTON : 0) | (ev.Shift ? MK_SHIFT : 0) | (ev.Ctrl ? MK_CONTROL : 0);
    const HWND h = f ? f->Handle() : 0;

    switch (ev.kind) {
        case TBackendEvent::MouseMove:
            if (f) Post(h, WM_MOUSEMOVE, mk, MakeLParam(ev.X, ev.Y));
            break;
        case TBackendEvent::MouseDown: {
            if (!f) break;
            static constexpr UINT downs[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
            static constexpr UINT dbls[] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDOWN};
            if (ev.Button < 1 || ev.Button > 3) break;
            const uint64_t now = backend_->NowUs();
            const bool dbl = lastDownButton_ == ev.Button && lastDownWindow_ == ev.window &&
                             now - lastDownUs_ <= kDoubleClickUs &&
                             std::abs(ev.X - lastDownPos_.x) <= kDoubleClickSlop &&
                             std::abs(ev.Y - lastDownPos_.y) <= kDoubleClickSlop;
            // A third press starts over.
            lastDownButton_ = dbl ? 0 : ev.Button;
            lastDownUs_ = now;
            lastDownPos_ = {ev.X, ev.Y};
            lastDownWindow_ = ev.window;
            Post(h, dbl ? dbls[ev.Button - 1] : downs[ev.Button - 1], mk, MakeLParam(ev.X, ev.Y));
            break;
        }
        case TBackendEvent::MouseUp: {
            static constexpr UINT ups[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
            if (f && ev.Button >= 1 && ev.Button <= 3) Post(h, ups[ev.Button - 1], mk, MakeLParam(ev.X, ev.Y));
            break;
        }
        case TBackendEvent::MouseWheel:
            if (f)
                Post(h, WM_MOUSEWHEEL, (static_cast<WPARAM>(static_cast<uint16_t>(ev.Delta * 120)) << 16) | mk,
                     MakeLParam(ev.ScreenX, ev.ScreenY));
            break;
        case TBackendEvent::KeyDown:
        case TBackendEvent::KeyUp: {
            if (!f) break;
            const bool down = ev.kind == TBackendEvent::KeyDown;
            // Keys with Alt, Alt itself and F10 are system keys, as on the original platform.
            const bool sys = ev.Alt || ev.Key == VK_F10 || ev.Key == VK_MENU;
            LPARAM l = 1 | (ev.Alt ? (1 << 29) : 0);
            if (!down) l |= static_cast<LPARAM>(3u << 30);
            Post(h, down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP),
                 static_cast<WPARAM>(ev.Key), l);
            // The characters a key makes by itself (others come as Text).
            if (down && !ev.Ctrl && !ev.Alt && (ev.Key == VK_RETURN || ev.Key == VK_ESCAPE || ev.Key == VK_BACK))
                Post(h, WM_CHAR, static_cast<WPARAM>(ev.Key), 1);
            break;
        }
        case TBackendEvent::TextInput:
            if (!f) break;
            // A byte that is no UTF-8 is typed as its Latin-1 character.
            for (size_t i = 0; i < ev.Text.size();) {
                const char32_t cp = NextCodePoint(ev.Text, i, TUtf8Policy::Latin1);
                if (cp >= 0x20 && cp <= 0xFF) Post(h, ev.Alt ? WM_SYSCHAR : WM_CHAR, cp, 1);
            }
            break;
        case TBackendEvent::FocusIn:
            ActivateForm(f);
            break;
        case TBackendEvent::FocusOut:
            DeactivateForm(f);
            break;
        case TBackendEvent::CloseRequest:
            if (f) Post(h, WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
        case TBackendEvent::Destroyed:
            // Closed as by the window's own close, which no box up keeps
            // back: a window that is gone cannot wait for it.
            if (f) Post(h, WM_CLOSE, 0, 0);
            break;
        case TBackendEvent::Exposed:
            if (f) f->InvalidateAll();
            break;
        case TBackendEvent::Resized:
            if (f) f->WindowResized(ev.X, ev.Y);
            break;
        case TBackendEvent::ScreenSaverDue:
            if (f) Post(h, WM_SYSCOMMAND, SC_SCREENSAVE, 0);
            break;
        case TBackendEvent::OpenFailed: {
            // The box it would have had, had the handler refused at once.
            auto it = std::find_if(handedOver_.begin(), handedOver_.end(),
                                   [&](const auto& h) { return h.first == ev.Text; });
            const WPARAM id = nextLateBox_++;
            lateBoxes_.emplace_back(id,
                                    it != handedOver_.end() ? it->second : "No program could show " + ev.Text + ".");
            Post(0, CM_OPENFAILED, id, 0);
            break;
        }
        case TBackendEvent::MonitorAdded:
            if (OnMonitorAdded) OnMonitorAdded(ev.X);
            break;
        case TBackendEvent::Quit:
            displayGone_ = true;
            Terminate();
            break;
        case TBackendEvent::None:
            break;
    }
}

// ---------------------------------------------------------------- timers

uint64_t TApplication::TickUs() const {
    const uint64_t frame = backend_->FrameUs();
    return frame ? frame : TimerTickUs;
}

uint32_t TApplication::SetTimer(TTimer* t, unsigned ms) {
    const uint64_t tick = TickUs();
    const uint64_t wanted = static_cast<uint64_t>(std::max(ms, 1u)) * 1000;
    // Rounds up to whole ticks: 20 ms is 20000 us, which on a tick of 15625 becomes 2 ticks, 31250
    // us. An interval of 0 counts as 1 ms and so takes one tick.
    const uint64_t period = std::max<uint64_t>(1, (wanted + tick - 1) / tick) * tick;
    // Due on the first tick at or after the interval has passed.
    const uint64_t due = (backend_->NowUs() + wanted + tick - 1) / tick * tick;
    const uint32_t id = g_nextTimer++;
    // The pointer is borrowed: the timer must be killed before its TTimer goes, as Dispatch calls
    // Fire through it.
    timers_.push_back({id, t, period, due});
    return id;
}

void TApplication::KillTimer(uint32_t id) {
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [id](const Timer& t) { return t.id == id; }),
                  timers_.end());
}

std::optional<uint64_t> TApplication::HeldTo(const Timer& t) const {
    const TCustomForm* f = nullptr;
    for (const TComponent* c = t.timer->Owner(); c && !f; c = c->Owner()) f = dynamic_cast<const TCustomForm*>(c);
    if (!f) return std::nullopt;
    const auto held = f->HeldUntilUs();
    if (!held || *held <= t.dueUs) return std::nullopt;
    return t.dueUs + (*held - t.dueUs + t.periodUs - 1) / t.periodUs * t.periodUs;
}

std::optional<uint64_t> TApplication::NextDeadlineUs() const {
    std::optional<uint64_t> next;
    for (const Timer& t : timers_) {
        if (t.burst > 0) return backend_->NowUs();
        uint64_t at = t.dueUs;
        if (const auto to = HeldTo(t)) at = t.owedToUs = *to;
        if (!next || at < *next) next = at;
    }
    // A repaint put off is due when its window shows again, timers or not.
    for (const TCustomForm* f : windows_)
        if (f->OwesPaint())
            if (const auto held = f->HeldUntilUs(); held && (!next || *held < *next)) next = held;
    return next;
}

// ---------------------------------------------------------------- errors, help, cursor

void TApplication::Report(const std::string& line) {
    if (OnReport) OnReport(line);
    else std::fprintf(stderr, "%s\n", line.c_str());
}

void TApplication::ShowException(const std::exception& e) {
    std::string text = std::string(e.what()) + ".";
    if (const auto* x = dynamic_cast<const Exception*>(&e); x && !x->Detail().empty()) text += "\n" + x->Detail();
    MessageBox(text, title_, TBoxIcon::Stop);
}

void TApplication::MessageBox(const std::string& text, const std::string& caption, TBoxIcon icon) {
    FlushPresents();
    if (desktop_ && desktop_->MessageBox(text, caption, icon) == TBoxShown::ByDriver) return;
    // A box now would be gone before anyone could read it, or there is no
    // form for one: the text must not be lost.
    if (terminated_ || quitPending_ || !messageFormMaker_) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        return;
    }
    TCustomForm* owner = activeForm_;
    if (!owner && mainForm_ && mainForm_->Visible() && mainForm_->HandleAllocated()) owner = mainForm_;
    const TSize screen = backend_->ScreenSize();
    TRect around{0, 0, screen.cx, screen.cy};
    if (owner) {
        const TRect b = owner->BoundsRect();
        around = {b.Left, b.Top - owner->ClientTop(), b.Right, b.Bottom};
    }
    const HWND ownerHwnd = owner ? owner->Handle() : 0;

    const std::unique_ptr<TCustomForm> made = messageFormMaker_(text, caption, icon, around, screen);
    TCustomForm& box = *made;
    if (owner && owner->HandleAllocated()) box.SetOwnerWindow(owner->BackendWindow());
    modal_.push_back(&box);
    try {
        box.Show();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s (%s)\n", caption.c_str(), text.c_str(), e.what());
    }
    while (box.Visible() && box.HandleAllocated() && !terminated_) HandleMessage();
    modal_.pop_back();
    if (box.Visible()) box.Hide();
    if (TCustomForm* o = FindWindow(ownerHwnd); o && !terminated_ && o->Visible() && o->HandleAllocated())
        backend_->FocusWindow(o->BackendWindow());
}

bool TApplication::HelpCommand(int command, intptr_t /*data*/) {
    if (command == HELP_QUIT) return true;
    if (helpFile_.empty() && helpPage_.empty()) {
        MessageBox("No help file is set.", title_, TBoxIcon::Stop);
        return false;
    }
    namespace fs = std::filesystem;
    // Absolute, so that no viewer can take the name for an option; empty
    // when the file cannot be read.
    const auto readable = [](const std::string& name) {
        if (name.empty()) return fs::path();
        std::error_code ec;
        fs::path path = fs::absolute(fs::path(name), ec);
        if (ec) path = name;
        const bool ok = fs::is_regular_file(path, ec) && std::ifstream(path, std::ios::binary).good();
        return ok ? path : fs::path();
    };
    // A handler that refuses at once and one that fails a moment later
    // (xdg-open with no browser to run) get the same box.
    const auto open = [this](const fs::path& path, const std::string& failed) {
        const std::string name = path.string();
        if (!desktop_ || !desktop_->OpenWithDesktop(name)) {
            MessageBox(failed, title_, TBoxIcon::Stop);
            return false;
        }
        auto it = std::find_if(handedOver_.begin(), handedOver_.end(), [&](const auto& h) { return h.first == name; });
        if (it == handedOver_.end()) handedOver_.emplace_back(name, failed);
        else it->second = failed;
        return true;
    };
    // The help file recorded at start-up comes first, where it is there.
    if (const fs::path file = readable(helpFile_); !file.empty())
        return open(file, "No program could show the help file " + helpFile_ + ".");
    if (const fs::path page = readable(helpPage_); !page.empty())
        return open(page,
                    "No program could show the help.\nIts page is " + page.string() + ": open it in a web browser.");
    std::string text = "Cannot open the help file " + (helpFile_.empty() ? helpPage_ : helpFile_);
    if (!helpFile_.empty() && !helpPage_.empty()) text += " nor the help page " + helpPage_;
    MessageBox(text + ".", title_, TBoxIcon::Stop);
    return false;
}

// The backend is called when the count crosses between -1 and 0. Two hides from 0 give -1 and -2
// with one call, and it then takes two shows to bring the cursor back.
int TApplication::ShowCursor(bool show) {
    const bool before = cursorCount_ >= 0;
    cursorCount_ += show ? 1 : -1;
    const bool after = cursorCount_ >= 0;
    if (before != after) backend_->SetCursorVisible(after);
    return cursorCount_;
}

// ---------------------------------------------------------------- Windows functions

bool GetCursorPos(TPoint& p) {
    // Without an application p is left untouched.
    if (!Application) return false;
    p = Application->Backend().CursorPos();
    return true;
}

int ShowCursor(bool show) { return Application ? Application->ShowCursor(show) : 0; }

int GetSystemMetrics(int index) {
    if (!Application) return 0;
    const TSize s = Application->Backend().ScreenSize();
    switch (index) {
        case SM_CXSCREEN:
            return s.cx;
        case SM_CYSCREEN:
            return s.cy;
        default:
            return 0;
    }
}

LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM /*lParam*/) {
    if (!Application) return 0;
    TCustomForm* f = Application->FindWindow(hwnd);
    if (msg != WM_SYSCOMMAND || !f) return 0;
    switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            Application->SendMessage(hwnd, WM_CLOSE, 0, 0);
            break;
        case SC_MAXIMIZE:
            f->SetWindowState(wsMaximized);
            break;
        case SC_MINIMIZE:
            f->SetWindowState(wsMinimized);
            break;
        case SC_RESTORE:
            f->SetWindowState(wsNormal);
            break;
        case SC_SCREENSAVE:
            Application->StartScreenSaver();
            break;
        default:
            break;
    }
    return 0;
}

}  // namespace zemtor
