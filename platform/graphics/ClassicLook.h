#pragma once
// The classic desktop's drawing vocabulary, shared by the widgets: 3-D edges
// of buttons and wells, single-line bevels, dotted focus rectangles, dither
// fills, arrow triangles, glyphs with a transparent colour and embossed
// (disabled) text. Colours are the fixed system colours of Graphics.h.

#include <string_view>

#include "platform/graphics/Graphics.h"

namespace zemtor::look {

// One-pixel frame: top and left lines in topLeft, bottom and right lines
// (corners included) in bottomRight.
void Frame(TCanvas& c, const TRect& r, TColor topLeft, TColor bottomRight);

// Two-pixel edges. Raised: a button at rest. Pressed: a button held down or
// a toggle that is down. Sunken: the well of an edit box or a list box.
// Window: the outer edge of a menu or a tab body. Each returns the rectangle
// inside the edge.
TRect RaisedEdge(TCanvas& c, const TRect& r);
TRect PressedEdge(TCanvas& c, const TRect& r);
TRect SunkenEdge(TCanvas& c, const TRect& r);
TRect WindowEdge(TCanvas& c, const TRect& r);

// The dotted focus rectangle, drawn as the inverse of the background it
// lies on (so it reads on white and on the highlight alike).
void FocusRect(TCanvas& c, const TRect& r, TColor background);

// Checkerboard of two colours, aligned to the surface so that neighbours
// join seamlessly (the face of a toggle that is down, a scroll bar's track).
void Dither(TCanvas& c, const TRect& r, TColor a, TColor b);

enum TArrowDir : uint8_t { adUp, adDown, adLeft, adRight };
// A solid triangle of the given base width (odd), centred in r.
void Arrow(TCanvas& c, const TRect& r, TArrowDir dir, int base, TColor color);

// Copies src's rectangle to (x, y), leaving pixels of the transparent
// colour untouched.
void DrawTransparent(TCanvas& c, int x, int y, const TBitmap& src, const TRect& srcRect, TColor transparent);

// Text as the desktop draws it on a disabled control: white, then grey one
// pixel up and left of it.
void EmbossedText(TCanvas& c, int x, int y, std::string_view text);

}  // namespace zemtor::look
