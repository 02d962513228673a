/*
 * Turns a mouse press or a key into Click and paints the matching state. The mouse handlers feed
 * press_, which decides the pressed look, and repaint when that look may have changed. Focus
 * changes repaint too, because Paint draws the focused button differently.
 */
#include "platform/widgets/PushButton.h"

#include "platform/graphics/ClassicLook.h"
#include "platform/core/Messages.h"
#include "platform/graphics/TextEngine.h"

namespace zemtor {

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) {
    SetTabStop(true);
    SetBounds(0, 0, 75, 23);
}

void TButton::SetCaption(const std::string& s) {
    if (s == caption_) return;
    caption_ = s;
    Invalidate();
}

void TButton::SetDefault(bool v) {
    if (v == default_) return;
    default_ = v;
    Invalidate();
}

void TButton::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
    if (b == mbLeft && ControlEnabled()) {
        if (CanFocus() && !Focused()) SetFocus();
        press_.Begin();
        Invalidate();
    }
    TWinControl::MouseDown(b, s, x, y);
}

void TButton::MouseMove(TShiftState s, int x, int y) {
    if (press_.Move(s, ClientRect().Contains({x, y}))) Invalidate();
    TWinControl::MouseMove(s, x, y);
}

void TButton::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
    bool click = false;
    // End must run even when the pointer has left the button, since it closes the press; the
    // position then decides whether it was a click.
    if (b == mbLeft && press_.End()) {
        click = ClientRect().Contains({x, y});
        Invalidate();
    }
    TWinControl::MouseUp(b, s, x, y);
    // Click comes last, with the press already over, so an OnClick handler sees Pressed() as false
    // and nothing here uses the button afterwards.
    if (click) Click();
}

void TButton::KeyDown(uint16_t& key, TShiftState s) {
    TWinControl::KeyDown(key, s);
    // Shift does not block the key, while Alt and Ctrl do. Setting key to 0 tells the caller that
    // it has been used.
    if ((key == VK_RETURN || key == VK_SPACE) && !(s & (ssAlt | ssCtrl)) && ControlEnabled()) {
        key = 0;
        Click();
    }
}

void TButton::DoEnter() {
    Invalidate();
    TWinControl::DoEnter();
}

void TButton::DoExit() {
    Invalidate();
    TWinControl::DoExit();
}

void TButton::Paint() {
    TCanvas& c = Canvas();
    TRect r = ClientRect();
    const bool focused = Focused();
    if (default_ || focused) {
        look::Frame(c, r, cl3DDkShadow, cl3DDkShadow);
        // The dark frame takes one pixel on each side, so the edge and face are drawn inside what
        // remains.
        r = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
    }
    const bool pressed = Pressed();
    TRect face;
    if (pressed) {
        // Held down: a flat shadow line, the face sunk by one pixel.
        look::Frame(c, r, clBtnShadow, clBtnShadow);
        face = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
    } else {
        face = look::RaisedEdge(c, r);
    }
    c.Brush.Color = clBtnFace;
    c.FillRect(face);
    const int shift = pressed ? 1 : 0;
    c.Font = Font();
    if (!caption_.empty()) {
        const TSize te = text::Extent(c.Font, caption_);
        // Centred on the whole control, frame included. A caption 30 wide on a 75 wide button
        // starts at 22, or at 23 while pressed, so it moves with the face.
        const int tx = (Width() - te.cx) / 2 + shift, ty = (Height() - te.cy) / 2 + shift;
        if (ControlEnabled()) c.TextOut(tx, ty, caption_, TCanvas::TTextBackground::Transparent);
        else look::EmbossedText(c, tx, ty, caption_);
    }
    if (focused) {
        look::FocusRect(c, {4, 4, Width() - 4, Height() - 4}, clBtnFace);
    }
}

}  // namespace zemtor
