// How our pixels meet the display's: the viewport for a scale and for a
// window lower than what must fit in it, and the scaler that draws them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/backend/Viewport.h"

using namespace zemtor;

namespace {

std::string Show(const TViewport& v) {
    return std::to_string(v.Physical.cx) + "x" + std::to_string(v.Physical.cy) + " -> " + std::to_string(v.Logical.cx) +
           "x" + std::to_string(v.Logical.cy) + " at " + std::to_string(v.Num) + "/" + std::to_string(v.Den);
}

// A display-sized buffer that Draw fills.
struct TDisplay {
    explicit TDisplay(const TViewport& v)
        : w(v.Physical.cx), h(v.Physical.cy), px(static_cast<size_t>(w) * static_cast<size_t>(h), 0xDEADBEEF) {}
    uint32_t At(int x, int y) const { return px[static_cast<size_t>(y) * static_cast<size_t>(w) + x]; }
    int w, h;
    std::vector<uint32_t> px;
};

TDisplay DrawAll(const TBitmap& src, const TViewport& v, uint32_t orMask = 0) {
    TPixelScaler s;
    s.SetViewport(v);
    TDisplay d(v);
    s.Draw(src, {0, 0, d.w, d.h}, d.px.data(), static_cast<size_t>(d.w), orMask);
    return d;
}

// A picture whose every pixel differs from its neighbours.
TBitmap Pattern(int w, int h) {
    TBitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.SetPixel(x, y, RGB(x * 7 + y, y * 13 + x * 3, (x ^ y) * 5));
    return b;
}

}  // namespace

TEST(Viewport, ScaleAndFit) {
    struct Case {
        TSize physical;
        int scale, fitRows;
        TSize logical;
        int num, den;
    };
    const Case cases[] = {
        {{1920, 1080}, 1, 0, {1920, 1080}, 1, 1},
        {{3840, 2160}, 2, 0, {1920, 1080}, 2, 1},  // looks as 1920 by 1080 does at 1
        {{1921, 1081}, 2, 0, {961, 541}, 2, 1},    // rounded up: the display stays covered
        {{640, 480}, 1, 0, {640, 480}, 1, 1},      // no fit rule: track 6 falls off, as the scene says
        {{800, 600}, 1, 558, {800, 600}, 1, 1},    // room for all six tracks: 1:1
        {{800, 558}, 1, 558, {800, 558}, 1, 1},
        {{800, 557}, 1, 558, {802, 558}, 557, 558},  // one row short: scaled down
        {{320, 200}, 1, 558, {893, 558}, 100, 279},  // the settings program's preview
        {{1920, 1080}, 2, 558, {992, 558}, 60, 31},  // scale 2 would cut track 6: fit instead
        {{3840, 2160}, 3, 558, {1280, 720}, 3, 1},
        {{3840, 2160}, 0, 0, {3840, 2160}, 1, 1},  // out of range: clamped
        {{3840, 2160}, 9, 0, {960, 540}, 4, 1},
        {{0, 0}, 2, 558, {0, 0}, 2, 1},
    };
    for (const Case& c : cases) {
        const TViewport v = MakeViewport(c.physical, c.scale, c.fitRows);
        const TViewport want{c.physical, c.logical, c.num, c.den};
        EXPECT_EQ(v, want) << "scale " << c.scale << " fit " << c.fitRows << ": got " << Show(v) << ", expected "
                           << Show(want);
    }
}

TEST(Viewport, TheAutomaticScaleIsOnePer1080Rows) {
    const std::pair<int, int> cases[] = {{0, 1},    {600, 1},  {1079, 1}, {1080, 1}, {1440, 1}, {2159, 1},
                                         {2160, 2}, {3239, 2}, {3240, 3}, {4320, 4}, {8640, 4}};
    for (const auto& [rows, scale] : cases) EXPECT_EQ(AutoScale(rows), scale) << rows << " rows";
    EXPECT_EQ(ResolveScale(kAutoScale, 2160), 2);
    EXPECT_EQ(ResolveScale(3, 1080), 3);  // a scale given is kept
}

TEST(Viewport, MappingBetweenOursAndTheDisplays) {
    const TViewport two = MakeViewport({100, 80}, 2);
    EXPECT_EQ(ToPhysical(two, {3, 4, 10, 12}), (TRect{6, 8, 20, 24}));
    EXPECT_EQ(ToPhysical(two, {40, 30, 60, 50}), (TRect{80, 60, 100, 80}));  // cut at the display
    EXPECT_EQ(ToLogical(two, {7, 9}), (TPoint{3, 4}));
    EXPECT_EQ(ToLogical(two, {-1, -2}), (TPoint{-1, -1}));

    // Shrunk, a rectangle of ours covers every display pixel that shows any of it.
    const TViewport preview = MakeViewport({320, 200}, 1, 558);
    EXPECT_EQ(ToPhysical(preview, {0, 0, 893, 558}), (TRect{0, 0, 320, 200}));
    EXPECT_EQ(ToPhysical(preview, {0, 1, 893, 51}), (TRect{0, 0, 320, 19}));  // 0.358 and 18.3, widened
    for (int y = 0; y < 200; ++y) {
        const TPoint p = ToLogical(preview, {0, y});
        EXPECT_TRUE(ToPhysical(preview, {0, p.y, 1, p.y + 1}).Contains({0, y})) << "display row " << y;
    }
}

TEST(PixelScaler, WholeFactorsDrawSharpBlocks) {
    const TBitmap src = Pattern(13, 7);
    for (int n = 1; n <= kMaxScale; ++n) {
        const TViewport v = MakeViewport({13 * n, 7 * n}, n);
        const TDisplay d = DrawAll(src, v, 0xFF000000u);
        for (int y = 0; y < d.h; ++y)
            for (int x = 0; x < d.w; ++x)
                ASSERT_EQ(d.At(x, y), src.Pixel(x / n, y / n) | 0xFF000000u)
                    << "scale " << n << " at " << x << "," << y;
    }
}

TEST(PixelScaler, ARectangleOfBlocksFillsItselfAndNothingElse) {
    // Rectangles that cut blocks, at odd places and against the display's
    // last column and row (a display that is no whole number of blocks),
    // wider and narrower than the four pixels taken at a time.
    const TBitmap src = Pattern(37, 11);
    struct Case {
        int n;
        TRect r;
    };
    const Case cases[] = {
        {2, {1, 1, 2, 2}}, {2, {3, 0, 30, 5}},  {2, {0, 3, 73, 21}},  {2, {5, 7, 74, 22}},
        {3, {1, 2, 2, 7}}, {3, {4, 1, 35, 4}},  {3, {2, 2, 110, 32}}, {3, {13, 5, 100, 31}},
        {4, {5, 6, 7, 9}}, {4, {3, 3, 41, 13}}, {4, {6, 1, 147, 43}}, {4, {0, 0, 148, 44}},
    };
    for (const Case& c : cases) {
        // One pixel short of whole blocks on the right and at the bottom.
        const TViewport v = MakeViewport({37 * c.n - 1, 11 * c.n - 1}, c.n);
        TPixelScaler s;
        s.SetViewport(v);
        TDisplay d(v);
        s.Draw(src, c.r, d.px.data(), static_cast<size_t>(d.w), 0xFF000000u);
        const TRect in = c.r.Intersect({0, 0, d.w, d.h});
        for (int y = 0; y < d.h; ++y)
            for (int x = 0; x < d.w; ++x) {
                const uint32_t want = in.Contains({x, y}) ? src.Pixel(x / c.n, y / c.n) | 0xFF000000u : 0xDEADBEEFu;
                ASSERT_EQ(d.At(x, y), want) << "scale " << c.n << ", rectangle " << c.r.Left << "," << c.r.Top << "-"
                                            << c.r.Right << "," << c.r.Bottom << ", at " << x << "," << y;
            }
    }
}

TEST(PixelScaler, AveragingKeepsPlainColoursAndEveryLine) {
    // A plain picture stays exactly its colour, however the areas fall.
    for (const TColor c : {clWhite, clBlack, RGB(12, 34, 56), RGB(255, 0, 129)}) {
        TBitmap plain(893, 558);
        plain.FillRect({0, 0, 893, 558}, c);
        const TDisplay d = DrawAll(plain, MakeViewport({320, 200}, 1, 558));
        for (size_t i = 0; i < d.px.size(); ++i) ASSERT_EQ(d.px[i], c) << "pixel " << i << " of colour " << c;
    }
    // A white line one row high on black (the overhead line), at every row
    // it passes through: always visible, never brighter than white, and as
    // bright in total as its area.
    const TViewport v = MakeViewport({320, 200}, 1, 558);
    for (int row = 0; row < 12; ++row) {
        TBitmap src(893, 558);
        src.FillRect({0, 0, 893, 558}, clBlack);
        src.FillRect({0, row, 893, row + 1}, clWhite);
        const TDisplay d = DrawAll(src, v);
        double total = 0;
        int brightest = 0;
        for (int y = 0; y < d.h; ++y) {
            const int g = static_cast<int>((d.At(100, y) >> 8) & 255);
            total += g;
            brightest = std::max(brightest, g);
        }
        EXPECT_GT(brightest, 40) << "row " << row << " vanished";
        // 255 over one row of ours is 255 * 200/558 per display column.
        EXPECT_NEAR(total, 255.0 * 200 / 558, 3.0) << "row " << row;
    }
}

namespace {

// Display pixel d's weights over our pixels on one axis, plainly: the share
// of [d·Den, (d+1)·Den) each of ours covers in 256ths, rounded on the
// running sum.
std::vector<std::pair<int, int>> Weights(int d, const TViewport& v) {
    const int64_t a = int64_t{d} * v.Den, b = a + v.Den;
    std::vector<std::pair<int, int>> w;
    int64_t covered = 0;
    int given = 0;
    for (int s = static_cast<int>(a / v.Num); int64_t{s} * v.Num < b; ++s) {
        covered += std::min<int64_t>(int64_t{s + 1} * v.Num, b) - std::max<int64_t>(int64_t{s} * v.Num, a);
        const int upTo = static_cast<int>((covered * 256 + v.Den / 2) / v.Den);
        w.emplace_back(s, upTo - given);
        given = upTo;
    }
    return w;
}

// Down the rows, then across the columns, each channel rounded to 8 bits
// after each pass.
uint32_t PlainAverage(const TBitmap& src, const TViewport& v, int dx, int dy) {
    uint32_t px = 0;
    for (int shift : {0, 8, 16}) {
        int across = 0;
        for (const auto& [x, wx] : Weights(dx, v)) {
            int down = 0;
            for (const auto& [y, wy] : Weights(dy, v)) down += static_cast<int>((src.Pixel(x, y) >> shift) & 255) * wy;
            across += ((down + 128) >> 8) * wx;
        }
        px |= static_cast<uint32_t>((across + 128) >> 8) << shift;
    }
    return px;
}

}  // namespace

// Every display pixel is its area's average, whichever way the scaler goes
// about it for the factor (up to four of ours a column, more, or a whole
// number of them).
TEST(PixelScaler, EveryDisplayPixelIsTheAverageOfItsArea) {
    for (const TViewport& v : {MakeViewport({320, 200}, 1, 558), MakeViewport({400, 270}, 1, 558),
                               MakeViewport({160, 93}, 1, 558), MakeViewport({97, 61}, 1, 558)}) {
        SCOPED_TRACE(Show(v));
        const TBitmap src = Pattern(v.Logical.cx, v.Logical.cy);
        const TDisplay d = DrawAll(src, v);
        for (int y = 0; y < d.h; ++y)
            for (int x = 0; x < d.w; ++x) ASSERT_EQ(d.At(x, y), PlainAverage(src, v, x, y)) << "at " << x << "," << y;
    }
}

TEST(PixelScaler, ARegionDrawsAsTheWholeDoesThere) {
    const TBitmap src = Pattern(893, 558);
    for (const TViewport& v :
         {MakeViewport({320, 200}, 1, 558), MakeViewport({1000, 700}, 2, 558), MakeViewport({90, 60}, 3)}) {
        SCOPED_TRACE(Show(v));
        const TDisplay whole = DrawAll(src, v);
        TPixelScaler s;
        s.SetViewport(v);
        // A band somewhere in the middle, into a buffer of its own size.
        const TSize l = v.Logical;
        const TRect band = ToPhysical(v, {l.cx / 7, l.cy / 5, l.cx * 2 / 3, l.cy / 2});
        ASSERT_FALSE(band.Empty());
        std::vector<uint32_t> part(static_cast<size_t>(band.Width()) * static_cast<size_t>(band.Height()), 0);
        s.Draw(src, band, part.data(), static_cast<size_t>(band.Width()), 0, {band.Left, band.Top});
        for (int y = band.Top; y < band.Bottom; ++y)
            for (int x = band.Left; x < band.Right; ++x)
                ASSERT_EQ(part[static_cast<size_t>(y - band.Top) * static_cast<size_t>(band.Width()) +
                               static_cast<size_t>(x - band.Left)],
                          whole.At(x, y))
                    << "at " << x << "," << y;
    }
}

TEST(PixelScaler, DrawsOnlyWhatThePictureCovers) {
    // A form still at its stored size in a window that is already larger:
    // the display outside it is left alone.
    const TViewport v = MakeViewport({100, 100}, 2);
    const TDisplay d = DrawAll(Pattern(20, 10), v);
    EXPECT_NE(d.At(39, 19), 0xDEADBEEFu);
    EXPECT_EQ(d.At(40, 0), 0xDEADBEEFu);
    EXPECT_EQ(d.At(0, 20), 0xDEADBEEFu);
    TPixelScaler s;
    s.SetViewport(v);
    s.Draw(TBitmap(), {0, 0, 100, 100}, nullptr, 100);  // no pixels: nothing, no crash
}

TEST(PixelScaler, OverBlackMemoryOnlyTheRowsWithSomethingAreWritten) {
    // Rows 3 and 8 of ours drawn on, the rest black for certain; the
    // display's rows black for certain except its first few.
    TBitmap src(30, 12);
    src.SetPixel(5, 3, RGB(1, 2, 3));
    src.SetPixel(29, 8, clWhite);
    ASSERT_TRUE(src.RowKnownBlack(4));
    ASSERT_FALSE(src.RowKnownBlack(3));
    for (const TViewport& v : {MakeViewport({60, 24}, 2), MakeViewport({90, 35}, 3), MakeViewport({40, 9}, 1, 12)}) {
        SCOPED_TRACE(Show(v));
        const TDisplay whole = DrawAll(src, v);
        TPixelScaler s;
        s.SetViewport(v);
        TDisplay d(v);
        std::vector<bool> black(static_cast<size_t>(d.h), true);
        for (int y = 0; y < 3; ++y) black[static_cast<size_t>(y)] = false;
        const std::vector<bool> before = black;
        const TRect r{1, 0, d.w, d.h - 1};  // all but the last row and the first column
        s.DrawOverBlack(src, r, d.px.data(), static_cast<size_t>(d.w), black);
        for (int y = 0; y < d.h; ++y) {
            // A display row shows something of ours where it covers row 3 or 8.
            bool lit = false;
            for (int sy = 0; sy < src.Height(); ++sy)
                if (!ToPhysical(v, {0, sy, 1, sy + 1}).Intersect({0, y, 1, y + 1}).Empty() && !src.RowKnownBlack(sy))
                    lit = true;
            const bool drawn = y < r.Bottom && (lit || !before[static_cast<size_t>(y)]);
            for (int x = 0; x < d.w; ++x)
                ASSERT_EQ(d.At(x, y), drawn && x >= r.Left ? whole.At(x, y) : 0xDEADBEEFu) << "at " << x << "," << y;
            EXPECT_EQ(black[static_cast<size_t>(y)], before[static_cast<size_t>(y)] && !drawn) << "row " << y;
        }
    }
}
