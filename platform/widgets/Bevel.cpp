#include "platform/widgets/Bevel.h"

#include "platform/graphics/ClassicLook.h"

namespace zemtor {

TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(0, 0, 50, 50); }

void TBevel::SetShape(TBevelShape s) {
    if (s == shape_) return;
    shape_ = s;
    Invalidate();
}

void TBevel::SetStyle(TBevelStyle s) {
    if (s == style_) return;
    style_ = s;
    Invalidate();
}

void TBevel::Paint() {
    TCanvas& c = Canvas();
    // A lowered line is a groove: shadow first, highlight beside it.
    const TColor first = style_ == bsLowered ? clBtnShadow : clBtnHighlight;
    const TColor second = style_ == bsLowered ? clBtnHighlight : clBtnShadow;
    const int w = Width(), h = Height();
    switch (shape_) {
        case bsBox:
            look::Frame(c, ClientRect(), first, second);
            break;
        case bsFrame:
            look::Frame(c, {1, 1, w, h}, second, second);
            look::Frame(c, {0, 0, w - 1, h - 1}, first, first);
            break;
        case bsTopLine:
            c.HLine(0, w, 0, first);
            c.HLine(0, w, 1, second);
            break;
        case bsBottomLine:
            c.HLine(0, w, h - 2, first);
            c.HLine(0, w, h - 1, second);
            break;
        case bsLeftLine:
            c.VLine(0, 0, h, first);
            c.VLine(1, 0, h, second);
            break;
        case bsRightLine:
            c.VLine(w - 2, 0, h, first);
            c.VLine(w - 1, 0, h, second);
            break;
        case bsSpacer:
            break;
    }
}

}  // namespace zemtor
