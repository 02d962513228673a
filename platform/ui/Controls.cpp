/*
 * Gives controls their place in a tree of parents and carries out what depends on it: placement,
 * visibility, inherited colour and font, focus order, painting and input. Most operations walk the
 * raw parent links up to the form at the top, which holds the surface, focus, capture and drag
 * state, and do little or nothing when there is none. A change of state marks the old and new
 * areas for painting and then informs children, siblings or the form, so the order of those steps
 * matters. Messages enter through WndProc, which calls typed virtuals whose defaults run the
 * events.
 */
#include "platform/ui/Controls.h"

#include <algorithm>

#include "platform/ui/Application.h"
#include "platform/ui/Forms.h"

namespace zemtor {

namespace {

TShiftState KeyShift() {
    return Application ? static_cast<TShiftState>(Application->ShiftState() & (ssShift | ssAlt | ssCtrl)) : 0;
}

// The message's wParam has no bit for Alt, so Alt comes from KeyShift while the other bits come
// from the message. Shift held with the left button gives 1 + 8 = 9.
TShiftState MouseShift(WPARAM w) {
    TShiftState s = KeyShift() & ssAlt;
    if (w & MK_SHIFT) s |= ssShift;
    if (w & MK_CONTROL) s |= ssCtrl;
    if (w & MK_LBUTTON) s |= ssLeft;
    if (w & MK_RBUTTON) s |= ssRight;
    if (w & MK_MBUTTON) s |= ssMiddle;
    return s;
}

}  // namespace

// ---------------------------------------------------------------- TControl

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

TControl::~TControl() {
    if (parent_) parent_->RemoveControl(this);
}

void TControl::SetParent(TWinControl* p) {
    if (p == parent_) return;
    // The walk starts at p itself, so it refuses both this control and anything inside it. A loop
    // in the parent links would keep walks such as ParentForm from ever ending. It runs before
    // anything is detached, so a throw leaves the tree as it was.
    for (const TControl* c = p; c; c = c->parent_)
        if (c == this) throw Exception("A control cannot be its own parent");
    if (parent_) {
        // Must come before RemoveControl: the area to repaint is worked out through the parent
        // links, which that call cuts.
        Invalidate();
        parent_->RemoveControl(this);
    }
    if (p) {
        p->InsertControl(this);
        // Takes on the new parent's colour, and below its font, if this control follows them; a
        // window control hands the change on to its own children.
        ParentColorChanged();
        ParentFontChanged();
        Invalidate();
    }
}

// Negative extents become 0. The early return for unchanged bounds keeps repeated alignment passes
// from repainting controls that did not move.
void TControl::SetBounds(int left, int top, int width, int height) {
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    if (left == left_ && top == top_ && width == width_ && height == height_) return;
    const bool resized = width != width_ || height != height_;
    // Marks the old rectangle while the fields still hold it; the second call marks the new one.
    Invalidate();
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    Invalidate();
    BoundsChanged();
    // An aligned control takes its place again (keeping a new extent across
    // its side); a resized parent places its aligned children anew.
    if (parent_ && align_ != alNone) parent_->AlignControls(this);
    if (auto* w = dynamic_cast<TWinControl*>(this); w && resized) w->AlignControls();
}

void TControl::SetAlign(TAlign a) {
    // Going to alNone still runs a pass through the parent, so the siblings take the freed space
    // while this control keeps its last bounds.
    if (a == align_) return;
    align_ = a;
    if (parent_) parent_->AlignControls(this);
}

// Adds up offsets but stops short of the topmost control, whose left_ and top_ are not offsets
// within the form. A control at (10, 5) in a panel at (100, 50) gives (110, 55).
TPoint TControl::FormOrigin() const {
    TPoint o{};
    for (const TControl* c = this; c && c->parent_; c = c->parent_) {
        o.x += c->left_;
        o.y += c->top_;
    }
    return o;
}

TPoint TControl::ClientToScreen(TPoint p) const {
    const TPoint o = FormOrigin();
    p.x += o.x;
    p.y += o.y;
    // A form's own left_ and top_ are its place on screen, so they are added here. Without a form
    // the result is relative to the topmost parent only.
    if (const TCustomForm* f = ParentForm()) {
        p.x += f->left_;
        p.y += f->top_;
    }
    return p;
}

TPoint TControl::ScreenToClient(TPoint p) const {
    // The mapping is a plain shift, so the screen position of the client origin is enough to
    // invert it.
    const TPoint zero = ClientToScreen({0, 0});
    return {p.x - zero.x, p.y - zero.y};
}

TRect TControl::VisibleRectInForm() const {
    if (!ParentForm()) return {};
    const TPoint o = FormOrigin();
    TRect r = Bounds(o.x, o.y, width_, height_);
    // Cuts the rectangle by every ancestor up to and including the form. In a panel 100 wide at
    // the form's left edge, a child at left 90 with width 50 keeps only columns 90 to 100.
    for (const TControl* p = parent_; p; p = p->parent_) {
        const TPoint po = p->FormOrigin();
        r = r.Intersect(Bounds(po.x, po.y, p->width_, p->height_));
    }
    return r;
}

void TControl::SetVisible(bool v) {
    if (v == visible_) return;
    // Invalidate does nothing while visible_ is false, so hiding must mark the area before the
    // flag changes and showing must mark it after.
    if (!v) Invalidate();
    visible_ = v;
    if (v) Invalidate();
    if (!v)
        if (TCustomForm* f = ParentForm()) f->ControlHidden(this);
    VisibleChanged();
    // A hidden aligned control leaves its space to the others.
    if (parent_ && align_ != alNone) parent_->AlignControls(this);
}

bool TControl::Showing() const {
    const TControl* c = this;
    for (; c->parent_; c = c->parent_)
        if (!c->visible_) return false;
    // The loop leaves c at the topmost control. It counts only if it is a form that is visible and
    // already has a window.
    const auto* form = dynamic_cast<const TCustomForm*>(c);
    return form && form->visible_ && form->HandleAllocated();
}

void TControl::SetControlEnabled(bool v) {
    if (v == enabled_) return;
    enabled_ = v;
    // Disabling is reported to the form through the same call as hiding; enabling is not reported.
    if (!v)
        if (TCustomForm* f = ParentForm()) f->ControlHidden(this);
    Invalidate();
}

void TControl::SetColor(TColor c) {
    // Setting a colour ends following the parent even when the colour itself is unchanged, so this
    // comes before the early return.
    parentColor_ = false;
    if (c == color_) return;
    color_ = c;
    Invalidate();
    if (auto* w = dynamic_cast<TWinControl*>(this))
        for (TControl* child : w->controls_) child->ParentColorChanged();
}

void TControl::SetParentColor(bool v) {
    // Turning this on adopts the parent's colour at once; turning it off keeps the colour last
    // taken.
    parentColor_ = v;
    if (v && parent_) ParentColorChanged();
}

void TControl::SetFont(const TFont& f) {
    parentFont_ = false;
    // Unlike SetColor there is no test for an equal value, so FontChanged and a repaint follow
    // every call.
    font_ = f;
    FontChanged();
    Invalidate();
    if (auto* w = dynamic_cast<TWinControl*>(this))
        for (TControl* child : w->controls_) child->ParentFontChanged();
}

void TControl::SetParentFont(bool v) {
    parentFont_ = v;
    if (v && parent_) ParentFontChanged();
}

void TControl::ParentColorChanged() {
    if (!parentColor_ || !parent_ || color_ == parent_->color_) return;
    color_ = parent_->color_;
    Invalidate();
}

void TControl::ParentFontChanged() {
    if (!parentFont_ || !parent_ || font_ == parent_->font_) return;
    font_ = parent_->font_;
    FontChanged();
    Invalidate();
}

// Climbs to the topmost parent and returns it if it is a form, itself included when called on a
// form. Gives nullptr for a control whose chain of parents ends elsewhere.
TCustomForm* TControl::ParentForm() const {
    const TControl* c = this;
    while (c->parent_) c = c->parent_;
    // dynamic_cast: a form being destroyed is no longer a form.
    return const_cast<TCustomForm*>(dynamic_cast<const TCustomForm*>(c));
}

// Aims the canvas anew on every call, because position, visible part and paint clip may have
// changed since the last one. Without a form it has no target surface.
TCanvas& TControl::Canvas() {
    TCustomForm* f = ParentForm();
    if (!f) {
        canvas_.SetTarget(nullptr, {}, {});
        return canvas_;
    }
    TRect clip = VisibleRectInForm();
    if (const TRect* pc = f->PaintClip()) clip = clip.Intersect(*pc);
    // The surface holds the menu bar above the client area.
    const TPoint o = FormOrigin();
    // Origin and clip both move down by ClientTop. With a form origin of (10, 20) and a ClientTop
    // of 19, the control's (0, 0) lands at (10, 39) on the surface.
    canvas_.SetTarget(&f->MutableSurface(), {o.x, o.y + f->ClientTop()}, clip.Offset(0, f->ClientTop()));
    return canvas_;
}

void TControl::Invalidate() {
    if (!visible_) return;
    TCustomForm* f = ParentForm();
    if (f && f->HandleAllocated()) f->InvalidateRect(VisibleRectInForm());
}

void TControl::Repaint() { Repaint(ClientRect()); }

void TControl::Repaint(const TRect& part) {
    if (!Showing()) return;
    TCustomForm* f = ParentForm();
    const TPoint o = FormOrigin();
    // The part arrives in client coordinates, so it is shifted to the form's before it is cut to
    // what the ancestors leave visible.
    const TRect r = VisibleRectInForm().Intersect(part.Offset(o.x, o.y));
    if (r.Empty()) return;
    f->PaintRegion(r, opaque_ ? this : nullptr);
}

// True tells the caller to skip painting now, since the form has been told a paint is owed. Each
// call sets owesPaint_ afresh, so a false result also clears an earlier debt.
bool TControl::RepaintLater() {
    TCustomForm* f = ParentForm();
    // Painting now covers whatever was put off before.
    owesPaint_ = f && Showing() && (f->HeldUntilUs() || (Application && Application->MoreTicksComing()));
    if (!owesPaint_) return false;
    f->OwePaint();
    return true;
}

void TControl::PaintTo() {
    // Font, brush and pen are reset before each paint, so Paint starts from the control's own
    // settings and not from what its last run left. EraseBackground relies on the brush colour set
    // here.
    TCanvas& c = Canvas();
    c.Font = font_;
    c.Brush.Color = color_;
    c.Pen.Color = clBlack;
    EraseBackground();
    Paint();
}

void TControl::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
    if (OnMouseDown) OnMouseDown(this, b, s, x, y);
}
void TControl::MouseMove(TShiftState s, int x, int y) {
    if (OnMouseMove) OnMouseMove(this, s, x, y);
}
void TControl::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
    if (OnMouseUp) OnMouseUp(this, b, s, x, y);
}
void TControl::Click() {
    if (OnClick) OnClick(this);
}
void TControl::DblClick() {
    if (OnDblClick) OnDblClick(this);
}

bool TControl::DragOver(TObject* source, int x, int y, TDragState state) {
    if (!OnDragOver) return false;
    // Starts as accepted, so a handler that leaves Accept alone takes the drag.
    bool accept = true;
    OnDragOver(this, source, x, y, state, accept);
    return accept;
}

void TControl::DragDrop(TObject* source, int x, int y) {
    if (OnDragDrop) OnDragDrop(this, source, x, y);
}

void TControl::BeginDrag(bool immediate) {
    if (TCustomForm* f = ParentForm()) f->BeginDrag(this, immediate);
}

bool TControl::Dragging() const {
    const TCustomForm* f = ParentForm();
    return f && f->Dragging() && f->DragSource() == this;
}

void TControl::EndDrag(bool drop) {
    TCustomForm* f = ParentForm();
    // Only the source of the form's drag can end it this way; for other controls the call does
    // nothing.
    if (f && f->DragSource() == this) f->EndDrag(drop ? TCustomForm::TDragEnd::Drop : TCustomForm::TDragEnd::Cancel);
}

void TControl::DoEndDrag(TObject* target, int x, int y) {
    if (OnEndDrag) OnEndDrag(this, target, x, y);
}

bool TControl::MouseCapture() const {
    const TCustomForm* f = ParentForm();
    return f && f->CaptureControl() == this;
}

void TControl::SetMouseCapture(bool v) {
    TCustomForm* f = ParentForm();
    if (!f) return;
    // Setting takes the capture from whoever holds it, but releasing works only for the holder, so
    // a control cannot drop another's capture.
    if (v) f->SetCaptureControl(this);
    else if (f->CaptureControl() == this) f->SetCaptureControl(nullptr);
}

void TControl::ContextPopup(TPoint screenPos) {
    if (popupMenu_ && PopupMenuHandler) PopupMenuHandler(*popupMenu_, *this, screenPos);
}

// Calls WndProc directly and returns its result, which stays 0 unless a handler sets it. Mouse
// positions in lParam must already be in this control's client coordinates, except for
// WM_CONTEXTMENU, which carries a screen position.
LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam) {
    TMessage m{msg, wParam, lParam, 0};
    WndProc(m);
    return m.Result;
}

void TControl::WndProc(TMessage& m) {
    const int x = SignedLo(m.LParam), y = SignedHi(m.LParam);
    const TShiftState s = MouseShift(m.WParam);
    switch (m.Msg) {
        case WM_MOUSEMOVE:
            MouseMove(s, x, y);
            break;
        case WM_LBUTTONDOWN:
            // Leaves before clicked_ is set, so a press that arms a drag causes neither MouseDown
            // nor a later Click.
            if (dragMode_ == dmAutomatic) {
                BeginDrag(false);
                break;
            }
            // Remembers that a press began here. Click needs both this and a release inside the
            // control.
            clicked_ = clickOnMouseUp_;
            MouseDown(mbLeft, s, x, y);
            break;
        // The second press of a double click does not set clicked_, so its release gives no second
        // Click. The sequence is Click on the first release, then DblClick and MouseDown on the
        // second press.
        case WM_LBUTTONDBLCLK:
            DblClick();
            MouseDown(mbLeft, s, x, y);
            break;
        case WM_LBUTTONUP:
            // Click first, then the release, as the forms expect.
            if (clicked_) {
                // Cleared before Click runs and also when the release falls outside, so one press
                // gives at most one Click.
                clicked_ = false;
                if (ClientRect().Contains({x, y})) Click();
            }
            MouseUp(mbLeft, s, x, y);
            break;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
            MouseDown(mbRight, s, x, y);
            break;
        case WM_RBUTTONUP:
            MouseUp(mbRight, s, x, y);
            break;
        case WM_MBUTTONDOWN:
            MouseDown(mbMiddle, s, x, y);
            break;
        case WM_MBUTTONUP:
            MouseUp(mbMiddle, s, x, y);
            break;
        case WM_MOUSEWHEEL:
            // The wheel delta is the signed high word of wParam: a high word of 0xFF88 means -120,
            // one notch towards the user.
            MouseWheel(s, SignedHi(static_cast<LPARAM>(m.WParam)), x, y);
            break;
        case WM_CONTEXTMENU:
            // lParam -1: from the keyboard, at the control's top-left corner.
            ContextPopup(m.LParam == -1 ? ClientToScreen({0, 0}) : TPoint{x, y});
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------- TWinControl

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
    // Tell the form while the parent links still show what lies inside us.
    if (TCustomForm* f = ParentForm(); f && f != static_cast<TControl*>(this)) f->ControlRemoved(this);
    // Children are only detached, not deleted, as their lifetime belongs to their owner. Without
    // this their parent_ would point at a destroyed object.
    for (TControl* c : controls_) c->parent_ = nullptr;
    controls_.clear();
    tabList_.clear();
}

void TWinControl::InsertControl(TControl* c) {
    controls_.push_back(c);
    c->parent_ = this;
    if (auto* w = dynamic_cast<TWinControl*>(c)) {
        // A tab order set before there was a parent, or kept from a former one, is saved before
        // the append overwrites it. With three window children present and 1 wanted, the control
        // is appended at 3, then moved to 1.
        const int wanted = w->tabOrder_;
        tabList_.push_back(w);
        w->tabOrder_ = static_cast<int>(tabList_.size()) - 1;
        if (wanted >= 0) w->SetTabOrder(wanted);
    }
    if (c->align_ != alNone) AlignControls(c);
}

void TWinControl::AlignControls(const TControl* first) {
    // Placing a child calls back here; one pass places them all.
    if (aligning_) return;
    aligning_ = true;
    // Clears the flag on every way out, an exception from a SetBounds override included; a flag
    // left set would block all later passes.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{aligning_};
    // The space still free, shrunk by each child placed. From 200 by 100, an alTop child 20 high
    // and an alLeft child 50 wide leave alClient 150 by 80 at (50, 20).
    TRect room = ClientRect();
    for (const TAlign side : {alTop, alBottom, alLeft, alRight, alClient}) {
        // Sorted as a separate list, because the order of controls_ decides painting and hit
        // testing and must not change.
        std::vector<TControl*> those;
        for (TControl* c : controls_)
            if (c->align_ == side && c->visible_) those.push_back(c);
        // On one side in the order they stand there, nearest the side first;
        // where they stand alike, first first, then in the order of the list.
        const auto nearness = [side](const TControl* c) {
            switch (side) {
                case alTop:
                    return c->top_;
                case alBottom:
                    // Negated so that the lowest bottom edge sorts first: edges at 100 and 80 give
                    // -100 and -80, and the one at 100 goes against the side.
                    return -(c->top_ + c->height_);
                case alLeft:
                    return c->left_;
                case alRight:
                    return -(c->left_ + c->width_);
                default:
                    return 0;
            }
        };
        std::stable_sort(those.begin(), those.end(), [&](const TControl* a, const TControl* b) {
            if (nearness(a) != nearness(b)) return nearness(a) < nearness(b);
            return a == first && b != first;
        });
        for (TControl* c : those) {
            // Children larger than the space can drive the room negative. Two alTop children 20
            // high in a height of 30 leave -10, and the next alLeft child then gets height 0.
            const int w = std::max(room.Width(), 0), h = std::max(room.Height(), 0);
            switch (side) {
                case alTop:
                    c->SetBounds(room.Left, room.Top, w, c->height_);
                    // Reads the height back after SetBounds, which is virtual, so the height the
                    // control really took is what counts.
                    room.Top += c->height_;
                    break;
                case alBottom:
                    c->SetBounds(room.Left, room.Bottom - c->height_, w, c->height_);
                    room.Bottom -= c->height_;
                    break;
                case alLeft:
                    c->SetBounds(room.Left, room.Top, c->width_, h);
                    room.Left += c->width_;
                    break;
                case alRight:
                    c->SetBounds(room.Right - c->width_, room.Top, c->width_, h);
                    room.Right -= c->width_;
                    break;
                default:
                    // The room is not reduced here, so several alClient children each get the
                    // whole rest and overlap.
                    c->SetBounds(room.Left, room.Top, w, h);
                    break;
            }
        }
    }
}

void TWinControl::RemoveControl(TControl* c) {
    // The form is told first, while c is still linked and the form can be reached from it.
    if (TCustomForm* f = ParentForm()) f->ControlRemoved(c);
    controls_.erase(std::remove(controls_.begin(), controls_.end(), c), controls_.end());
    auto it = std::find(tabList_.begin(), tabList_.end(), c);
    if (it != tabList_.end()) {
        tabList_.erase(it);
        // Keeps tabOrder_ equal to the index in tabList_. The removed control keeps its old
        // number, which InsertControl treats as a wish if it gets a new parent.
        for (size_t i = 0; i < tabList_.size(); ++i) tabList_[i]->tabOrder_ = static_cast<int>(i);
    }
    c->parent_ = nullptr;
    // The others take the space it leaves.
    if (c->align_ != alNone && c->visible_) AlignControls();
}

TControl* TWinControl::ControlAtPos(TPoint p) const {
    // Searches backwards since later children paint on top. Hidden and disabled children are
    // passed over, so the point falls to a sibling beneath or, with nullptr, to this control
    // itself. Only direct children are looked at.
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        TControl* c = *it;
        if (c->visible_ && c->enabled_ && c->BoundsRect().Contains(p)) return c;
    }
    return nullptr;
}

void TWinControl::SetTabOrder(int v) {
    TWinControl* p = Parent();
    if (!p) {
        // Without a parent there is no list to move in; the number is kept until InsertControl
        // applies it.
        tabOrder_ = v;
        return;
    }
    auto& list = p->tabList_;
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end()) return;
    list.erase(it);
    // Counted after this control is taken out, so n is the last place. Among four siblings, 9 or
    // -1 both end at index 3.
    const int n = static_cast<int>(list.size());
    const int at = (v < 0 || v > n) ? n : v;
    list.insert(list.begin() + at, this);
    for (size_t i = 0; i < list.size(); ++i) list[i]->tabOrder_ = static_cast<int>(i);
}

bool TWinControl::CanFocus() const {
    for (const TControl* c = this; c; c = c->Parent())
        if (!c->Visible() || !c->ControlEnabled()) {
            // A form that is not shown yet still lets its controls be chosen.
            if (!c->Parent() && dynamic_cast<const TCustomForm*>(c)) return c->ControlEnabled();
            return false;
        }
    return true;
}

bool TWinControl::Focused() const {
    const TCustomForm* f = ParentForm();
    if (!f) return false;
    // The form itself has the focus only while it is active and none of its controls holds it.
    if (f == static_cast<const TControl*>(this)) return f->Active() && !f->FocusedControl();
    return f->FocusedControl() == this;
}

void TWinControl::SetFocus() {
    TCustomForm* f = ParentForm();
    if (!f) return;
    // A form takes the focus by being activated; other controls become their form's active
    // control.
    if (f == static_cast<TControl*>(this)) {
        if (Application) Application->ActivateForm(f);
        return;
    }
    f->SetActiveControl(this);
}

void TWinControl::KeyDown(uint16_t& key, TShiftState s) {
    if (OnKeyDown) OnKeyDown(this, key, s);
}
void TWinControl::KeyUp(uint16_t& key, TShiftState s) {
    if (OnKeyUp) OnKeyUp(this, key, s);
}
void TWinControl::KeyPress(char& key) {
    if (OnKeyPress) OnKeyPress(this, key);
}
void TWinControl::DoEnter() {
    if (OnEnter) OnEnter(this);
}
void TWinControl::DoExit() {
    if (OnExit) OnExit(this);
}

void TWinControl::WndProc(TMessage& m) {
    switch (m.Msg) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: {
            // Handlers get the key by reference and set it to 0 to swallow it, which is reported
            // to the sender as Result 1.
            uint16_t key = static_cast<uint16_t>(m.WParam);
            KeyDown(key, KeyShift());
            if (key == 0) m.Result = 1;  // the handler took it
            break;
        }
        case WM_KEYUP:
        case WM_SYSKEYUP: {
            uint16_t key = static_cast<uint16_t>(m.WParam);
            KeyUp(key, KeyShift());
            if (key == 0) m.Result = 1;
            break;
        }
        case WM_CHAR:
        case WM_SYSCHAR: {
            // Only the low 8 bits are passed on, so KeyPress sees a single byte.
            char c = static_cast<char>(m.WParam & 0xFF);
            KeyPress(c);
            if (c == 0) m.Result = 1;
            break;
        }
        default:
            TControl::WndProc(m);
            break;
    }
}

void TWinControl::EraseBackground() {
    // Fills with the brush colour PaintTo has just set; opaque controls skip this and must cover
    // their whole area themselves.
    if (!Opaque()) Canvas().FillRect(ClientRect());
}

void TWinControl::ParentColorChanged() {
    const TColor before = Color();
    TControl::ParentColorChanged();
    // Passes the change on only if this control really took a new colour, so a control with its
    // own colour shields everything inside it.
    if (Color() != before)
        for (TControl* c : controls_) c->ParentColorChanged();
}

void TWinControl::ParentFontChanged() {
    const TFont before = Font();
    TControl::ParentFontChanged();
    if (!(Font() == before))
        for (TControl* c : controls_) c->ParentFontChanged();
}

}  // namespace zemtor
