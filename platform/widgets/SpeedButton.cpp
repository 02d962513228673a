/*
 * Runs a button that draws on its parent and may stay down as one of a group. The mouse methods
 * feed press_, which decides whether a press is held and looks pressed; a release over the button
 * first toggles down_ through SetDown, then runs Click. SetDown and SetGroupIndex call RaiseOthers
 * to keep one button down per group. Paint derives the edge, the glyph image and the offset from
 * press_, down_ and the enabled state.
 */
#include "platform/widgets/SpeedButton.h"

#include "platform/graphics/ClassicLook.h"
#include "platform/graphics/TextEngine.h"

namespace zemtor {

TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner) {
    SetClickOnMouseUp(false);  // clicks after its own release handling
    SetBounds(0, 0, 25, 25);
}

void TSpeedButton::SetCaption(const std::string& s) {
    if (s == caption_) return;
    caption_ = s;
    Invalidate();
}

void TSpeedButton::SetGlyph(const TBitmap& b) {
    glyph_.Assign(&b);
    Invalidate();
}

void TSpeedButton::SetNumGlyphs(int n) {
    // The lower limit also keeps the division by numGlyphs_ in Paint valid.
    if (n < 1 || n > 4 || n == numGlyphs_) return;
    numGlyphs_ = n;
    Invalidate();
}

void TSpeedButton::SetLayout(TButtonLayout l) {
    if (l == layout_) return;
    layout_ = l;
    Invalidate();
}

void TSpeedButton::SetSpacing(int v) {
    if (v == spacing_) return;
    spacing_ = v;
    Invalidate();
}

void TSpeedButton::SetGroupIndex(int v) {
    if (v == groupIndex_) return;
    groupIndex_ = v;
    // A button without a group cannot stay down; one that is down when it joins a group keeps its
    // state and raises the members already there.
    if (groupIndex_ == 0) down_ = false;
    else if (down_) RaiseOthers();
    Invalidate();
}

void TSpeedButton::SetDown(bool v) {
    if (groupIndex_ == 0) v = false;
    if (v == down_) return;
    // Only a request to come up gets here with down_ set, so this is what holds the last down
    // button of a group in place.
    if (down_ && !allowAllUp_) return;
    down_ = v;
    if (down_) RaiseOthers();
    Invalidate();
}

void TSpeedButton::SetAllowAllUp(bool v) { allowAllUp_ = v; }

// Finds the group by walking the parent's controls, so a button without a parent raises nobody. It
// clears down_ directly because SetDown would refuse to raise a button whose AllowAllUp is off.
void TSpeedButton::RaiseOthers() {
    if (!Parent() || groupIndex_ == 0) return;
    for (TControl* c : Parent()->Controls()) {
        auto* b = dynamic_cast<TSpeedButton*>(c);
        if (!b || b == this || b->groupIndex_ != groupIndex_ || !b->down_) continue;
        b->down_ = false;
        b->Invalidate();
    }
}

void TSpeedButton::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
    if (b == mbLeft && ControlEnabled()) {
        press_.Begin();
        Invalidate();
    }
    TGraphicControl::MouseDown(b, s, x, y);
}

void TSpeedButton::MouseMove(TShiftState s, int x, int y) {
    if (press_.Move(s, ClientRect().Contains({x, y}))) Invalidate();
    TGraphicControl::MouseMove(s, x, y);
}

void TSpeedButton::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
    bool click = false;
    if (b == mbLeft && press_.End()) {
        // Leaving the button before the release ends the press without a click or a toggle.
        click = ClientRect().Contains({x, y});
        if (click && groupIndex_ != 0) SetDown(!down_);
        // Needed even when SetDown changes nothing, since the held look has just ended.
        Invalidate();
    }
    TGraphicControl::MouseUp(b, s, x, y);
    // Comes last, so that a click handler already sees the new Down state and the finished press.
    if (click) Click();
}

void TSpeedButton::Paint() {
    TCanvas& c = Canvas();
    const TRect r = ClientRect();
    const bool pressed = Pressed();
    TRect face;
    if (pressed || down_) {
        face = look::PressedEdge(c, r);
        // A toggle that is down and not held shows the checked dither.
        if (down_ && !pressed) look::Dither(c, face, clBtnHighlight, clBtnFace);
        else {
            c.Brush.Color = clBtnFace;
            c.FillRect(face);
        }
    } else {
        face = look::RaisedEdge(c, r);
        c.Brush.Color = clBtnFace;
        c.FillRect(face);
    }
    // The content moves one pixel right and down along with the sunken edge.
    const int shift = (pressed || down_) ? 1 : 0;

    // Lay out glyph and caption as one block centred on the face.
    const bool enabled = ControlEnabled();
    // Width of one image in the strip: 64 pixels with four images give 16. An empty glyph gives 0,
    // which drops it from the layout and the drawing.
    const int gw = glyph_.Empty() ? 0 : glyph_.Width() / numGlyphs_, gh = glyph_.Empty() ? 0 : glyph_.Height();
    c.Font = Font();
    const TSize te = caption_.empty() ? TSize{} : text::Extent(c.Font, caption_);
    // Spacing counts only when both glyph and caption are there, so that either one alone is
    // centred exactly.
    const int gap = (gw > 0 && te.cx > 0) ? spacing_ : 0;
    const bool horizontal = layout_ == blGlyphLeft || layout_ == blGlyphRight;
    const int bw = horizontal ? gw + gap + te.cx : std::max(gw, te.cx);
    const int bh = horizontal ? std::max(gh, te.cy) : gh + gap + te.cy;
    // For a raised 75 by 25 button with a 16 by 16 glyph on the left, a 30 by 13 caption and
    // spacing 4, the block is 50 by 16 at 12, 4; the glyph starts at 12, 4 and the caption at 32,
    // 5.
    const int bx = (Width() - bw) / 2 + shift, by = (Height() - bh) / 2 + shift;
    int gx = bx, gy = by, tx = bx, ty = by;
    switch (layout_) {
        case blGlyphLeft:
            gy = by + (bh - gh) / 2;
            tx = bx + gw + gap;
            ty = by + (bh - te.cy) / 2;
            break;
        case blGlyphRight:
            gx = bx + te.cx + gap;
            gy = by + (bh - gh) / 2;
            ty = by + (bh - te.cy) / 2;
            break;
        case blGlyphTop:
            gx = bx + (bw - gw) / 2;
            tx = bx + (bw - te.cx) / 2;
            ty = by + gh + gap;
            break;
        case blGlyphBottom:
            gx = bx + (bw - gw) / 2;
            gy = by + te.cy + gap;
            tx = bx + (bw - te.cx) / 2;
            break;
    }

    if (gw > 0) {
        const TColor transparent = glyph_.Pixel(0, glyph_.Height() - 1);
        int image = 0;
        // Disabled wins over held, and held over down. A state whose image the strip lacks falls
        // back to image 0, as a held button with two images does.
        if (!enabled && numGlyphs_ > 1) image = 1;
        else if (pressed && numGlyphs_ > 2) image = 2;
        else if (down_ && numGlyphs_ > 3) image = 3;
        const TRect src = Bounds(image * gw, 0, gw, gh);
        if (!enabled && numGlyphs_ == 1) {
            // No disabled image: emboss the dark pixels of the normal one.
            for (int y = 0; y < gh; ++y)
                for (int x = 0; x < gw; ++x) {
                    const TColor p = glyph_.Pixel(x, y);
                    if (p == transparent) continue;
                    // The weights add up to 10, so the sum runs from 0 to 2550. A grey of 192
                    // gives 1920 and is left out as light; a grey of 128 gives 1280 and is
                    // embossed.
                    const uint32_t lum = ((p >> 16) & 255) * 3 + ((p >> 8) & 255) * 6 + (p & 255);
                    if (lum >= 1900) continue;
                    c.Pixel(gx + x + 1, gy + y + 1, clBtnHighlight);
                }
            // The shadow pass comes second so that it covers the highlight where the two overlap.
            for (int y = 0; y < gh; ++y)
                for (int x = 0; x < gw; ++x) {
                    const TColor p = glyph_.Pixel(x, y);
                    const uint32_t lum = ((p >> 16) & 255) * 3 + ((p >> 8) & 255) * 6 + (p & 255);
                    if (p != transparent && lum < 1900) c.Pixel(gx + x, gy + y, clBtnShadow);
                }
        } else {
            look::DrawTransparent(c, gx, gy, glyph_, src, transparent);
        }
    }
    if (te.cx > 0) {
        if (enabled) c.TextOut(tx, ty, caption_, TCanvas::TTextBackground::Transparent);
        else look::EmbossedText(c, tx, ty, caption_);
    }
}

}  // namespace zemtor
