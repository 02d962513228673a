#pragma once
// How the pixels of our windows meet the display's. The component layer
// draws at its own size; a driver shows every pixel of ours as Factor by
// Factor pixels of the display: a whole number for screens on which the
// scene's fixed pixels make a small strip, or, in a window of another
// program that is lower than what must fit in it (a preview pane), the
// smaller factor that shows all of it.
//
// The factor is kept as the fraction Num / Den so that every mapping is
// exact integer arithmetic: display pixel d covers our [d·Den/Num,
// (d+1)·Den/Num).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/graphics/Graphics.h"

namespace zemtor {

inline constexpr int kMinScale = 1;
inline constexpr int kMaxScale = 4;
// A scale chosen by the screen: see AutoScale.
inline constexpr int kAutoScale = 0;

// The scale at which a screen of that many rows looks as one of 1080 rows
// does at scale 1: the height divided by 1080, rounded down, within
// kMinScale..kMaxScale (1920x1080 and 2560x1440 give 1, 3840x2160 gives 2).
int AutoScale(int screenHeight);
// scale itself, or for kAutoScale the scale of a screen that many rows high.
int ResolveScale(int scale, int screenHeight);

struct TViewport {
    TSize Physical;  // the display's pixels
    TSize Logical;   // ours: what the forms are laid out on
    int Num = 1, Den = 1;
    bool Integral() const { return Den == 1; }
    double Factor() const { return static_cast<double>(Num) / Den; }
    bool operator==(const TViewport&) const = default;
};

// Every pixel of ours as scale by scale display pixels (scale clamped to
// kMinScale..kMaxScale), our size the display's divided by scale, rounded up
// so that the display is covered. With fitRows > 0 an area lower than
// fitRows·scale rows gets the factor height / fitRows instead, and our size
// becomes fitRows rows by as many columns as that factor fills.
TViewport MakeViewport(TSize physical, int scale, int fitRows = 0);

// The display rectangle that a rectangle of ours covers, within the display.
TRect ToPhysical(const TViewport& v, const TRect& logical);
// The pixel of ours under a display pixel.
TPoint ToLogical(const TViewport& v, TPoint physical);

// Draws our pixels as the display's: copies of the nearest pixel for a whole
// factor (sharp blocks), the average of the area each display pixel covers
// otherwise. Averaging skips no pixel of ours, so a line one row high stays
// visible when the picture shrinks, dimmed, instead of flickering in and out
// as it moves.
class TPixelScaler {
public:
    using U32x4 = uint32_t __attribute__((vector_size(16)));

    void SetViewport(const TViewport& v);
    const TViewport& Viewport() const { return view_; }

    // Fills displayRect (clipped to the display and to what src covers) of
    // dst with src's pixels OR'd with orMask (an opaque alpha where dst has
    // one). dst holds the display from display pixel origin on, stride
    // pixels per row.
    void Draw(const TBitmap& src, const TRect& displayRect, uint32_t* dst, size_t stride, uint32_t orMask = 0,
              TPoint origin = {}) const;
    // Draw straight into the display's memory (from display pixel 0, no
    // mask), where blackRows tells the display rows that are black for
    // certain: those whose every row of ours is known black too are left
    // alone, so that a fresh display's memory is written only where there
    // is something to see. The rows drawn are black no longer.
    void DrawOverBlack(const TBitmap& src, const TRect& displayRect, uint32_t* dst, size_t stride,
                       std::vector<bool>& blackRows) const;

    // The two passes of Draw's averaging, for whoever keeps rows of ours of
    // its own (a preview that composes at the display's size): the same
    // arithmetic, so the same pixels. Only for a viewport that is not
    // Integral.
    struct TSpan {
        int first = 0, count = 0;
    };
    // The rows of ours that display row dy covers, and the columns of ours
    // that display column dx covers.
    TSpan RowsOf(int dy) const;
    TSpan ColumnsOf(int dx) const;
    // How many pixels a row averaged down from cols columns needs: AverageDown
    // writes whole groups of four, and AverageAcross may read three past the
    // last column it weighs.
    static size_t DownRoom(size_t cols) { return (cols + 3) / 4 * 4 + 4; }
    // Display row dy's rows of ours averaged down, column by column: rows[j]
    // is RowsOf(dy).first + j, each from the same column of ours on; cols
    // columns into out (DownRoom(cols) of room).
    void AverageDown(int dy, const uint32_t* const* rows, size_t cols, uint32_t* out) const;
    // A row averaged down (row[0] our column x0) across into display columns
    // [left, right), from out on, each OR'd with orMask. row must hold every
    // column those display columns cover, and be readable three past them.
    void AverageAcross(const uint32_t* row, int x0, int left, int right, uint32_t* out, uint32_t orMask = 0) const;

private:
    // For one display column or row: the pixels of ours it covers and their
    // weights, summing to 256.
    struct TTaps {
        int first = 0, count = 0;
        size_t weights = 0;  // index into weights_
    };
    template <int N>
    void DrawBlocks(const TBitmap& src, const TRect& r, uint32_t* out, size_t stride, uint32_t orMask) const;
    static void BuildAxis(int physical, int num, int den, std::vector<TTaps>& taps, std::vector<uint16_t>& weights);

    TViewport view_;
    std::vector<TTaps> xTaps_, yTaps_;
    std::vector<uint16_t> xWeights_, yWeights_;
    using U16x8 = uint16_t __attribute__((vector_size(16)));
    // Four per column, each twice (a weight for two channels), when no column
    // covers more.
    std::vector<U16x8> xWeights4_;
    std::vector<int> xFirst_;  // each column's first pixel of ours, packed
    // One display row averaged down, kept between draws.
    mutable std::vector<const uint32_t*> rowsIn_;  // the rows of ours it covers
    mutable std::vector<uint32_t> down_;
};

}  // namespace zemtor
