/*
 * Plays the part of a display in plain memory: windows live in a list ordered bottom to top, and
 * what they present is copied into one screen bitmap, clipped by the windows above. Injected input
 * and window changes become events in one queue, which the program's loop drains through
 * PollEvent. When the queue is empty, WaitEvent moves the virtual clock on or queues a Quit.
 * Focus, the button grab and the held modifiers are shared state that decides where an event goes
 * and what it carries, so the order of calls is the order of events. At the end a factory builds a
 * backend from a request, sized by its scale.
 */
#include "platform/backend/headless/HeadlessBackend.h"

#include <algorithm>
#include <utility>

#include "platform/core/Core.h"
#include "platform/graphics/Png.h"
#include "platform/backend/Drivers.h"
#include "platform/backend/Monitors.h"

namespace zemtor {

namespace {

// The mask of a button in buttons_: 1, 2 and 3 give 1, 2 and 4. Other numbers give 0, so they
// neither count as held nor keep the grab.
int Bit(int button) { return button >= 1 && button <= 3 ? 1 << (button - 1) : 0; }

// a minus b: at most four rectangles.
void Subtract(const TRect& a, const TRect& b, std::vector<TRect>& out) {
    // For a = {0, 0, 100, 100} and b = {20, 30, 60, 70} the pieces are {0, 0, 100, 30}, {0, 70,
    // 100, 100}, {0, 30, 20, 70} and {60, 30, 100, 70}. If b covers a, nothing is added.
    const TRect i = a.Intersect(b);
    if (i.Empty()) {
        out.push_back(a);
        return;
    }
    // The strips above and below take a's full width, those at the sides only the height of the
    // overlap. So no two pieces overlap, and Present counts no pixel twice.
    if (a.Top < i.Top) out.push_back({a.Left, a.Top, a.Right, i.Top});
    if (i.Bottom < a.Bottom) out.push_back({a.Left, i.Bottom, a.Right, a.Bottom});
    if (a.Left < i.Left) out.push_back({a.Left, i.Top, i.Left, i.Bottom});
    if (i.Right < a.Right) out.push_back({i.Right, i.Top, a.Right, i.Bottom});
}

}  // namespace

// The size is checked before the bitmap gets it. Until told otherwise there is one monitor
// covering the screen, which MonitorFor and ScreenSize need, as they index the list without asking
// whether it is empty.
THeadlessBackend::THeadlessBackend(TSize screen) {
    if (screen.cx <= 0 || screen.cy <= 0 || screen.cx > kMaxScreenSide || screen.cy > kMaxScreenSide)
        throw Exception("Invalid screen size " + std::to_string(screen.cx) + "x" + std::to_string(screen.cy));
    screen_.SetSize(screen.cx, screen.cy);
    monitors_ = {TRect{0, 0, screen.cx, screen.cy}};
    shownAs_ = MakeViewport(screen, 1);
}

// Only WriteScreenPng uses the viewport; windows, input and Pixel stay in the screen's own pixels.
// It scales the whole screen bitmap, hence the demand for an equal size.
void THeadlessBackend::SetShownAs(const TViewport& view) {
    if (view.Logical != TSize{screen_.Width(), screen_.Height()})
        throw Exception("A viewport of " + std::to_string(view.Logical.cx) + "x" + std::to_string(view.Logical.cy) +
                        " for the screen of " + std::to_string(screen_.Width()) + "x" +
                        std::to_string(screen_.Height()));
    shownAs_ = view;
}

void THeadlessBackend::SetMonitors(const std::vector<TRect>& monitors) {
    const TRect whole{0, 0, screen_.Width(), screen_.Height()};
    if (monitors.empty()) throw Exception("No monitors");
    // Clipping changes a monitor that sticks out: on a screen 1920 wide, {1000, 0, 2000, 1080}
    // ends at 1920 and no longer equals itself. All are checked before the list is replaced, so a
    // refused list leaves the old one.
    for (const TRect& m : monitors)
        if (m.Empty() || m.Intersect(whole) != m)
            throw Exception("Monitor " + std::to_string(m.Width()) + "x" + std::to_string(m.Height()) + "+" +
                            std::to_string(m.Left) + "+" + std::to_string(m.Top) + " is not within the screen of " +
                            std::to_string(whole.Width()) + "x" + std::to_string(whole.Height()));
    monitors_ = monitors;
}

TRect THeadlessBackend::MonitorFor(const TRect& bounds) const {
    return monitors_[static_cast<size_t>(MonitorOf(monitors_, bounds))];
}

// The pointer leads into windows_, so it holds only until a window is created, destroyed or
// raised. Ids start at 1, and 0 stands for no window.
THeadlessBackend::Window* THeadlessBackend::Find(TWindowId id) {
    for (Window& w : windows_)
        if (w.id == id) return &w;
    return nullptr;
}

const THeadlessBackend::Window* THeadlessBackend::FindWindow(TWindowId id) const {
    return const_cast<THeadlessBackend*>(this)->Find(id);
}

std::vector<TWindowId> THeadlessBackend::StackingOrder() const {
    std::vector<TWindowId> ids;
    for (const Window& w : windows_)
        if (w.visible) ids.push_back(w.id);
    return ids;
}

// ---------------------------------------------------------------- windows

TWindowId THeadlessBackend::CreateWindow(const TWindowParams& params) {
    // A new window goes on top of the list but is hidden and queues no event; ShowWindow does the
    // rest.
    Window w;
    w.id = nextId_++;
    w.params = params;
    w.fullscreen = params.Fullscreen;
    // params.Bounds keeps the windowed rectangle even when the window starts full-screen, so that
    // SetFullscreen can go back to it.
    w.bounds = params.Fullscreen ? MonitorFor(params.Bounds) : params.Bounds;
    const TWindowId id = w.id;
    windows_.push_back(std::move(w));
    return id;
}

void THeadlessBackend::DestroyWindow(TWindowId id) {
    Window* w = Find(id);
    if (!w) return;
    // Copied out first, because the erase leaves w pointing at another window or past the end.
    const bool wasVisible = w->visible;
    const TRect area = w->bounds;
    windows_.erase(windows_.begin() + (w - windows_.data()));
    if (focused_ == id) focused_ = 0;  // gone: it hears nothing more
    if (grab_ == id) grab_ = 0;
    // Comes after the erase, so the destroyed window gets no Exposed event of its own.
    if (wasVisible) Uncover(area);
}

void THeadlessBackend::Raise(TWindowId id) {
    auto it = std::find_if(windows_.begin(), windows_.end(), [id](const Window& w) { return w.id == id; });
    if (it == windows_.end()) return;
    // Moves the window to the end, which is the top, and keeps the order of the others: raising 1
    // in 1, 2, 3 gives 2, 3, 1.
    std::rotate(it, it + 1, windows_.end());
}

void THeadlessBackend::ShowWindow(TWindowId id, bool visible) {
    Window* w = Find(id);
    if (!w || w->visible == visible) return;
    w->visible = visible;
    if (visible) {
        // Read before Raise, which shifts the elements: afterwards w may point at a different
        // window.
        const bool popup = w->params.Popup;
        Raise(id);
        if (!popup) FocusWindow(id);
    } else {
        const TRect area = w->bounds;
        // Queues a FocusOut and leaves the focus with no window; the next one down does not
        // inherit it.
        if (focused_ == id) FocusWindow(0);
        if (grab_ == id) grab_ = 0;
        Uncover(area);
    }
}

void THeadlessBackend::SetWindowBounds(TWindowId id, const TRect& screenBounds) {
    Window* w = Find(id);
    // A full-screen window stays where it is and only remembers the rectangle for its return to
    // windowed state.
    if (!w || w->fullscreen) {
        if (w) w->params.Bounds = screenBounds;
        return;
    }
    const TRect old = w->bounds;
    w->bounds = screenBounds;
    w->params.Bounds = screenBounds;
    if (w->visible) Uncover(old);
}

void THeadlessBackend::SetCaption(TWindowId id, const std::string& caption) {
    if (Window* w = Find(id)) w->params.Caption = caption;
}

void THeadlessBackend::SetFullscreen(TWindowId id, bool on) {
    Window* w = Find(id);
    if (!w || w->fullscreen == on) return;
    const TRect old = w->bounds;
    w->fullscreen = on;
    // The windowed rectangle chooses the monitor, and leaving full screen restores it, including a
    // change made by SetWindowBounds meanwhile.
    w->bounds = on ? MonitorFor(w->params.Bounds) : w->params.Bounds;
    if (w->visible) Uncover(old);
}

void THeadlessBackend::MinimizeWindow(TWindowId id) {
    // Only noted: the window stays visible, in its place in the stack, and keeps focus and pixels.
    if (Window* w = Find(id)) w->minimized = true;
}

void THeadlessBackend::Uncover(const TRect& area) {
    // Nothing of ours is there until the windows beneath draw again.
    screen_.FillRect(area, clBlack);
    // Goes by the windows as they are now, so callers change the list, the bounds or the visible
    // flag first. The event names the window but not the area.
    for (const Window& w : windows_)
        if (w.visible && !w.bounds.Intersect(area).Empty()) {
            TBackendEvent e;
            e.kind = TBackendEvent::Exposed;
            e.window = w.id;
            events_.push_back(e);
        }
}

void THeadlessBackend::Present(TWindowId id, const TBitmap& surface, const TRect& region) {
    auto it = std::find_if(windows_.begin(), windows_.end(), [id](const Window& w) { return w.id == id; });
    if (it == windows_.end() || !it->visible) return;
    ++presentCalls_;
    const TRect b = it->bounds;
    // The region is in window coordinates: it is cut to the surface and the window, moved to the
    // screen and cut again. With a 200x100 window at (-50, 10), {0, 0, 200, 100} becomes {-50, 10,
    // 150, 110}, then {0, 10, 150, 110}.
    const TRect r = region.Intersect({0, 0, surface.Width(), surface.Height()})
                        .Intersect({0, 0, b.Width(), b.Height()})
                        .Offset(b.Left, b.Top)
                        .Intersect({0, 0, screen_.Width(), screen_.Height()});
    if (r.Empty()) return;
    // Windows above this one keep their pixels.
    std::vector<TRect> pieces{r}, next;
    // Each visible window above cuts its rectangle out of all pieces left so far; once it is
    // covered entirely, no piece remains and nothing is copied.
    for (auto above = it + 1; above != windows_.end(); ++above) {
        if (!above->visible) continue;
        next.clear();
        for (const TRect& p : pieces) Subtract(p, above->bounds, next);
        pieces.swap(next);
    }
    for (const TRect& p : pieces) {
        // The piece is in screen coordinates, so it is shifted back by the window's corner to find
        // its source in the surface.
        screen_.CopyRect(p.Left, p.Top, surface, p.Offset(-b.Left, -b.Top));
        presentedPixels_ += static_cast<uint64_t>(p.Width()) * static_cast<uint64_t>(p.Height());
    }
}

uint32_t* THeadlessBackend::SurfaceMemory(TWindowId id, TSize size, int& stride) {
    Window* w = Find(id);
    if (!w) return nullptr;
    // What was offered before is gone, as a display's window surface is.
    w->memory = TPixelBlock();
    // Only memory of exactly the window's size is offered. On a refusal the earlier offer is
    // already freed and stride is left as it was.
    if (!offersMemory_ || size.cx <= 0 || size.cy <= 0 || size.cx != w->bounds.Width() || size.cy != w->bounds.Height())
        return nullptr;
    // In pixels: a window 800 wide gets rows of 803, so a caller must step by stride, not by
    // width. What is written here reaches the screen only through Present.
    stride = size.cx + kMemorySlack;
    w->memory = TPixelBlock(static_cast<size_t>(stride) * static_cast<size_t>(size.cy));
    return w->memory.Data();
}

// ---------------------------------------------------------------- events and time

bool THeadlessBackend::PollEvent(TBackendEvent& out) {
    if (events_.empty()) return false;
    out = std::move(events_.front());
    events_.pop_front();
    return true;
}

void THeadlessBackend::WaitEvent(std::optional<uint64_t> deadlineUs) {
    ++waits_;
    // Runs only with an empty queue. Input it injects ends the wait at the next line, with the
    // clock unmoved.
    if (events_.empty() && OnIdle) OnIdle();
    if (!events_.empty()) return;
    // With a limit of 1000000, a deadline of 16667 sets the clock to 16667 and queues nothing; one
    // of 1200000 stops it at 1000000 and queues Quit. A deadline equal to the limit still passes.
    // The max keeps a deadline already past from turning the clock back.
    if (deadlineUs && (!limit_ || *deadlineUs <= *limit_)) {
        now_ = std::max(now_, *deadlineUs);
        return;
    }
    if (limit_) now_ = std::max(now_, *limit_);
    TBackendEvent e;
    e.kind = TBackendEvent::Quit;
    events_.push_back(e);
}

// ---------------------------------------------------------------- input

TWindowId THeadlessBackend::WindowAt(TPoint p) const {
    // From the top down, so the first hit is the window the user would see there.
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it)
        if (it->visible && it->bounds.Contains(p)) return it->id;
    return 0;
}

TBackendEvent THeadlessBackend::MouseEvent(TBackendEvent::Kind kind) {
    TBackendEvent e;
    e.kind = kind;
    // A grab outranks the pointer's place, so a drag goes on outside its window and X or Y may be
    // negative: the cursor at (90, 50) and a window at (100, 40) give (-10, 10).
    e.window = grab_ ? grab_ : WindowAt(cursor_);
    e.ScreenX = cursor_.x;
    e.ScreenY = cursor_.y;
    if (const Window* w = Find(e.window)) {
        e.X = cursor_.x - w->bounds.Left;
        e.Y = cursor_.y - w->bounds.Top;
    }
    e.Shift = shift_;
    e.Ctrl = ctrl_;
    e.Alt = alt_;
    return e;
}

void THeadlessBackend::MoveMouse(int x, int y) {
    // Stored before the event is made, which reads it. Over bare screen no event is queued, yet
    // CursorPos still moves.
    cursor_ = {x, y};
    TBackendEvent e = MouseEvent(TBackendEvent::MouseMove);
    if (e.window) events_.push_back(e);
}

void THeadlessBackend::PressButton(int button) {
    TWindowId target = grab_ ? grab_ : WindowAt(cursor_);
    if (!target) return;
    // Click to focus, as window managers do.
    const Window* w = Find(target);
    // Focus changes ahead of the MouseDown, so the window hears FocusIn before the press. Further
    // buttons pressed during a grab leave the focus alone.
    if (!grab_ && target != focused_ && w && !w->params.Popup) FocusWindow(target);
    grab_ = target;
    buttons_ |= Bit(button);
    TBackendEvent e = MouseEvent(TBackendEvent::MouseDown);
    e.Button = button;
    events_.push_back(e);
}

void THeadlessBackend::ReleaseButton(int button) {
    // Made before the grab is dropped, so that the window where the press began hears the release
    // even if the pointer has left it.
    TBackendEvent e = MouseEvent(TBackendEvent::MouseUp);
    e.Button = button;
    buttons_ &= ~Bit(button);
    // The grab lasts until the last button is up: with left and right held buttons_ is 3, and
    // releasing left leaves 2.
    if (buttons_ == 0) grab_ = 0;
    if (e.window) events_.push_back(e);
}

void THeadlessBackend::ReleaseButtonUnseen(int button) {
    TBackendEvent e = MouseEvent(TBackendEvent::MouseUp);
    // The event is queued even so, unlike in ReleaseButton, which drops one without a window.
    e.window = 0;
    e.Button = button;
    buttons_ &= ~Bit(button);
    if (buttons_ == 0) grab_ = 0;
    events_.push_back(e);
}

void THeadlessBackend::Wheel(int delta) {
    TBackendEvent e = MouseEvent(TBackendEvent::MouseWheel);
    e.Delta = delta;
    if (e.window) events_.push_back(e);
}

void THeadlessBackend::KeyEvent(TBackendEvent::Kind kind, int vk, bool shift, bool ctrl, bool alt) {
    // The modifier keys themselves change the held state, as on a keyboard.
    const bool down = kind == TBackendEvent::KeyDown;
    // Done before the focus check, so a modifier pressed while no window has the focus still
    // counts for later keys and mouse events.
    if (vk == 0x10) shift_ = down;
    if (vk == 0x11) ctrl_ = down;
    if (vk == 0x12) alt_ = down;
    if (!focused_) return;
    TBackendEvent e;
    e.kind = kind;
    e.window = focused_;
    e.Key = vk;
    // The arguments add to the held modifiers for this one event and are not remembered.
    e.Shift = shift || shift_;
    e.Ctrl = ctrl || ctrl_;
    e.Alt = alt || alt_;
    events_.push_back(e);
}

void THeadlessBackend::PressKey(int vk, bool shift, bool ctrl, bool alt) {
    KeyEvent(TBackendEvent::KeyDown, vk, shift, ctrl, alt);
}

void THeadlessBackend::ReleaseKey(int vk, bool shift, bool ctrl, bool alt) {
    KeyEvent(TBackendEvent::KeyUp, vk, shift, ctrl, alt);
}

void THeadlessBackend::TypeText(const std::string& utf8) {
    if (!focused_ || utf8.empty()) return;
    TBackendEvent e;
    e.kind = TBackendEvent::TextInput;
    e.window = focused_;
    e.Text = utf8;
    e.Shift = shift_;
    e.Ctrl = ctrl_;
    e.Alt = alt_;
    events_.push_back(e);
}

void THeadlessBackend::FocusWindow(TWindowId id) {
    if (id == focused_) return;
    // An unknown id leaves the focus where it is. Otherwise the old window's FocusOut is queued
    // before the new one's FocusIn.
    if (id && !Find(id)) return;
    if (focused_) {
        TBackendEvent e;
        e.kind = TBackendEvent::FocusOut;
        e.window = focused_;
        events_.push_back(e);
    }
    focused_ = id;
    if (id) {
        TBackendEvent e;
        e.kind = TBackendEvent::FocusIn;
        e.window = id;
        events_.push_back(e);
    }
}

// Only asks: the window stays until DestroyWindow is called.
void THeadlessBackend::RequestClose(TWindowId id) {
    TBackendEvent e;
    e.kind = TBackendEvent::CloseRequest;
    e.window = id;
    events_.push_back(e);
}

void THeadlessBackend::DisconnectDisplay() {
    TBackendEvent e;
    e.kind = TBackendEvent::Quit;
    // Goes to the end of the queue, so input injected earlier is still read first.
    events_.push_back(e);
}

// ---------------------------------------------------------------- desktop

TBoxShown THeadlessBackend::MessageBox(const std::string& text, const std::string& caption, TBoxIcon icon) {
    boxes_.push_back({text, caption, icon, boxesDrawn_});
    // Tells the caller who shows the box: the application, or this driver, for which recording it
    // is enough.
    return boxesDrawn_ ? TBoxShown::ByApplication : TBoxShown::ByDriver;
}

bool THeadlessBackend::OpenWithDesktop(const std::string& path) {
    // Nothing is launched; the path is recorded even when the result is set to failure.
    opened_.push_back(path);
    return openResult_;
}

std::vector<std::string> THeadlessBackend::UnseenMessageBoxes() const {
    std::vector<std::string> unseen;
    for (const Box& b : boxes_)
        if (!b.Drawn) unseen.push_back(b.Caption + ": " + b.Text);
    return unseen;
}

bool THeadlessBackend::WriteScreenPng(const std::string& path, std::string* error) const {
    // At factor 1 the screen is the picture. Otherwise it is scaled into a bitmap of the display's
    // size, so a 1920x1080 screen shown at 2 gives a 3840x2160 file.
    if (shownAs_.Integral() && shownAs_.Num == 1) return zemtor::WritePng(screen_, path, error);
    const TSize size = shownAs_.Physical;
    TBitmap shot(size.cx, size.cy);
    TPixelScaler scaler;
    scaler.SetViewport(shownAs_);
    scaler.Draw(screen_, {0, 0, size.cx, size.cy}, shot.ScanLine(0), static_cast<size_t>(shot.Stride()));
    return zemtor::WritePng(shot, path, error);
}

namespace {

// The screen as the scale makes it, standing for the screen asked for.
// Auto goes by the primary monitor's height, where the scene proper is.
std::unique_ptr<TBackend> CreateHeadless(const TBackendRequest& request, std::string*) {
    const std::vector<TRect>& monitors = request.Monitors;
    // For a request of 3840x2160 with automatic scale and no monitors, 2160 / 1080 gives 2 and the
    // backend's screen becomes 1920x1080.
    const int scale = ResolveScale(request.Display.Scale,
                                   monitors.empty() ? request.ScreenSize.cy : monitors[0].Height());
    const TViewport view = MakeViewport(request.ScreenSize, scale);
    auto headless = std::make_unique<THeadlessBackend>(view.Logical);
    headless->SetShownAs(view);
    if (!monitors.empty()) {
        std::vector<TRect> ours;
        ours.reserve(monitors.size());
        // Monitors come in display pixels and are turned into ours, then clipped, since
        // SetMonitors raises an error for one that reaches past the screen.
        for (const TRect& m : monitors)
            ours.push_back(MonitorInOurs(m, scale).Intersect({0, 0, view.Logical.cx, view.Logical.cy}));
        headless->SetMonitors(ours);
    }
    headless->SetTimeLimitUs(request.TimeLimitUs);
    return headless;
}

}  // namespace

// A screen in memory can always be had.
extern const TDriverEntry kHeadlessDriver{"headless", TDriver::Headless,
                                          [](const TBackendRequest&, std::string*) { return true; }, CreateHeadless};

}  // namespace zemtor
