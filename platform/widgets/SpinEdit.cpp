/*
 * Adds stepping to an edit whose text is the only store of the value: Value parses it and SetValue
 * writes it back within the limits. Arrow presses and the Up and Down keys all end in UpClick or
 * DownClick. A press on an arrow steps once at once, then a timer repeats the step until EndPress;
 * pressed_ holds the arrow and over_ whether the pointer is still on it. Mouse events outside such
 * a press go to TEdit.
 */
#include "platform/widgets/SpinEdit.h"

#include <algorithm>
#include <string>

#include "platform/graphics/ClassicLook.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/Timer.h"

namespace zemtor {

namespace {
constexpr int kBorder = 2;
constexpr int kButtonWidth = 15;
constexpr unsigned kRepeatDelayMs = 400, kRepeatMs = 100;
}  // namespace

TSpinEdit::TSpinEdit(TComponent* AOwner) : TEdit(AOwner) {
    SetBounds(0, 0, 121, 22);
    SetText("0");
}

// Changing a limit leaves the present text alone; it counts from the next SetValue on.
void TSpinEdit::SetMinValue(int v) { minValue_ = v; }
void TSpinEdit::SetMaxValue(int v) { maxValue_ = v; }

int TSpinEdit::CheckValue(int v) const {
    // Equal limits, as both are at first, mean no limit. The min and max calls put the limits in
    // order, which std::clamp requires.
    if (maxValue_ != minValue_) v = std::clamp(v, std::min(minValue_, maxValue_), std::max(minValue_, maxValue_));
    return v;
}

int TSpinEdit::Value() const {
    int32_t v = 0;
    if (TryStrToInt(Text(), v)) return v;
    return minValue_;
}

void TSpinEdit::SetValue(int v) { SetText(std::to_string(CheckValue(v))); }

void TSpinEdit::UpClick() {
    // The sum is made in 64 bits because it could overflow an int at the ends of the range;
    // SetValue then applies the limits. With 0..10, a value of 9 and an increment of 5, 14 becomes
    // 10.
    if (ReadOnly()) Refuse();
    else SetValue(static_cast<int>(std::clamp<int64_t>(int64_t{Value()} + increment_, INT32_MIN, INT32_MAX)));
}

void TSpinEdit::DownClick() {
    if (ReadOnly()) Refuse();
    else SetValue(static_cast<int>(std::clamp<int64_t>(int64_t{Value()} - increment_, INT32_MIN, INT32_MAX)));
}

void TSpinEdit::TypingRefused() {
    // Typing is also barred on a read-only edit, which stays silent unless the editor is switched
    // off too.
    if (!editorEnabled_) Refuse();
}

TRect TSpinEdit::UpButtonRect() const {
    const int top = kBorder, bottom = Height() - kBorder;
    // At 121 by 22 the up button is 104, 2, 119, 11 and the down button takes the rest to 20. With
    // an odd height the down button gets the extra row.
    return {Width() - kBorder - kButtonWidth, top, Width() - kBorder, top + (bottom - top) / 2};
}

TRect TSpinEdit::DownButtonRect() const {
    const TRect up = UpButtonRect();
    return {up.Left, up.Bottom, up.Right, Height() - kBorder};
}

TRect TSpinEdit::TextArea() const {
    TRect a = TEdit::TextArea();
    // Ends the text one pixel short of the buttons so that it does not run under them.
    a.Right = UpButtonRect().Left - 1;
    return a;
}

TSpinEdit::TPart TSpinEdit::PartAt(TPoint p) const {
    if (UpButtonRect().Contains(p)) return spUp;
    if (DownButtonRect().Contains(p)) return spDown;
    return spNone;
}

void TSpinEdit::Step(TPart part) {
    if (part == spUp) UpClick();
    else if (part == spDown) DownClick();
}

// A press on the buttons passes the edit by (no caret, no selection) and
// reaches only the events, hence the calls of TWinControl's own below.
void TSpinEdit::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
    const TPart part = b == mbLeft ? PartAt({x, y}) : spNone;
    if (part == spNone) {
        TEdit::MouseDown(b, s, x, y);
        return;
    }
    if (CanFocus() && !Focused()) SetFocus();
    pressed_ = part;
    over_ = true;
    Step(part);
    // The timer is made on the first press and reused, so its handler reads pressed_ and over_
    // afresh on each tick.
    if (!repeat_) {
        repeat_ = Make<TTimer>();
        repeat_->SetEnabled(false);
        repeat_->SetOnTimer([this](TObject*) {
            // The press ended somewhere we were not told of (the window lost
            // the mouse): stop rather than step on for ever.
            if (!MouseCapture()) {
                EndPress();
                return;
            }
            // Off the button the timer runs on without stepping, so stepping resumes when the
            // pointer returns.
            if (over_) Step(pressed_);
            // Shortens the longer first delay that MouseDown sets again for each press.
            repeat_->SetInterval(kRepeatMs);
        });
    }
    repeat_->SetInterval(kRepeatDelayMs);
    repeat_->SetEnabled(true);
    Invalidate();
    TWinControl::MouseDown(b, s, x, y);  // NOLINT(bugprone-parent-virtual-call)
}

void TSpinEdit::EndPress() {
    pressed_ = spNone;
    over_ = false;
    if (repeat_) repeat_->SetEnabled(false);
    Invalidate();
}

void TSpinEdit::MouseMove(TShiftState s, int x, int y) {
    // A move without the left button means the release was missed; after EndPress the move is
    // handled as an ordinary one.
    if (pressed_ != spNone && !(s & ssLeft)) EndPress();
    if (pressed_ == spNone) {
        TEdit::MouseMove(s, x, y);
        return;
    }
    const bool over = PartAt({x, y}) == pressed_;
    if (over != over_) {
        over_ = over;
        Invalidate();
    }
    TWinControl::MouseMove(s, x, y);  // NOLINT(bugprone-parent-virtual-call)
}

void TSpinEdit::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
    if (b == mbLeft && pressed_ != spNone) {
        // The release itself does not step, as the press already did.
        EndPress();
        TWinControl::MouseUp(b, s, x, y);  // NOLINT(bugprone-parent-virtual-call)
        return;
    }
    TEdit::MouseUp(b, s, x, y);
}

void TSpinEdit::KeyDown(uint16_t& key, TShiftState s) {
    if (key == VK_UP) UpClick();
    else if (key == VK_DOWN) DownClick();
    TEdit::KeyDown(key, s);
}

void TSpinEdit::Paint() {
    // The edit is painted first so that the buttons end up on top of it.
    TEdit::Paint();
    TCanvas& c = Canvas();
    auto button = [&](const TRect& r, look::TArrowDir dir, bool pressed) {
        TRect face = pressed ? look::PressedEdge(c, r) : look::RaisedEdge(c, r);
        c.Brush.Color = clBtnFace;
        c.FillRect(face);
        const TRect at = pressed ? r.Offset(1, 1) : r;
        look::Arrow(c, at, dir, 5, ControlEnabled() ? clBlack : clGrayText);
    };
    button(UpButtonRect(), look::adUp, pressed_ == spUp && over_);
    button(DownButtonRect(), look::adDown, pressed_ == spDown && over_);
}

}  // namespace zemtor
