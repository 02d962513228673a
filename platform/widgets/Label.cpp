/*
 * Shows a caption and, while autoSize_ is on, fits the bounds to it. Caption and font changes run
 * AdjustSize before the repaint, so Paint aligns the text within the new width.
 */
#include "platform/widgets/Label.h"

#include "platform/graphics/ClassicLook.h"
#include "platform/widgets/WidgetMetrics.h"

namespace zemtor {

using widgets::TextWidth;

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
    SetParentColor(true);
    SetBounds(0, 0, 65, 17);
    AdjustSize();
}

void TLabel::SetCaption(const std::string& s) {
    if (s == caption_) return;
    caption_ = s;
    AdjustSize();
    Invalidate();
}

void TLabel::SetAutoSize(bool v) {
    if (v == autoSize_) return;
    autoSize_ = v;
    AdjustSize();
}

void TLabel::SetAlignment(TAlignment a) {
    if (a == alignment_) return;
    alignment_ = a;
    Invalidate();
}

void TLabel::SetTransparent(bool v) {
    if (v == transparent_) return;
    transparent_ = v;
    Invalidate();
}

void TLabel::FontChanged() {
    AdjustSize();
    Invalidate();
}

void TLabel::AdjustSize() {
    if (!autoSize_) return;
    const TSize e = text::Extent(Font(), caption_);
    // The position stays and the size follows the text. An empty caption gets width 0 but keeps
    // the measured height.
    SetBounds(Left(), Top(), caption_.empty() ? 0 : e.cx, e.cy);
}

void TLabel::Paint() {
    TCanvas& c = Canvas();
    if (!transparent_) {
        c.Brush.Color = Color();
        c.FillRect(ClientRect());
    }
    if (caption_.empty()) return;
    c.Font = Font();
    const int w = TextWidth(c.Font, caption_);
    int x = 0;
    // With a width of 100 and text 40 wide, right alignment starts at 60 and centring at 30. Text
    // wider than the label gives a negative x.
    if (alignment_ == taRightJustify) x = Width() - w;
    else if (alignment_ == taCenter) x = (Width() - w) / 2;
    if (ControlEnabled()) c.TextOut(x, 0, caption_, TCanvas::TTextBackground::Transparent);
    else look::EmbossedText(c, x, 0, caption_);
}

}  // namespace zemtor
