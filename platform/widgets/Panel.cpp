/*
 * Keeps the caption, bevels and widths of a panel and draws them from the edge inwards. Each
 * setter ignores an unchanged value, and the width setters also ignore one below their minimum;
 * otherwise they store it and invalidate, leaving all drawing to Paint.
 */
#include "platform/widgets/Panel.h"

#include "platform/graphics/ClassicLook.h"

namespace zemtor {

TPanel::TPanel(TComponent* AOwner) : TWinControl(AOwner) { SetBounds(0, 0, 185, 41); }

void TPanel::SetCaption(const std::string& s) {
    if (s == caption_) return;
    caption_ = s;
    Invalidate();
}

void TPanel::SetBevelOuter(TPanelBevel b) {
    if (b == outer_) return;
    outer_ = b;
    Invalidate();
}

void TPanel::SetBevelInner(TPanelBevel b) {
    if (b == inner_) return;
    inner_ = b;
    Invalidate();
}

void TPanel::SetBevelWidth(int w) {
    if (w < 1 || w == bevelWidth_) return;
    bevelWidth_ = w;
    Invalidate();
}

void TPanel::SetBorderWidth(int w) {
    if (w < 0 || w == borderWidth_) return;
    borderWidth_ = w;
    Invalidate();
}

void TPanel::Paint() {
    TCanvas& c = Canvas();
    TRect r = ClientRect();
    c.Brush.Color = Color();
    c.FillRect(r);
    // Draws one-pixel frames and shrinks the captured r after each, so what follows lies inside
    // them; bvNone leaves r alone. With an outer width of 1, 185 by 41 becomes 1, 1, 184, 40.
    auto bevel = [&](TPanelBevel b) {
        if (b == bvNone) return;
        const TColor tl = b == bvLowered ? clBtnShadow : clBtnHighlight;
        const TColor br = b == bvLowered ? clBtnHighlight : clBtnShadow;
        for (int i = 0; i < bevelWidth_; ++i) {
            look::Frame(c, r, tl, br);
            r = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
        }
    };
    bevel(outer_);
    r = {r.Left + borderWidth_, r.Top + borderWidth_, r.Right - borderWidth_, r.Bottom - borderWidth_};
    bevel(inner_);
    if (!caption_.empty()) {
        c.Font = Font();
        const TSize ext = c.TextExtent(caption_);
        c.TextOut(r.Left + (r.Width() - ext.cx) / 2, r.Top + (r.Height() - ext.cy) / 2, caption_,
                  TCanvas::TTextBackground::Transparent);
    }
}

}  // namespace zemtor
