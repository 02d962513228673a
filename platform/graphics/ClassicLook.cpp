/*
 * Draws the widgets' edges, patterns, arrows and disabled text out of plain canvas calls.
 * Rectangles are half-open, with Right and Bottom just outside, and the four edge functions differ
 * only in the colours they hand to TwoFrames. FocusRect and Dither add the canvas origin to their
 * coordinates, so their patterns follow the surface and not the widget.
 */
#include "platform/graphics/ClassicLook.h"

namespace zemtor::look {

void Frame(TCanvas& c, const TRect& r, TColor topLeft, TColor bottomRight) {
    if (r.Empty()) return;
    // The first two lines stop one pixel short, leaving the top right and bottom left corners to
    // the other colour.
    c.HLine(r.Left, r.Right - 1, r.Top, topLeft);
    c.VLine(r.Left, r.Top, r.Bottom - 1, topLeft);
    c.HLine(r.Left, r.Right, r.Bottom - 1, bottomRight);
    c.VLine(r.Right - 1, r.Top, r.Bottom, bottomRight);
}

namespace {
TRect Inset(const TRect& r, int d) { return {r.Left + d, r.Top + d, r.Right - d, r.Bottom - d}; }

// The result is not clamped: a width of 3 comes back as -1, so callers with tiny rectangles must
// expect an inverted one.
TRect TwoFrames(TCanvas& c, const TRect& r, TColor outerTL, TColor outerBR, TColor innerTL, TColor innerBR) {
    Frame(c, r, outerTL, outerBR);
    Frame(c, Inset(r, 1), innerTL, innerBR);
    return Inset(r, 2);
}
}  // namespace

TRect RaisedEdge(TCanvas& c, const TRect& r) {
    return TwoFrames(c, r, clBtnHighlight, cl3DDkShadow, cl3DLight, clBtnShadow);
}

TRect PressedEdge(TCanvas& c, const TRect& r) {
    // RaisedEdge with the two colours of each frame swapped, so the light seems to come from the
    // other side.
    return TwoFrames(c, r, cl3DDkShadow, clBtnHighlight, clBtnShadow, cl3DLight);
}

TRect SunkenEdge(TCanvas& c, const TRect& r) {
    // Same colours as PressedEdge, but with the outer and inner top-left ones exchanged;
    // WindowEdge differs from RaisedEdge in the same way.
    return TwoFrames(c, r, clBtnShadow, clBtnHighlight, cl3DDkShadow, cl3DLight);
}

TRect WindowEdge(TCanvas& c, const TRect& r) {
    return TwoFrames(c, r, cl3DLight, cl3DDkShadow, clBtnHighlight, clBtnShadow);
}

void FocusRect(TCanvas& c, const TRect& r, TColor background) {
    if (r.Empty()) return;
    // Flips the three colour bytes and leaves the top byte as it is.
    const TColor dot = background ^ 0xFFFFFF;
    const TPoint o = c.Origin();
    auto on = [&](int x, int y) { return ((x + o.x + y + o.y) & 1) == 0; };
    for (int x = r.Left; x < r.Right; ++x) {
        if (on(x, r.Top)) c.Pixel(x, r.Top, dot);
        if (r.Bottom - 1 != r.Top && on(x, r.Bottom - 1)) c.Pixel(x, r.Bottom - 1, dot);
    }
    // Starts and ends one row in, because the loop above has already dealt with the corners.
    for (int y = r.Top + 1; y < r.Bottom - 1; ++y) {
        if (on(r.Left, y)) c.Pixel(r.Left, y, dot);
        if (r.Right - 1 != r.Left && on(r.Right - 1, y)) c.Pixel(r.Right - 1, y, dot);
    }
}

void Dither(TCanvas& c, const TRect& r, TColor a, TColor b) {
    const TPoint o = c.Origin();
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x) c.Pixel(x, y, ((x + o.x + y + o.y) & 1) ? b : a);
}

void Arrow(TCanvas& c, const TRect& r, TArrowDir dir, int base, TColor color) {
    // An odd base gives rows that grow to exactly that length: base 7 makes 4 rows of 1, 3, 5 and
    // 7 pixels. An even base of 6 would end at 5.
    const int height = (base + 1) / 2;
    const bool vertical = dir == adUp || dir == adDown;
    // The triangle's bounding box, centred (base along the long side).
    const int bw = vertical ? base : height, bh = vertical ? height : base;
    const int x0 = r.Left + (r.Width() - bw) / 2, y0 = r.Top + (r.Height() - bh) / 2;
    for (int i = 0; i < height; ++i) {
        // Row i from the tip: 2i+1 pixels long.
        const int len = 2 * i + 1, off = height - 1 - i;
        switch (dir) {
            case adUp:
                c.HLine(x0 + off, x0 + off + len, y0 + i, color);
                break;
            case adDown:
                // Counts rows from the far side, so the tip (i = 0) lands on the last row; adRight
                // does the same with columns.
                c.HLine(x0 + off, x0 + off + len, y0 + height - 1 - i, color);
                break;
            case adLeft:
                c.VLine(x0 + i, y0 + off, y0 + off + len, color);
                break;
            case adRight:
                c.VLine(x0 + height - 1 - i, y0 + off, y0 + off + len, color);
                break;
        }
    }
}

void DrawTransparent(TCanvas& c, int x, int y, const TBitmap& src, const TRect& srcRect, TColor transparent) {
    const TRect s = srcRect.Intersect({0, 0, src.Width(), src.Height()});
    for (int sy = s.Top; sy < s.Bottom; ++sy)
        for (int sx = s.Left; sx < s.Right; ++sx) {
            const TColor p = src.Pixel(sx, sy);
            // The offset is taken from srcRect, not from the clipped s, so cutting does not shift
            // the picture: with srcRect.Left at -2, source column 0 still lands at x + 2.
            if (p != transparent) c.Pixel(x + sx - srcRect.Left, y + sy - srcRect.Top, p);
        }
}

void EmbossedText(TCanvas& c, int x, int y, std::string_view text) {
    const TColor keep = c.Font.Color;
    c.Font.Color = clBtnHighlight;
    c.TextOut(x + 1, y + 1, text, TCanvas::TTextBackground::Transparent);
    c.Font.Color = clBtnShadow;
    // Drawn second so that the grey lies over the white where they overlap; the transparent
    // background keeps the rest of the white visible.
    c.TextOut(x, y, text, TCanvas::TTextBackground::Transparent);
    c.Font.Color = keep;
}

}  // namespace zemtor::look
