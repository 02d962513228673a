#include "platform/graphics/Graphics.h"
#include "platform/graphics/TextEngine.h"

// Text on a canvas; kept apart from Graphics.cpp so that pictures alone
// do not pull in the font engine.

namespace zemtor {

void TCanvas::TextOut(int x, int y, std::string_view s, TTextBackground background) {
    if (!target_) return;
    const TRect clip = ClipTo({-(1 << 28), -(1 << 28), 1 << 28, 1 << 28});
    if (clip.Empty()) return;
    text::Draw(*target_, clip, x + origin_.x, y + origin_.y, Font, s,
               background == TTextBackground::Transparent ? nullptr : &Brush.Color);
}

TSize TCanvas::TextExtent(std::string_view s) const { return text::Extent(Font, s); }
int TCanvas::TextWidth(std::string_view s) const { return TextExtent(s).cx; }
int TCanvas::TextHeight(std::string_view s) const { return TextExtent(s).cy; }

}  // namespace zemtor
