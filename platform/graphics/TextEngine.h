#pragma once
// The text engine: measures and draws text in a TFont. Two engines stand
// behind these calls, one chosen by the build: FreeType with faces found
// through fontconfig (TextEngine.cpp), where the form fonts ("MS Sans Serif",
// "Times New Roman", "Symbol") map to the nearest installed faces of the same
// pixel size and style; and GDI on Windows (TextEngineGdi.cpp), where the
// forms' own faces exist. On both, "Symbol" reads as the sans: it only ever
// captions the OK button, with Latin letters. Texts are UTF-8.
//
// TFont::Height is the em size in pixels (the character height, as the forms
// store it with a negative sign; either sign is read as that size). Glyphs
// advance by whole pixels, without kerning, so a text measures the sum of its
// characters. Small text has its stems on whole pixels with every face, as
// the classic dialogs' bitmap font had. Nothing is set up before the first
// call; faces and glyphs are then cached for the life of the process. The
// engine belongs to the one user-interface thread.

#include <string>
#include <string_view>

#include "platform/graphics/Graphics.h"

namespace zemtor::text {

// Width: the advance of the whole text; height: the font's line height
// (ascender - descender), the same for every text, the empty one included.
TSize Extent(const TFont& font, std::string_view text);

// Draws text with its cell box's top-left at (x, y) in dst, clipped to clip
// (dst coordinates). With background set, the cells are filled with it first.
void Draw(TBitmap& dst, const TRect& clip, int x, int y, const TFont& font, std::string_view text,
          const TColor* background);

// What a TFont resolved to, for diagnostics and tests.
struct TFaceInfo {
    std::string File;                                     // the font file fontconfig chose (GDI does not say: empty)
    int Index = 0;                                        // face index within that file
    std::string Family;                                   // its family name
    int PixelSize = 0;                                    // em size in pixels (a bitmap face's nearest size)
    bool SyntheticBold = false, SyntheticItalic = false;  // style made up by us
    int Ascent = 0, Descent = 0;                          // pixels above and below the baseline
    bool GridFitted = false;                              // small text: stems forced onto whole pixels
};
TFaceInfo Resolve(const TFont& font);

}  // namespace zemtor::text
