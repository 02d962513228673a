// Pictures, canvases and string lists: the plain data of the component layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Core.h"
#include "platform/graphics/Graphics.h"
#include "platform/core/Strings.h"

using namespace zemtor;

namespace {

// Fills a picture with a distinct colour per pixel so copies are traceable.
TBitmap Numbered(int w, int h) {
    TBitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.SetPixel(x, y, static_cast<TColor>((y << 12) | x | 0x800000));
    return b;
}

}  // namespace

// The hull ignores empty pieces wherever they stand (an empty first piece
// must not drag the box to the origin) and is empty for none.
TEST(Rect, HullIsTheBoxOfTheNonEmptyPieces) {
    EXPECT_TRUE(Hull({}).Empty());
    const std::vector<TRect> pieces{{}, Bounds(10, 20, 5, 5), {3, 3, 3, 9}, Bounds(40, 2, 1, 1)};
    EXPECT_EQ(Hull(pieces), (TRect{10, 2, 41, 25}));
    const std::vector<TRect> one{Bounds(-4, -6, 2, 3)};
    EXPECT_EQ(Hull(one), one[0]);
}

TEST(Bitmap, NewPictureIsEmptyWithoutMemory) {
    TBitmap b;
    EXPECT_EQ(b.Width(), 0);
    EXPECT_EQ(b.Height(), 0);
    EXPECT_FALSE(b.HasPixelMemory());
    b.SetHeight(50);  // a train picture before its first vehicle
    EXPECT_EQ(b.Height(), 50);
    EXPECT_FALSE(b.HasPixelMemory());
}

TEST(Bitmap, ResizeKeepsPixelsFromTopLeft) {
    TBitmap b = Numbered(5, 4);
    const TBitmap before = b;
    b.SetSize(9, 6);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) ASSERT_EQ(b.Pixel(x, y), before.Pixel(x, y)) << x << "," << y;
    EXPECT_EQ(b.Pixel(8, 5), clBlack);
    EXPECT_EQ(b.Pixel(6, 1), clBlack);
    b.SetSize(3, 2);
    b.SetSize(5, 4);  // shrinking then growing shows black, not stale pixels
    EXPECT_EQ(b.Pixel(1, 1), before.Pixel(1, 1));
    EXPECT_EQ(b.Pixel(4, 1), clBlack);
    EXPECT_EQ(b.Pixel(1, 3), clBlack);
}

TEST(Bitmap, WideningGrowsStorageGeometrically) {
    TBitmap b;
    b.SetHeight(50);
    int reallocations = 0, lastStride = 0;
    for (int i = 1; i <= 1000; ++i) {
        b.SetWidth(i * 7);
        if (b.Stride() != lastStride) ++reallocations, lastStride = b.Stride();
    }
    EXPECT_LE(reallocations, 12);
    EXPECT_EQ(b.Width(), 7000);
}

TEST(Bitmap, CopyRectClipsBothSides) {
    const TBitmap src = Numbered(10, 10);
    struct Case {
        int dx, dy;
        TRect s;
        int px, py;
        bool drawn;
        int sx, sy;
    };
    const Case cases[] = {
        {0, 0, {2, 3, 6, 7}, 0, 0, true, 2, 3},     // plain
        {-2, 0, {0, 0, 5, 5}, 0, 0, true, 2, 0},    // cut on the left
        {8, 8, {0, 0, 5, 5}, 9, 9, true, 1, 1},     // cut at bottom right
        {0, 0, {-3, -3, 2, 2}, 3, 3, true, 0, 0},   // source beyond its own edge
        {0, 0, {8, 8, 20, 20}, 2, 2, false, 0, 0},  // only 2x2 lands
    };
    for (const Case& c : cases) {
        TBitmap dst(10, 10);
        dst.FillRect({0, 0, 10, 10}, clWhite);
        dst.CopyRect(c.dx, c.dy, src, c.s);
        if (c.drawn) EXPECT_EQ(dst.Pixel(c.px, c.py), src.Pixel(c.sx, c.sy)) << "dest " << c.dx << "," << c.dy;
        else EXPECT_EQ(dst.Pixel(c.px, c.py), clWhite) << "dest " << c.dx << "," << c.dy;
    }
}

TEST(Bitmap, AssignIsDeepAndNullEmpties) {
    TBitmap a = Numbered(4, 4), b;
    b.Assign(&a);
    a.SetPixel(0, 0, clRed);
    EXPECT_NE(b.Pixel(0, 0), clRed);
    b.Assign(nullptr);
    EXPECT_EQ(b.Width(), 0);
    EXPECT_EQ(b.Height(), 0);
}

// A window's memory lent to a picture: rows longer than the picture, the
// pixels living there until they move back; nothing touches the memory
// after that.
TEST(Bitmap, BorrowedMemoryHoldsThePixelsUntilTheyMoveBack) {
    const TBitmap want = Numbered(5, 4);
    static constexpr int kStride = 8;
    static constexpr uint32_t kUntouched = 0xDEADBEEF;
    auto fresh = [] { return std::vector<uint32_t>(size_t{kStride} * 4, kUntouched); };
    auto untouched = [](const std::vector<uint32_t>& m) {
        return std::all_of(m.begin(), m.end(), [](uint32_t v) { return v == kUntouched; });
    };

    std::vector<uint32_t> memory = fresh();
    TBitmap b = want;
    b.UseMemory(memory.data(), kStride);
    ASSERT_TRUE(b.BorrowsMemory());
    EXPECT_EQ(b.Stride(), kStride);
    EXPECT_TRUE(b.SamePixels(want));
    EXPECT_EQ(memory[kStride * 2 + 3], want.Pixel(3, 2)) << "the pixels moved there";
    EXPECT_EQ(memory[kStride * 2 + 6], kUntouched) << "past the row nothing is written";
    b.FillRect({1, 1, 2, 2}, clRed);
    EXPECT_EQ(memory[kStride + 1], clRed) << "drawing goes there";

    b.UseOwnMemory();
    EXPECT_FALSE(b.BorrowsMemory());
    EXPECT_EQ(b.Pixel(1, 1), clRed);
    std::fill(memory.begin(), memory.end(), kUntouched);
    b.FillRect({0, 0, 5, 4}, clBlue);
    EXPECT_TRUE(untouched(memory));

    // A size change, a picture assigned and a move away all leave it too.
    struct Case {
        const char* name;
        std::function<void(TBitmap&)> act;
    };
    const std::vector<Case> leaving = {
        {"resize", [](TBitmap& p) { p.SetSize(7, 5); }},
        {"assign", [&](TBitmap& p) { p = want; }},
        {"move away", [](TBitmap& p) { TBitmap other = std::move(p); }},
    };
    for (const Case& c : leaving) {
        SCOPED_TRACE(c.name);
        memory = fresh();
        TBitmap p = want;
        p.UseMemory(memory.data(), kStride);
        c.act(p);
        EXPECT_FALSE(p.BorrowsMemory());
        std::fill(memory.begin(), memory.end(), kUntouched);
        if (!p.Empty()) {
            EXPECT_EQ(p.Pixel(4, 3), want.Pixel(4, 3));
            p.FillRect({0, 0, p.Width(), p.Height()}, clBlue);
        }
        EXPECT_TRUE(untouched(memory));
    }

    // A copy owns its pixels; a moved-to picture keeps the borrowed ones.
    memory = fresh();
    TBitmap lender = want;
    lender.UseMemory(memory.data(), kStride);
    TBitmap copy = lender;
    EXPECT_FALSE(copy.BorrowsMemory());
    EXPECT_TRUE(copy.SamePixels(want));
    TBitmap moved = std::move(lender);
    EXPECT_TRUE(moved.BorrowsMemory());
    EXPECT_EQ(moved.ScanLine(0), memory.data());

    // Rows too short for the picture, or nothing to hold: refused.
    TBitmap narrow = want;
    narrow.UseMemory(memory.data(), 4);
    EXPECT_FALSE(narrow.BorrowsMemory());
    TBitmap empty;
    empty.UseMemory(memory.data(), kStride);
    EXPECT_FALSE(empty.BorrowsMemory());
}

// Filling black skips rows known to be black: every way of drawing on a
// row, and every way pixels travel with the picture, must leave a later
// black fill writing there.
TEST(Bitmap, BlackFillReachesEveryRowDrawnOn) {
    struct Case {
        const char* name;
        std::function<void(TBitmap&)> act;
        int x, y;  // a pixel the act leaves not black
    };
    static const TBitmap src = Numbered(4, 4);
    std::vector<uint32_t> memory(size_t{12} * 6, 0);
    // clang-format off
    const std::vector<Case> cases = {
        {"fill", [](TBitmap& b) { b.FillRect({1, 2, 3, 3}, clRed); }, 1, 2},
        {"copy", [](TBitmap& b) { b.CopyRect(2, 4, src, {0, 0, 2, 1}); }, 3, 4},
        {"pixel", [](TBitmap& b) { b.SetPixel(5, 1, clBlue); }, 5, 1},
        {"scan line", [](TBitmap& b) { b.ScanLine(3)[4] = clWhite; }, 4, 3},
        {"copy within", [](TBitmap& b) { b.SetPixel(0, 0, clRed); b.CopyRect(0, 5, b, {0, 0, 1, 1}); }, 0, 5},
        {"drawn, then taller",
         [](TBitmap& b) { b.SetPixel(2, 2, clRed); b.SetSize(6, 9); }, 2, 2},
        {"drawn, then wider",
         [](TBitmap& b) { b.SetPixel(2, 3, clRed); b.SetSize(20, 6); }, 2, 3},
        {"drawn, then narrower and back",
         [](TBitmap& b) { b.SetPixel(1, 4, clRed); b.SetSize(3, 6); b.SetSize(6, 6); }, 1, 4},
        {"drawn in lent memory",
         [&](TBitmap& b) { b.UseMemory(memory.data(), 12, true); b.SetPixel(4, 5, clRed); }, 4, 5},
        {"drawn, lent and back",
         [&](TBitmap& b) { b.SetPixel(3, 1, clRed); b.UseMemory(memory.data(), 12, true); b.UseOwnMemory(); }, 3, 1},
        {"a copy of one drawn on",
         [](TBitmap& b) { TBitmap d(6, 6); d.SetPixel(0, 3, clRed); b = d; }, 0, 3},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::fill(memory.begin(), memory.end(), 0u);
        TBitmap b(6, 6);
        b.FillRect({0, 0, 6, 6}, clBlack);
        c.act(b);
        ASSERT_NE(b.Pixel(c.x, c.y), clBlack);
        b.FillRect({0, 0, b.Width(), b.Height()}, clBlack);
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x) ASSERT_EQ(b.Pixel(x, y), clBlack) << x << "," << y;
    }
}

// Memory said to be black gets only the rows that are not black for
// certain; other memory gets every row.
TEST(Bitmap, BlackMemoryGetsOnlyTheRowsDrawnOn) {
    static constexpr uint32_t kUntouched = 0xDEADBEEF;
    for (const bool black : {true, false}) {
        SCOPED_TRACE(black ? "black memory" : "memory of unknown content");
        std::vector<uint32_t> memory(size_t{8} * 4, kUntouched);
        TBitmap b(5, 4);
        b.SetPixel(1, 2, clRed);
        b.UseMemory(memory.data(), 8, black);
        EXPECT_EQ(memory[8 * 2 + 1], clRed);
        EXPECT_EQ(memory[8 * 2 + 0], clBlack);
        EXPECT_EQ(memory[8 * 1 + 0], black ? kUntouched : clBlack);
    }
}

// A train of shared vehicle pictures: the same pixels as one copied
// together, every cut of it copied out alike, and each copy its own.
TEST(Bitmap, SideBySideShowsThePicturesWithoutCopyingThem) {
    const TBitmap a = Numbered(5, 4), b = Numbered(3, 2);
    TBitmap empty;
    const TBitmap* parts[] = {&a, &empty, &b, &a};
    const TBitmap joined = TBitmap::SideBySide(parts, 4);
    ASSERT_TRUE(joined.SharesPixels());
    ASSERT_EQ(joined.Width(), 13);
    ASSERT_EQ(joined.Height(), 4);

    TBitmap flat(13, 4);
    flat.CopyRect(0, 0, a, {0, 0, 5, 4});
    flat.CopyRect(5, 0, b, {0, 0, 3, 2});  // lower: black below it
    flat.CopyRect(8, 0, a, {0, 0, 5, 4});
    const TRect cuts[] = {{0, 0, 13, 4}, {4, 1, 9, 3}, {5, 0, 8, 4}, {6, 2, 12, 4}, {12, 0, 20, 4}, {-3, -1, 2, 2}};
    for (const TRect& cut : cuts) {
        TBitmap got(16, 6), want(16, 6);
        got.FillRect({0, 0, 16, 6}, clWhite);
        want.FillRect({0, 0, 16, 6}, clWhite);
        got.CopyRect(1, 1, joined, cut);
        want.CopyRect(1, 1, flat, cut);
        EXPECT_TRUE(got.SamePixels(want)) << cut.Left << "," << cut.Top << " to " << cut.Right << "," << cut.Bottom;
    }

    // Joined again, and copied: still shared, still the same pixels.
    const TBitmap* again[] = {&joined, &b};
    const TBitmap longer = TBitmap::SideBySide(again, 4);
    EXPECT_TRUE(longer.SharesPixels());
    EXPECT_EQ(longer.Pixel(9, 3), a.Pixel(1, 3));
    EXPECT_EQ(longer.Pixel(14, 1), b.Pixel(1, 1));
    TBitmap copy = joined;
    EXPECT_TRUE(copy.SharesPixels());
    copy.SetPixel(9, 1, clRed);
    EXPECT_FALSE(copy.SharesPixels());
    EXPECT_EQ(copy.Pixel(9, 1), clRed);
    EXPECT_EQ(joined.Pixel(9, 1), a.Pixel(1, 1)) << "the original keeps its pixels";
    EXPECT_TRUE(joined.SamePixels(flat));
    EXPECT_FALSE(copy.SamePixels(flat));

    // The pictures given may change or go: what was joined stays.
    auto kept = std::make_shared<TBitmap>(Numbered(2, 2));
    TBitmap shown = TBitmap::Sharing(kept);
    EXPECT_TRUE(shown.SharesPixels());
    TBitmap drawn = shown;
    drawn.FillRect({0, 0, 2, 2}, clBlue);
    EXPECT_EQ(kept->Pixel(1, 1), Numbered(2, 2).Pixel(1, 1)) << "writing a copy leaves the shared picture";
    EXPECT_EQ(shown.Pixel(1, 1), Numbered(2, 2).Pixel(1, 1));
}

TEST(Canvas, OriginAndClip) {
    TBitmap surface(20, 20);
    TCanvas c;
    c.SetTarget(&surface, {5, 5}, Bounds(5, 5, 4, 4));
    c.Brush.Color = clRed;
    c.FillRect({-10, -10, 100, 100});
    EXPECT_EQ(surface.Pixel(5, 5), clRed);
    EXPECT_EQ(surface.Pixel(8, 8), clRed);
    EXPECT_EQ(surface.Pixel(9, 9), clBlack);
    EXPECT_EQ(surface.Pixel(4, 4), clBlack);
    const TBitmap src = Numbered(10, 10);
    c.CopyRect(Bounds(-1, 2, 3, 3), src, Bounds(4, 4, 3, 3));
    EXPECT_EQ(surface.Pixel(5, 7), src.Pixel(5, 4));
}

TEST(Strings, EditAndBounds) {
    TStringList l;
    l.Add("A");
    l.Add("C");
    l.Insert(1, "B");
    l.Insert(3, "D");
    EXPECT_EQ(l.Items(), (std::vector<std::string>{"A", "B", "C", "D"}));
    l.Delete(0);
    EXPECT_EQ(l[0], "B");
    EXPECT_THROW(l.Delete(3), Exception);
    EXPECT_THROW(l.Insert(5, "x"), Exception);
    TStringList m;
    m.Assign(l);
    l.Clear();
    EXPECT_EQ(m.Count(), 3);
    EXPECT_EQ(l.Count(), 0);
}

#include "platform/core/SysUtils.h"

TEST(SysUtils, TryStrToInt) {
    struct Case {
        const char* text;
        bool signedHex;
        bool ok;
        int32_t value;
    };
    // clang-format off
    const Case cases[] = {
        {"311", false, true, 311},       {"  311", false, true, 311},  {"+311", false, true, 311},
        {"-7", false, true, -7},         {"$137", false, true, 311},   {"$ff", false, true, 255},
        {"$FFFFFFFF", false, true, -1},  {"$100000000", false, false, 0},
        {"2147483647", false, true, 2147483647}, {"-2147483648", false, true, INT32_MIN},
        {"2147483648", false, false, 0}, {"12345678901", false, false, 0},
        {"311 ", false, false, 0},       {"", false, false, 0},        {"   ", false, false, 0},
        {"4a", false, false, 0},         {"$", false, false, 0},       {"+", false, false, 0},
        {"-$10", false, false, 0},       {"-$10", true, true, -16},    {"0x4", false, false, 0},
        {"\t4", false, false, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        int32_t v = 12345;
        const bool ok = TryStrToInt(c.text, v, c.signedHex);
        EXPECT_EQ(ok, c.ok) << "'" << c.text << "'";
        if (ok && c.ok) {
            EXPECT_EQ(v, c.value) << "'" << c.text << "'";
        }
        if (!ok) {
            EXPECT_EQ(v, 12345) << "'" << c.text << "' changed the output";
        }
    }
}
