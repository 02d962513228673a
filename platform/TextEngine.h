#pragma once
// The text engine: measures and draws text in a TFont, on FreeType with faces
// found through fontconfig. The form fonts ("MS Sans Serif", "Times New Roman",
// "Symbol") map to the nearest installed faces of the same pixel size and
// style. Texts are UTF-8.

#include <string_view>

#include "platform/Graphics.h"

namespace zemtor::text {

// Width: the advance of the whole text; height: the font's line height.
TSize Extent(const TFont& font, std::string_view text);

// Draws text with its cell box's top-left at (x, y) in dst, clipped to clip
// (dst coordinates). With background set, the cells are filled with it first.
void Draw(TBitmap& dst, const TRect& clip, int x, int y, const TFont& font, std::string_view text,
          const TColor* background);

}  // namespace zemtor::text
