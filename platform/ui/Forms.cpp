/*
 * Ties a tree of controls to one backend window: it keeps the pixels in a surface, sends input to
 * the right control, and runs focus, showing and dragging. Painting goes in stages: invalidated
 * areas gather in dirty_, TakeDirty moves them to toPaint_, WM_PAINT draws them on the surface and
 * notes them in toPresent_, and TakePresents hands them out, scaled first if the window has a
 * pane. Controls work in client coordinates, while the surface has clientTop_ more rows at the top
 * for the menu bar. Event handlers may remove controls, hide the form or end a drag, so the code
 * compares its pointers and flags again after calling them.
 */
#include "platform/ui/Forms.h"

#include <cstdlib>

#include "platform/ui/Application.h"
#include "platform/ui/Menus.h"

namespace zemtor {

namespace {

// The MK_ flag of the button a press message is about.
WPARAM PressedButton(UINT msg) {
    // RouteMouse calls this for moves, releases and the wheel too, and those land in the default
    // case; it uses the answer for presses alone.
    switch (msg) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            return MK_LBUTTON;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
            return MK_RBUTTON;
        default:
            return MK_MBUTTON;
    }
}

// Walks up from p through its parents, so a control counts as inside itself and a null p is inside
// nothing.
bool Inside(const TControl* p, const TControl* c) {
    for (; p; p = p->Parent())
        if (p == c) return true;
    return false;
}

// An owner is told before the components it owns. The count is read again on each pass, so a
// component added by a Loaded call is still reached.
void FinishLoading(TComponent* c) {
    if (c->Loading()) c->Loaded();
    for (int i = 0; i < c->ComponentCount(); ++i) FinishLoading(c->Components(i));
}

// A control comes before its own children, and w itself is left out. Hidden or disabled controls
// are collected as well; SelectNext sorts them out.
void CollectTabOrder(const TWinControl* w, std::vector<TWinControl*>& out) {
    for (TWinControl* c : w->TabList()) {
        out.push_back(c);
        CollectTabOrder(c, out);
    }
}

// Depth first, in painting order; the first control that takes the key ends it.
bool OfferDialogKey(TWinControl* w, uint16_t key, TShiftState shift) {
    for (size_t i = 0; i < w->Controls().size(); ++i) {
        auto* c = dynamic_cast<TWinControl*>(w->Controls()[i]);
        // Skipping a hidden or disabled control skips everything inside it too.
        if (!c || !c->Visible() || !c->ControlEnabled()) continue;
        if (c->DialogKey(key, shift) || OfferDialogKey(c, key, shift)) return true;
    }
    return false;
}

// Keeps a short list of rectangles that covers what was added, possibly with some excess. An r
// that lies within an entry adds nothing, and one that overlaps an entry widens it: (0,0,10,10)
// and (5,5,20,20) become (0,0,20,20). A widened entry is not compared with the others again, so
// entries may overlap one another.
void AddRegion(std::vector<TRect>& list, const TRect& r) {
    for (TRect& d : list) {
        if (d.Intersect(r) == r) return;
        if (!d.Intersect(r).Empty()) {
            d = d.Union(r);
            return;
        }
    }
    list.push_back(r);
    // Many small pieces cost more to show one by one than their hull.
    if (list.size() > 32) list.assign(1, Hull(list));
}

}  // namespace

// A form starts hidden and without a backend window; that is made at the first showing. The
// surface has its size from the start, in memory of its own.
TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner) {
    visible_ = false;
    width_ = 320;
    height_ = 240;
    surface_.SetSize(width_, height_);
    if (Application) hwnd_ = Application->RegisterForm(this);
}

TCustomForm::~TCustomForm() {
    menus::Cancel(this);
    if (Application) {
        Application->UnregisterForm(this);
        // The surface may be drawing in memory that belongs to the window, so it has to leave it
        // before the window is destroyed.
        surface_.UseOwnMemory();
        if (window_) Application->Backend().DestroyWindow(window_);
    }
    window_ = 0;
}

// Forgets the window without destroying it and without calling OnHide. With window_ at zero, the
// destructor does not destroy it a second time.
void TCustomForm::Detach() {
    surface_.UseOwnMemory();  // the window goes next
    window_ = 0;
    visible_ = false;
}

// Lets the surface draw straight into memory the backend keeps for the window. UnlessHeld keeps
// memory already borrowed, Again asks anew. If the backend has none to give, the surface stays on
// its own memory and painting works as before. The surface must have its final size first, since
// that is the size asked for.
void TCustomForm::HoldSurfaceInWindow(TAskMemory ask) {
    if (!window_ || !Application) return;
    if (surface_.BorrowsMemory() && ask == TAskMemory::UnlessHeld) return;
    // Asking may free the memory held so far: out of it first.
    surface_.UseOwnMemory();
    int stride = 0;
    TBackend& b = Application->Backend();
    if (uint32_t* m = b.SurfaceMemory(window_, {surface_.Width(), surface_.Height()}, stride))
        surface_.UseMemory(m, stride, b.SurfaceMemoryBlack(window_));
}

void TCustomForm::SetCaption(const std::string& c) {
    caption_ = c;
    if (window_ && Application) Application->Backend().SetCaption(window_, c);
}

void TCustomForm::SetBounds(int left, int top, int width, int height) {
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    // Without a change nothing is repainted or realigned and the backend is not called.
    if (left == left_ && top == top_ && width == width_ && height == height_) return;
    left_ = left;
    top_ = top;
    const bool resized = width != width_ || height != height_;
    width_ = width;
    height_ = height;
    // All of it is painted again below: a new size starts black, so that
    // nothing of the old frame is copied around only to be painted over.
    if (resized) surface_.Renew(width_, height_ + clientTop_);
    // The fields already hold the new size here. If the backend reports that same size back,
    // WindowResized takes its short way out and does not align the controls again.
    if (window_ && Application) Application->Backend().SetWindowBounds(window_, WindowBounds());
    HoldSurfaceInWindow(TAskMemory::UnlessHeld);
    InvalidateAll();
    BoundsChanged();
    AlignControls();
}

// The opposite way to SetBounds: the window has its new size already, so the backend is not told.
// With a bar 20 high, a window of 640 by 500 leaves a client area of 640 by 480.
void TCustomForm::WindowResized(int w, int h) {
    h -= clientTop_;  // the window holds the menu bar too
    if (w == width_ && h == height_) {
        // The driver may have new memory for the window now; frames shown
        // from the old meanwhile may not have reached the screen.
        const bool held = surface_.BorrowsMemory();
        HoldSurfaceInWindow(TAskMemory::Again);
        if (held) InvalidateAll();
        return;
    }
    width_ = std::max(w, 0);
    // A window lower than the menu bar would give a negative height here.
    height_ = std::max(h, 0);
    surface_.Renew(width_, height_ + clientTop_);  // all painted again below
    HoldSurfaceInWindow(TAskMemory::Again);
    InvalidateAll();
    BoundsChanged();
    AlignControls();
}

TMonitor TCustomForm::Monitor() const {
    if (!Screen) return {0, BoundsRect()};
    return Screen->MonitorFromRect(BoundsRect());
}

void TCustomForm::SetMenu(TMainMenu* m) {
    if (m == menu_) return;
    // An open menu belongs to the menu being replaced, so it is closed while menu_ still points
    // there.
    menus::Cancel(this);
    menu_ = m;
    clientTop_ = m ? menus::kBarHeight : 0;
    // The client area keeps its size; surface and window grow or shrink by the height of the bar.
    surface_.SetSize(width_, height_ + clientTop_);
    if (window_ && Application) Application->Backend().SetWindowBounds(window_, WindowBounds());
    HoldSurfaceInWindow(TAskMemory::UnlessHeld);
    InvalidateAll();
}

void TCustomForm::SetWindowState(TWindowState s) {
    if (s == windowState_) return;
    const TWindowState old = windowState_;
    windowState_ = s;
    TBackend* b = Application ? &Application->Backend() : nullptr;
    if (s == wsMaximized) {
        // Saved before SetBounds overwrites the fields, because going back from maximized reads
        // it.
        restoreBounds_ = BoundsRect();
        const TRect area = Screen ? Monitor().BoundsRect : TRect{0, 0, width_, height_};
        SetBounds(area.Left, area.Top, area.Width(), area.Height());
        // A borderless window is also made fullscreen by the backend; one with a border just gets
        // the monitor's bounds.
        if (window_ && b && borderStyle_ == bsNone) b->SetFullscreen(window_, true);
    } else if (s == wsMinimized) {
        if (window_ && b) b->MinimizeWindow(window_);
    } else if (old == wsMaximized) {
        if (window_ && b && borderStyle_ == bsNone) b->SetFullscreen(window_, false);
        SetBounds(restoreBounds_.Left, restoreBounds_.Top, restoreBounds_.Width(), restoreBounds_.Height());
    }
}

// ---------------------------------------------------------------- showing

void TCustomForm::SetVisible(bool v) {
    if (v == visible_) {
        // Showing a form that is already visible brings it to activation and does not run OnShow
        // again.
        if (v && Application) Application->ActivateForm(this);
        return;
    }
    ShowingChanged(v);
}

void TCustomForm::CreateWindowNow() {
    if (!Application) throw Exception("No application to show the window");
    TWindowParams p;
    p.Caption = caption_;
    p.Bounds = WindowBounds();
    p.Borderless = borderStyle_ == bsNone;
    p.Resizable = borderStyle_ == bsSizeable || borderStyle_ == bsSizeToolWin;
    p.SystemMenu = (borderIcons_ & biSystemMenu) != 0;
    p.MinimizeBox = (borderIcons_ & biMinimize) != 0;
    p.MaximizeBox = (borderIcons_ & biMaximize) != 0;
    // A form maximized before it had a window could not pass that on in SetWindowState, so it is
    // passed on at creation.
    p.Fullscreen = windowState_ == wsMaximized && borderStyle_ == bsNone;
    p.Owner = ownerWindow_;
    window_ = Application->Backend().CreateWindow(p);
    if (!window_) throw Exception("Cannot create a window");
    // Both calls need window_ to be set; without it the first returns at once and the second finds
    // no pane.
    HoldSurfaceInWindow(TAskMemory::UnlessHeld);
    FollowPane();
}

void TCustomForm::ShowingChanged(bool show) {
    if (show) {
        // Done at each showing, not just the first, so a form moved by the user is centred again
        // when it is next shown. A maximized form keeps its place.
        if (position_ == poScreenCenter && windowState_ != wsMaximized && Application) {
            const TRect screen = Screen ? Screen->Monitors(0).BoundsRect : TRect{};
            // The whole window is centred, menu bar included.
            SetBounds(screen.Left + (screen.Width() - width_) / 2,
                      screen.Top + (screen.Height() - height_ - clientTop_) / 2 + clientTop_, width_, height_);
        }
        if (!window_) CreateWindowNow();
        // Set before OnShow, so that the handler sees a visible form and can hide it again.
        visible_ = true;
        CallSafely(OnShow);
        if (!visible_ || !window_) return;  // OnShow hid it again
        // The whole form is painted next, which covers whatever was still waiting.
        dirty_.clear();
        toPaint_.clear();
        // Painted before the window appears, so that its first frame is complete.
        PaintRegion(PaintableRect());
        Application->Backend().ShowWindow(window_, true);
        Application->FlushPresents();
        shownOnce_ = true;
        Application->ActivateForm(this);
    } else {
        // Menu, drag and capture are let go before OnHide runs, so the handler finds no input
        // still in progress.
        menus::Cancel(this);
        EndDrag(TDragEnd::Cancel);
        capture_ = nullptr;
        visible_ = false;
        CallSafely(OnHide);
        if (Application) Application->DeactivateForm(this);
        if (window_ && Application) Application->Backend().ShowWindow(window_, false);
        // Nothing pending is worth keeping, as the next showing paints the whole form.
        dirty_.clear();
        toPaint_.clear();
        toPresent_.clear();
        paneDraws_.clear();
        panePresents_.clear();
    }
}

void TCustomForm::DoCreate() { CallSafely(OnCreate); }

void TCustomForm::DestroyHandle() {
    // Hidden first, so that OnHide and the deactivation still run with the window in place. The
    // form itself lives on, and showing it again makes a new window.
    if (visible_) ShowingChanged(false);
    surface_.UseOwnMemory();
    if (window_ && Application) Application->Backend().DestroyWindow(window_);
    window_ = 0;
}

// An error in the handler is shown to the user and the caller carries on, so a failing OnShow does
// not stop the form from appearing. Without an Application to show it, or when it is not a
// std::exception, it goes on to the caller.
void TCustomForm::CallSafely(const TNotifyEvent& ev) {
    if (!ev) return;
    try {
        ev(this);
    } catch (const std::exception& e) {
        if (!Application) throw;
        Application->ShowException(e);
    }
}

// OnClose may change the action, and caNone refuses the closing. For the main form any other
// action ends the application, even caMinimize.
void TCustomForm::Close() {
    TCloseAction action = caHide;
    if (OnClose) OnClose(this, action);
    if (action == caNone) return;
    if (Application && Application->MainForm() == this) {
        Application->Terminate();
        return;
    }
    switch (action) {
        case caHide:
            Hide();
            break;
        case caMinimize:
            SetWindowState(wsMinimized);
            break;
        case caFree:
            Release();
            break;
        default:
            break;
    }
}

void TCustomForm::Release() {
    if (Application) Application->ReleaseForm(this);
}

bool TCustomForm::Active() const { return Application && Application->ActiveForm() == this; }

void TCustomForm::ReadForm(const std::function<void()>& build) {
    BeginLoading();
    try {
        build();
    } catch (...) {
        // Loading is ended on failure too, or the components built so far would stay in the
        // loading state. The error then goes on to the caller.
        FinishLoading(this);
        throw;
    }
    FinishLoading(this);
}

// ---------------------------------------------------------------- focus

void TCustomForm::SetActiveControl(TWinControl* c) {
    // Passing the form itself means that no control is active.
    if (c == this) c = nullptr;
    if (c && (c->ParentForm() != this || !c->CanFocus()))
        throw Exception("Cannot focus a disabled or invisible window");
    activeControl_ = c;
    // An inactive form just remembers the control; DoActivate gives it the focus later.
    if (Active()) SetFocusedControl(c);
}

void TCustomForm::SetFocusedControl(TWinControl* c) {
    if (c == focused_) return;
    TWinControl* old = focused_;
    // Changed before DoExit, so that a handler sees the new state and may move the focus itself.
    // The check below then notices and skips DoEnter for a control that no longer has it.
    focused_ = c;
    if (old) {
        old->Invalidate();
        old->DoExit();
    }
    if (focused_ != c || !c) return;  // OnExit moved the focus elsewhere
    c->Invalidate();
    c->DoEnter();
}

bool TCustomForm::SelectNext(TWinControl* from, bool forward) {
    std::vector<TWinControl*> all, list;
    CollectTabOrder(this, all);
    for (TWinControl* c : all)
        if (c->TabStop() && c->CanFocus()) list.push_back(c);
    if (list.empty()) return false;
    const int n = static_cast<int>(list.size());
    // A control that is not in the list, null included, leaves i at -1: forward then gives the
    // first control and backward the last.
    int i = -1;
    for (int k = 0; k < n; ++k)
        if (list[k] == from) i = k;
    // Wraps at both ends. With three controls, forward from index 2 gives 3 % 3 = 0, and backward
    // from index 0 gives (0 - 1 + 3) % 3 = 2.
    const int next = forward ? (i + 1) % n : (i < 0 ? n - 1 : (i - 1 + n) % n);
    SetActiveControl(list[next]);
    return true;
}

void TCustomForm::DoActivate() {
    if (OnActivate) OnActivate(this);
    // The handler may have activated another form, and then the focus is no longer ours to set.
    if (!Active()) return;
    // The focus goes back where it was, or to the first control in tab order.
    TWinControl* target = activeControl_ && activeControl_->CanFocus() ? activeControl_ : nullptr;
    if (!target) {
        activeControl_ = nullptr;
        if (!SelectNext(nullptr, true)) SetFocusedControl(nullptr);
        return;
    }
    // SetFocusedControl does nothing for a control that already has the focus, which is the usual
    // case when the window comes back. Such a control is told through WindowFocusChanged instead.
    const bool kept = target == focused_;
    SetFocusedControl(target);
    if (kept && focused_ == target) target->WindowFocusChanged(true);
}

void TCustomForm::DoDeactivate() {
    menus::Cancel(this);
    EndDrag(TDragEnd::Cancel);
    capture_ = nullptr;
    // focused_ is kept and DoExit is not called: the control has lost the window's focus, not its
    // place in the form. DoActivate relies on this.
    if (focused_) focused_->WindowFocusChanged(false);
    if (OnDeactivate) OnDeactivate(this);
}

// Drops the pointers to c and to whatever lies inside it, without calling OnExit or the
// end-of-drag handler. RouteMouse and the drag methods depend on this: they see that a control
// went away in a handler when dispatching_ or drag_.source no longer matches their own copy.
void TCustomForm::ControlRemoved(TControl* c) {
    std::erase_if(paneDrawers_, [c](const TControl* d) { return Inside(d, c); });
    std::erase_if(paneDraws_, [c](const TControl* d) { return Inside(d, c); });
    if (Inside(capture_, c)) capture_ = nullptr;
    if (Inside(activeControl_, c)) activeControl_ = nullptr;
    if (Inside(focused_, c)) focused_ = nullptr;
    if (Inside(dispatching_, c)) dispatching_ = nullptr;
    if (Inside(drag_.target, c)) drag_.target = nullptr;
    if (Inside(drag_.source, c)) {
        drag_.source = nullptr;
        SetPointerShape(TBackend::CursorShape::Arrow);
    }
}

void TCustomForm::ControlHidden(TControl* c) {
    if (Inside(focused_, c)) focused_ = nullptr;
    if (Inside(activeControl_, c)) activeControl_ = nullptr;
    if (Inside(capture_, c)) capture_ = nullptr;
    // Unlike a removed control, a hidden one still exists, so the drag ends in the ordinary way
    // and the source hears of it.
    if (Inside(drag_.source, c)) EndDrag(TDragEnd::Cancel);
}

// ---------------------------------------------------------------- painting

void TCustomForm::InvalidateRect(const TRect& r) {
    if (!window_ || !visible_) return;  // showing paints everything anyway
    const TRect c = r.Intersect(PaintableRect());
    if (!c.Empty()) AddRegion(dirty_, c);
}

// Adds the invalidated areas to those still waiting for WM_PAINT, and tells whether there were
// any. Areas invalidated during painting gather in dirty_ for the next call.
bool TCustomForm::TakeDirty() {
    if (dirty_.empty()) return false;
    for (const TRect& r : dirty_) AddRegion(toPaint_, r);
    dirty_.clear();
    return true;
}

// Replaces out with the areas to put on screen and tells whether there are any. Without a pane
// they are surface coordinates, with one they are physical pixels.
bool TCustomForm::TakePresents(std::vector<TRect>& out) {
    if (!pane_) {
        out.swap(toPresent_);
        toPresent_.clear();
        return !out.empty();
    }
    // What was painted is scaled down once; then each control that draws
    // its own part of the pane draws it, where it asked to and wherever the
    // scaling went over it (the surface may hold an old frame of it there).
    // A control that cannot paints the surface instead: that is scaled in
    // the next round.
    paneScratch_.clear();
    for (int round = 0; round < 2 && (!toPresent_.empty() || !paneDraws_.empty()); ++round) {
        std::vector<TRect> painted;
        painted.swap(toPresent_);
        // paneScratch_ grows over both rounds; the entries from here on are those of this round.
        const size_t scaledFrom = paneScratch_.size();
        ScaleIntoPane(painted);
        std::vector<TControl*> asked;
        // Taken out before drawing, so that a request made by DrawInPane waits in paneDraws_ for
        // the next round.
        asked.swap(paneDraws_);
        for (size_t i = 0; i < paneDrawers_.size(); ++i) {
            TControl* c = paneDrawers_[i];
            const TRect mine = ToPhysical(pane_->Viewport(), c->VisibleRectInForm().Offset(0, clientTop_));
            const bool over = std::any_of(paneScratch_.begin() + static_cast<ptrdiff_t>(scaledFrom), paneScratch_.end(),
                                          [&](const TRect& d) { return !d.Intersect(mine).Empty(); });
            // A control draws if it asked to or if this round's scaling touched its part, and then
            // only if some of it can be seen.
            if ((!over && std::find(asked.begin(), asked.end(), c) == asked.end()) || mine.Empty()) continue;
            const auto drawn = c->DrawInPane(paneSurface_, *pane_, over);
            if (drawn && !drawn->Empty()) AddRegion(panePresents_, *drawn);
        }
    }
    out.swap(panePresents_);
    panePresents_.clear();
    return !out.empty();
}

void TCustomForm::ScaleIntoPane(const std::vector<TRect>& surfaceRects) {
    for (const TRect& r : surfaceRects) {
        const TRect d = ToPhysical(pane_->Viewport(), r);
        if (d.Empty()) continue;
        pane_->Draw(surface_, d, paneSurface_.ScanLine(0), static_cast<size_t>(paneSurface_.Stride()));
        // Kept unmerged, because AddRegion may widen a rectangle past what was scaled, and
        // controls that were not touched would then be drawn again.
        paneScratch_.push_back(d);
        AddRegion(panePresents_, d);
    }
}

// The place in paneDrawers_ lasts until the control is removed or the pane changes, so the control
// is also redrawn when scaling goes over it. The entry in paneDraws_ is good for one drawing.
void TCustomForm::DrawInPaneAtPresent(TControl* c) {
    if (!pane_ || !c) return;
    if (std::find(paneDrawers_.begin(), paneDrawers_.end(), c) == paneDrawers_.end()) paneDrawers_.push_back(c);
    if (std::find(paneDraws_.begin(), paneDraws_.end(), c) == paneDraws_.end()) paneDraws_.push_back(c);
}

void TCustomForm::FollowPane() {
    std::optional<TViewport> v;
    if (window_ && Application) v = Application->Backend().PaneViewport(window_);
    // Only for a window that shows all of the surface, as it stands.
    if (v && v->Logical != TSize{surface_.Width(), surface_.Height()}) v.reset();
    // Nothing to do if the viewport is the same as before, or if there was no pane and still is
    // none.
    if (v ? pane_ && pane_->Viewport() == *v : !pane_) return;
    if (v) {
        if (!pane_) pane_ = std::make_unique<TPixelScaler>();
        pane_->SetViewport(*v);
        paneSurface_.Renew(v->Physical.cx, v->Physical.cy);
    } else {
        pane_.reset();
        paneSurface_ = TBitmap();
    }
    paneDraws_.clear();
    // Controls that draw in the pane have to ask again; the full repaint below gives them the
    // occasion.
    paneDrawers_.clear();
    panePresents_.clear();
    InvalidateAll();
}

std::optional<uint64_t> TCustomForm::HeldUntilUs() const {
    if (!window_ || !visible_ || !Application) return std::nullopt;
    return Application->Backend().HeldUntilUs(window_);
}

void TCustomForm::PayOwedPaints() {
    // The form's own flag spares a walk through the whole tree when nothing is owed.
    if (!owesPaint_) return;
    owesPaint_ = false;
    // By index, depth first: a paint handler may change the lists.
    std::vector<TWinControl*> parents{this};
    while (!parents.empty()) {
        TWinControl* p = parents.back();
        parents.pop_back();
        for (size_t i = 0; i < p->controls_.size(); ++i) {
            TControl* c = p->controls_[i];
            if (auto* w = dynamic_cast<TWinControl*>(c)) parents.push_back(w);
            if (!c->owesPaint_) continue;
            // Cleared before the call, so that a debt made while painting is kept for a later
            // round.
            c->owesPaint_ = false;
            c->PaintOwed();
        }
    }
}

// Paints the part of the form inside region, given in client coordinates. With from set, the form
// and the controls before it in painting order are left as they are, and painting begins at that
// control.
void TCustomForm::PaintRegion(const TRect& region, const TControl* from) {
    const TRect r = region.Intersect(PaintableRect());
    if (r.Empty()) return;
    const bool wasPainting = painting_;
    const TRect oldClip = paintClip_;
    // Puts the painting state back on every way out, also when a paint handler throws.
    struct Restore {
        TCustomForm* f;
        bool painting;
        TRect clip;
        ~Restore() {
            f->painting_ = painting;
            f->paintClip_ = clip;
        }
    } restore{this, wasPainting, oldClip};
    painting_ = true;
    // A paint started from within another must not draw outside the area of the outer one.
    paintClip_ = wasPainting ? r.Intersect(oldClip) : r;
    bool started = from == nullptr || from == this;
    if (started) PaintTo();
    PaintChildren(this, r, from, started);
    // The menu bar and an open menu lie over everything else.
    const TRect onSurface = r.Offset(0, clientTop_);
    if (clientTop_ > 0 || menus::Active(this)) menus::Paint(this, surface_, onSurface);
    if (window_ && visible_) AddRegion(toPresent_, onSurface);
}

void TCustomForm::PaintChildren(const TWinControl* parent, const TRect& r, const TControl* from, bool& started) {
    // By index: a paint handler may change the list.
    for (size_t i = 0; i < parent->controls_.size(); ++i) {
        TControl* c = parent->controls_[i];
        // started is shared by the whole recursion, so once from is reached, everything after it
        // is painted. It is set before the checks below, so a hidden from still lets the later
        // controls paint.
        if (c == from) started = true;
        if (!c->visible_) continue;
        if (c->VisibleRectInForm().Intersect(r).Empty()) continue;
        if (started) c->PaintTo();
        // The paint handler may have removed c; its children are visited only if it is still in
        // the same place.
        if (i < parent->controls_.size() && parent->controls_[i] == c)
            if (auto* w = dynamic_cast<TWinControl*>(c)) PaintChildren(w, r, from, started);
    }
}

// ---------------------------------------------------------------- messages

void TCustomForm::WndProc(TMessage& m) {
    switch (m.Msg) {
        case WM_SYSCOMMAND:
            WMSysCommand(m);
            return;
        case WM_CLOSE:
            Close();
            return;
        case WM_ACTIVATE:
            // The low word holds the activation state; the high word tells whether the window is
            // minimized and must not count here.
            if ((m.WParam & 0xFFFF) != WA_INACTIVE) DoActivate();
            else DoDeactivate();
            return;
        case WM_PAINT: {
            std::vector<TRect> regions;
            // Taken out first, so that areas added while painting stay for the next WM_PAINT.
            regions.swap(toPaint_);
            for (const TRect& r : regions) PaintRegion(r);
            return;
        }
        case WM_CANCELMODE:
            EndDrag(TDragEnd::Cancel);
            capture_ = nullptr;
            return;
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
        case WM_MOUSEWHEEL:
            MouseInput(m);
            return;
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_CHAR:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
        case WM_SYSCHAR:
            KeyInput(m);
            return;
        case WM_CONTEXTMENU:
            TWinControl::WndProc(m);
            return;
        default:
            m.Result = DefWindowProcA(hwnd_, m.Msg, m.WParam, m.LParam);
            return;
    }
}

void TCustomForm::WMSysCommand(TMessage& m) { m.Result = DefWindowProcA(hwnd_, m.Msg, m.WParam, m.LParam); }

// Goes down from the form to the innermost control at p, and gives the form itself where there is
// none. At each step p is made relative to the control entered: (50,40) over a panel at (10,10) is
// looked up inside the panel as (40,30).
TControl* TCustomForm::ControlAtPoint(TPoint p) const {
    const TWinControl* w = this;
    TControl* hit = const_cast<TCustomForm*>(this);
    for (;;) {
        TControl* c = w->ControlAtPos(p);
        if (!c) return hit;
        hit = c;
        auto* wc = dynamic_cast<TWinControl*>(c);
        if (!wc) return c;
        p.x -= c->left_;
        p.y -= c->top_;
        w = wc;
    }
}

void TCustomForm::MouseInput(TMessage& m) {
    try {
        RouteMouse(m);
    } catch (...) {
        // The error box that follows takes the rest of this press: let go of
        // the mouse, or the next click elsewhere would still come here.
        dispatching_ = nullptr;
        capture_ = nullptr;
        EndDrag(TDragEnd::Cancel);
        throw;
    }
}

void TCustomForm::RouteMouse(TMessage& m) {
    // The halves of LParam are read as signed, because a held mouse may be left of or above the
    // window: 0xFFF6 is -10, not 65526.
    TPoint p{SignedLo(m.LParam), SignedHi(m.LParam) - clientTop_};  // window to client coordinates
    if (m.Msg == WM_MOUSEWHEEL) p = ScreenToClient({SignedLo(m.LParam), SignedHi(m.LParam)});  // screen coordinates
    // Kept for BeginDrag and EndDrag, which are given no position of their own.
    lastMouse_ = p;
    const bool down = m.Msg == WM_LBUTTONDOWN || m.Msg == WM_LBUTTONDBLCLK || m.Msg == WM_RBUTTONDOWN ||
                      m.Msg == WM_RBUTTONDBLCLK || m.Msg == WM_MBUTTONDOWN;
    // A press message lists its own button as held too, so that one is taken out. A left press
    // with the right button down leaves MK_RBUTTON, and the capture stays.
    const WPARAM otherButtons = m.WParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON) & ~PressedButton(m.Msg);
    if (down && !otherButtons && (capture_ || drag_.source)) {
        // A press with no other button held: whatever still holds the mouse
        // missed its release (it went to a box, or to another program).
        capture_ = nullptr;
        EndDrag(TDragEnd::Cancel);
    }
    if (drag_.source && DragMouse(m.Msg, m.WParam, p)) return;
    // An open menu takes the mouse; so does the menu bar, unless a control
    // holds the mouse while a button is down.
    if ((menus::Active(this) || !capture_) && menus::MouseInput(this, m.Msg, {p.x, p.y + clientTop_})) return;

    const bool up = m.Msg == WM_LBUTTONUP || m.Msg == WM_RBUTTONUP || m.Msg == WM_MBUTTONUP;
    TControl* const under = ControlAtPoint(p);
    if (m.Msg == WM_MOUSEMOVE) {
        // The pointer takes the shape of the control it is over, held or not.
        const TCursor c = under ? under->Cursor() : crDefault;
        SetPointerShape(c == crDrag     ? TBackend::CursorShape::Drag
                        : c == crNoDrop ? TBackend::CursorShape::NoDrop
                                        : TBackend::CursorShape::Arrow);
    }
    TControl* target = capture_ ? capture_ : under;
    // ControlRemoved clears this if the target goes away in a handler. Below, it is compared with
    // target before target is used again.
    dispatching_ = target;
    if (down) {
        // The first press takes the mouse; further buttons pressed meanwhile go to the same
        // control, wherever the pointer is.
        if (!capture_) capture_ = target;
        // A left press gives the focus to a control that takes it.
        auto* w = dynamic_cast<TWinControl*>(target);
        if ((m.Msg == WM_LBUTTONDOWN || m.Msg == WM_LBUTTONDBLCLK) && w && w != this && w->TabStop() && w->CanFocus() &&
            w != focused_)
            SetActiveControl(w);
        if (dispatching_ != target) return;  // gone in OnEnter
    }
    const TPoint o = target->FormOrigin();
    const TPoint local{p.x - o.x, p.y - o.y};
    TMessage cm{m.Msg, m.WParam, MakeLParam(local.x, local.y), 0};
    // The form's own WndProc would send the message back here without end, so the inherited one is
    // called for it.
    if (target == this) TWinControl::WndProc(cm);
    else target->WndProc(cm);
    if (up) {
        // WParam of a release lists the buttons still down, so the capture lasts until the last
        // one is up.
        if (!(m.WParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON))) capture_ = nullptr;
        // Releasing the right button over a control asks for its pop-up menu.
        if (m.Msg == WM_RBUTTONUP && dispatching_ == target && target->ClientRect().Contains(local)) {
            // A context menu message carries screen coordinates, unlike the mouse message it comes
            // from.
            const TPoint sp = ClientToScreen(p);
            TMessage ctx{WM_CONTEXTMENU, hwnd_, MakeLParam(sp.x, sp.y), 0};
            if (target == this) TWinControl::WndProc(ctx);
            else target->WndProc(ctx);
        }
    }
    dispatching_ = nullptr;
    m.Result = cm.Result;
}

void TCustomForm::KeyInput(TMessage& m) {
    // Other flags are masked out, so that the comparison of shift with 0 below is about these
    // three keys alone.
    const TShiftState shift = Application
                                  ? static_cast<TShiftState>(Application->ShiftState() & (ssShift | ssAlt | ssCtrl))
                                  : 0;
    // The order decides who gets a key: an open menu or shortcut first, then Escape for a drag,
    // then Tab, and last the focused control. During a drag the menus are passed over, so Escape
    // reaches the drag.
    if (!drag_.source && menus::KeyInput(this, m.Msg, static_cast<uint16_t>(m.WParam), shift)) return;
    if (m.Msg == WM_KEYDOWN) {
        if (m.WParam == VK_ESCAPE && drag_.source) {
            EndDrag(TDragEnd::Cancel);
            return;
        }
        if (m.WParam == VK_TAB && (shift & ssCtrl) && !(shift & ssAlt) &&
            OfferDialogKey(this, static_cast<uint16_t>(m.WParam), shift))
            return;
        if (m.WParam == VK_TAB && !(shift & (ssCtrl | ssAlt))) {
            // The key ends here even if no control can take the focus.
            SelectNext(focused_, !(shift & ssShift));
            return;
        }
    }
    TWinControl* target = focused_ ? focused_ : this;
    if (target == this) TWinControl::WndProc(m);
    else target->WndProc(m);
    if (m.Msg == WM_KEYDOWN && m.WParam == VK_APPS && shift == 0 && m.Result == 0) {
        // Read again, because the key handler may have moved the focus.
        TWinControl* at = focused_ ? focused_ : this;
        // A position of -1 marks a context menu asked for by keyboard, with no mouse point.
        TMessage ctx{WM_CONTEXTMENU, hwnd_, -1, 0};
        if (at == this) TWinControl::WndProc(ctx);
        else at->WndProc(ctx);
    }
    // A result of 0 counts as not handled, and the system keys then get their default treatment.
    if ((m.Msg == WM_SYSKEYDOWN || m.Msg == WM_SYSKEYUP || m.Msg == WM_SYSCHAR) && m.Result == 0)
        m.Result = DefWindowProcA(hwnd_, m.Msg, m.WParam, m.LParam);
}

// ---------------------------------------------------------------- drag and drop

void TCustomForm::BeginDrag(TControl* source, bool immediate) {
    // One drag at a time: a second is ignored until EndDrag has cleared the source.
    if (!source || drag_.source) return;
    drag_ = {};
    drag_.source = source;
    drag_.start = lastMouse_;
    capture_ = source;
    // Otherwise the drag just waits, and DragMouse starts it when the pointer has moved far
    // enough.
    if (immediate) {
        drag_.started = true;
        DragMoveTo(lastMouse_);
    }
}

void TCustomForm::SetCaptureControl(TControl* c) {
    // Another control taking the mouse, or the source letting it go, ends
    // the drag: it has lost the capture it runs on.
    if (drag_.source && c != drag_.source) EndDrag(TDragEnd::Cancel);
    capture_ = c;
}

// Returns true if the drag used up the message; on false RouteMouse goes on with it as ordinary
// input.
bool TCustomForm::DragMouse(UINT msg, WPARAM keys, TPoint p) {
    switch (msg) {
        case WM_MOUSEMOVE:
            if (!(keys & MK_LBUTTON)) {
                // The button went up where we were not told of it: the drag
                // lost its capture, and this move is an ordinary one.
                capture_ = nullptr;
                EndDrag(TDragEnd::Cancel);
                return false;
            }
            if (!drag_.started) {
                // Far enough in one direction is enough. With a threshold of 5 and a start at
                // (100,100), a move to (104,104) still waits and one to (105,100) starts the drag.
                if (std::abs(p.x - drag_.start.x) < DragThreshold && std::abs(p.y - drag_.start.y) < DragThreshold)
                    return true;
                drag_.started = true;
            }
            DragMoveTo(p);
            return true;
        case WM_LBUTTONUP:
            if (!drag_.started) {
                // Released before it started: an ordinary click.
                EndDrag(TDragEnd::Cancel);
                // The release still reaches the control, so a press that never became a drag works
                // as a click. The source has been told that the drag ended without a target.
                return false;
            }
            EndDrag(TDragEnd::Drop);
            capture_ = nullptr;
            return true;
        default:
            return drag_.started;  // other buttons do nothing while dragging
    }
}

TControl* TCustomForm::DragTargetAt(TPoint p) const {
    // Outside the client area lies nothing of ours that could take a drop.
    return ClientRect().Contains(p) ? ControlAtPoint(p) : nullptr;
}

void TCustomForm::SetPointerShape(TBackend::CursorShape shape) {
    // Set only when it changes: a drag moves many times over the same control.
    if (shape == pointerShape_ || !Application) return;
    pointerShape_ = shape;
    Application->Backend().SetCursorShape(shape);
}

// Tells the old target that the pointer left before the new one hears that it entered. With no
// target under the pointer accept stays false, which gives the no-drop shape.
void TCustomForm::DragMoveTo(TPoint p) {
    TControl* const source = drag_.source;
    TControl* t = DragTargetAt(p);
    bool accept = false;
    if (t != drag_.target) {
        if (TControl* old = drag_.target) {
            const TPoint o = old->FormOrigin();
            old->DragOver(source, p.x - o.x, p.y - o.y, dsDragLeave);
            if (drag_.source != source) return;  // the drag ended meanwhile
            // Looked up again, because the leave handler may have removed or moved controls.
            t = DragTargetAt(p);
        }
        drag_.target = t;
        if (t) {
            const TPoint o = t->FormOrigin();
            accept = t->DragOver(source, p.x - o.x, p.y - o.y, dsDragEnter);
        }
    } else if (t) {
        const TPoint o = t->FormOrigin();
        accept = t->DragOver(source, p.x - o.x, p.y - o.y, dsDragMove);
    }
    // If a handler ended the drag, the pointer shape has been put back already and must stay so.
    if (drag_.source == source) SetPointerShape(accept ? TBackend::CursorShape::Drag : TBackend::CursorShape::NoDrop);
}

// drag_.source stays set while the handlers run. So BeginDrag refuses a new drag meanwhile, and a
// source that is removed, or a nested EndDrag that finishes the work, shows as a changed source
// and stops this call.
void TCustomForm::EndDrag(TDragEnd end) {
    if (!drag_.source) return;
    TControl* const source = drag_.source;
    const bool started = drag_.started;
    const bool drop = end == TDragEnd::Drop;
    // Mark it ended first, so that handlers see no drag going on.
    drag_.started = false;
    TControl* lastTarget = drag_.target;
    drag_.target = nullptr;
    if (capture_ == source) capture_ = nullptr;
    TControl* accepted = nullptr;
    TPoint lp{};
    if (started) {
        // A cancelled drag has no target here, so the last one just hears that the pointer left.
        TControl* t = drop ? DragTargetAt(lastMouse_) : nullptr;
        if (lastTarget && lastTarget != t) {
            const TPoint o = lastTarget->FormOrigin();
            lastTarget->DragOver(source, lastMouse_.x - o.x, lastMouse_.y - o.y, dsDragLeave);
            if (drag_.source != source) return;
            if (drop) t = DragTargetAt(lastMouse_);
        }
        if (t) {
            // Asked once more at the release; only a yes drops.
            const TPoint o = t->FormOrigin();
            lp = {lastMouse_.x - o.x, lastMouse_.y - o.y};
            // The source is checked after the question, as the handler may have ended the drag or
            // removed the source before the drop.
            if (t->DragOver(source, lp.x, lp.y, dsDragLeave) && drag_.source == source) {
                accepted = t;
                t->DragDrop(source, lp.x, lp.y);
            }
        }
        SetPointerShape(TBackend::CursorShape::Arrow);
    }
    if (drag_.source != source) return;  // the source went away in a handler
    // Cleared before the last call, so that its handler may begin a new drag. If nothing took the
    // drop, the source gets a null target and the position 0, 0.
    drag_ = {};
    source->DoEndDrag(accepted, lp.x, lp.y);
}

}  // namespace zemtor
