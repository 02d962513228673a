// The scrolling banner on a real application on the headless driver: the
// scroll clock on the virtual clock, property writes with their events, and
// frames read back from the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "banner/Banner.h"
#include "tests/support/Headless.h"

using namespace zemtor;

namespace {

// It doubles as the marker for background: ExpectedPixel returns it where no copy covers a pixel,
// and FrameIs then swaps in the banner's current colour. That works as long as no test picture
// contains this value.
constexpr TColor kBg = 0xFFFFFF;  // never a pixel of Numbered()

// Every pixel its own colour ((y << 12) | x), so a frame shows which picture
// pixel went where.
TBitmap Numbered(int w, int h) {
    // The column takes the low twelve bits, so colours stay distinct for widths up to 4096. The
    // 65500-wide pictures further down go past that, but they are one row high, so there is no row
    // number to collide with.
    TBitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.SetPixel(x, y, static_cast<TColor>((y << 12) | x));
    return b;
}

const char* DirName(TScrollDirection d) {
    switch (d) {
        case sdRightToLeft:
            return "sdRightToLeft";
        case sdLeftToRight:
            return "sdLeftToRight";
        case sdTopToBottom:
            return "sdTopToBottom";
        case sdBottomToTop:
            return "sdBottomToTop";
    }
    return "?";
}

// The plain remainder of a negative number is negative in C++, so m is added and the remainder
// taken again, giving 0 to m - 1. Mod(-540, 300) goes through -240 to 60. The divisor m must be
// positive.
int Mod(int a, int m) { return ((a % m) + m) % m; }

// What a frame shows at (x, y), from where the leading copy stands and on
// which side further copies lie (no-gap mode), independently of how the
// painter splits the work into copies.
TColor ExpectedPixel(const TBitmap& pic, int w, int h, TScrollDirection d, bool noGap, int p, int x, int y) {
    // The four directions reduce to one axis here: along runs with the scrolling, across is the
    // other way, e is the picture's extent and c the banner's on the scroll axis. The rest of the
    // calculation is then written once.
    const bool horizontal = IsHorizontal(d);
    const int along = horizontal ? x : y, across = horizontal ? y : x;
    const int e = horizontal ? pic.Width() : pic.Height();
    const int c = horizontal ? w : h;
    // The picture sits at 0 on the cross axis, so whatever lies past its extent there is
    // background. The test for e == 0 also has to come before the remainders below, which would
    // otherwise divide by zero.
    if (across >= (horizontal ? pic.Height() : pic.Width()) || e == 0) return kBg;
    const bool headFirst = d == sdRightToLeft || d == sdBottomToTop;  // copies repeat towards 0
    // The position counts how far the leading edge has come in. On a 640-wide banner with a
    // 300-wide picture and p = 100, right to left puts the copy's start at 540. Left to right puts
    // it at -200, so x = 0 shows column 200.
    const int origin = headFirst ? c - p : p - e;
    const int rel = along - origin;
    int local;
    if (!noGap) {
        // In gap mode there is a single copy, so anything before its start or past its end is
        // background.
        if (rel < 0 || rel >= e) return kBg;
        local = rel;
    } else if (headFirst) {
        // Background past the leading copy can appear only when p is greater than e: rel is along
        // - c + p, which stays below p for any pixel of the banner.
        if (rel >= e) return kBg;
        // Further copies lie towards 0, where rel is negative, hence Mod. With p = 100 on 640 and
        // a 300-wide picture, x = 0 gives rel = -540 and so column 60.
        local = Mod(rel, e);
    } else {
        // Here the copies repeat away from 0, and background can precede the leading one only when
        // p is greater than e. Once negative values are gone, the plain remainder is enough.
        if (rel < 0) return kBg;
        local = rel % e;
    }
    return horizontal ? pic.Pixel(local, y) : pic.Pixel(x, local);
}

// The picture a text rendering should make, drawn here with the same font
// engine: background, then each line at its x.
TBitmap TextPicture(const TFont& font, TColor bg, const std::vector<std::pair<int, std::string>>& lines, int w,
                    int lineHeight) {
    TBitmap b(w, static_cast<int>(lines.size()) * lineHeight);
    TCanvas& c = b.Canvas();
    c.Font = font;
    c.Brush.Color = bg;
    c.FillRect({0, 0, b.Width(), b.Height()});
    for (size_t i = 0; i < lines.size(); ++i)
        c.TextOut(lines[i].first, static_cast<int>(i) * lineHeight, lines[i].second);
    return b;
}

// Measuring needs a canvas with the font set but no pixels, so an empty bitmap is enough. Expected
// sizes thus come from the same text engine that the banner's rendering is compared with.
TSize Measure(const TFont& font, const std::string& s) {
    TBitmap scratch;
    scratch.Canvas().Font = font;
    return scratch.Canvas().TextExtent(s);
}

class BannerTest : public test::HeadlessTest {
protected:
    // The form has no border and stands at (0, 0), so form coordinates can be used as screen
    // coordinates when frames are read back. Its navy differs from the banners' background, so an
    // area that a banner failed to paint shows up.
    void SetUp() override {
        form = ui.App().CreateForm<TForm>();
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, 800, 600);
        form->SetColor(clNavy);
        ui.Show(form);
    }

    // A banner on the form at (left, top), scrolling one step per timer tick.
    // A descendant paints through the banner's own buffer.
    TBanner* Place(int w, int h, int left = 0, int top = 0, bool descendant = false) {
        // The form makes the banner and gives it back through form->Release. Tests that place
        // several in a loop release each one before the next, so that an old banner neither covers
        // the new one nor keeps ticking.
        TBanner* b = descendant ? form->Make<TDescendant>() : form->Make<TBanner>();
        b->SetParent(form);
        b->SetBounds(left, top, w, h);
        b->SetColor(kBg);
        // ParentColor is on by default, so it is switched off to keep the banner on its own colour
        // and not the form's navy.
        b->SetParentColor(false);
        b->SetScrollInterval(1);
        return b;
    }

    // Records the banner's events in order.
    void Watch(TBanner* b) {
        // All watched banners write to the one log. Handlers installed earlier are replaced, and a
        // test that needs more from OnScroll assigns its own after this call.
        b->OnEnable = [this](TObject*) { log.push_back("enable"); };
        b->OnDisable = [this](TObject*) { log.push_back("disable"); };
        b->OnScroll = [this](TObject*) { log.push_back("scroll"); };
    }

    // One timer tick; the banner must be scrolling for it to move.
    void Tick() { ui.Ticks(1); }

    // Moves the banner's position forward by n in one tick.
    void TickBy(TBanner* b, int n) {
        // The step stays at n afterwards, so a later plain Tick moves by n again. It is a 16-bit
        // value, which lets MoveTo go backwards by passing a number close to 65536.
        b->SetScrollPixels(static_cast<uint16_t>(n));
        Tick();
    }

    // Brings the banner's position to p in a tick or two (a wrap or a
    // direction change may stand in the way).
    ::testing::AssertionResult MoveTo(TBanner* b, int p) {
        // A move back is a large step forward modulo 65536: from 30 to 5 the step is 65511, and 30
        // + 65511 = 65541 leaves 5 in sixteen bits. The limit of three tries makes a banner that
        // does not scroll fail here instead of looping for ever. If the position is already p, no
        // tick runs and nothing is painted.
        for (int i = 0; i < 3 && b->ScrollPosition() != p; ++i) TickBy(b, Mod(p - b->ScrollPosition(), 65536));
        if (b->ScrollPosition() == p) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "position stuck at " << b->ScrollPosition() << ", wanted " << p;
    }

    // Compares the banner's rectangle on screen (what of it lies on the form,
    // and not under `above`, in form coordinates) with what the frame should
    // be.
    ::testing::AssertionResult FrameIs(const TBanner* b, const TBitmap& pic, const TRect& above = {}) {
        ui.App().FlushPresents();
        const TBitmap& screen = ui.Backend().Screen();
        const int w = b->Width(), h = b->Height(), p = b->ScrollPosition();
        const int shownW = std::min(w, form->Width() - b->Left()), shownH = std::min(h, form->Height() - b->Top());
        for (int y = 0; y < shownH; ++y)
            for (int x = 0; x < shownW; ++x) {
                if (above.Contains({b->Left() + x, b->Top() + y})) continue;
                TColor want = ExpectedPixel(pic, w, h, b->ScrollDirection(), b->NoGap(), p, x, y);
                if (want == kBg) want = b->Color();
                const TColor got = screen.Pixel(b->Left() + x, b->Top() + y);
                if (got != want)
                    return ::testing::AssertionFailure()
                           << DirName(b->ScrollDirection()) << (b->NoGap() ? " no-gap" : " gap") << " P=" << p
                           << " pixel (" << x << ", " << y << "): got " << test::HeadlessApp::Hex(got) << ", expected "
                           << test::HeadlessApp::Hex(want);
            }
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult BackgroundOnly(const TBanner* b) { return ui.RectIs(b->BoundsRect(), b->Color()); }

    // A class of its own, with the banner's painters: its frames go through
    // the buffer.
    class TDescendant : public TBanner {
    public:
        using TBanner::TBanner;
    };

    TForm* form = nullptr;
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

// Exposes the paint entry, as the platform's designer would call it.
class TPaintableBanner : public TBanner {
public:
    using TBanner::TBanner;
    using TBanner::Paint;
};

// ---------------------------------------------------------------- switching on

TEST_F(BannerTest, NewBannerIsIdleWithItsDefaults) {
    TBanner* b = form->Make<TBanner>();
    EXPECT_EQ(b->Width(), 100);
    EXPECT_EQ(b->Height(), 100);
    EXPECT_TRUE(b->Opaque());
    EXPECT_FALSE(b->Enabled());
    ASSERT_NE(b->Bitmap(), nullptr);
    EXPECT_EQ(b->Bitmap()->Width(), 0);
    EXPECT_EQ(b->Bitmap()->Height(), 0);
    EXPECT_EQ(b->ScrollPosition(), 0);
    EXPECT_EQ(b->ScrollInterval(), 200);
    EXPECT_EQ(b->ScrollPixels(), 4);
    EXPECT_EQ(b->ScrollDirection(), sdRightToLeft);
    EXPECT_TRUE(b->AutoEnable());
    EXPECT_FALSE(b->NoGap());
    EXPECT_FALSE(b->OnlyOnce());
    EXPECT_EQ(b->LinesAlign(), taCenter);
    EXPECT_EQ(b->Lines().Count(), 0);
    EXPECT_EQ(b->ScrollText(), "");
    EXPECT_EQ(b->Color(), clWindow);
    EXPECT_TRUE(b->ParentColor());
    EXPECT_TRUE(b->ControlEnabled());  // the platform's own enabled state is not ours
    // The platform's other properties, at the platform's defaults.
    EXPECT_EQ(b->Align(), alNone);
    EXPECT_EQ(b->Tag(), 0);
    EXPECT_EQ(b->Cursor(), crDefault);
    EXPECT_EQ(b->Hint(), "");
}

TEST_F(BannerTest, SwitchingOnWithoutContentFailsAndChangesNothing) {
    TBanner* b = Place(100, 20);
    Watch(b);
    try {
        // The error is caught by hand because its message is part of the check. FAIL leaves the
        // test at once if nothing is thrown.
        b->SetEnabled(true);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Assign a bitmap or text to banner before enabling");
    }
    EXPECT_FALSE(b->Enabled());
    // Time has to pass here: a failed switch-on that had still started the timer would show up
    // only as scroll events or a moved position.
    ui.Ticks(20);
    EXPECT_EQ(log, Log{});
    EXPECT_EQ(b->ScrollPosition(), 0);
}

TEST_F(BannerTest, AssigningAPictureSwitchesOnOnlyWhenItHasWidth) {
    TBanner* b = Place(100, 20);
    Watch(b);
    TBitmap none(0, 20);
    b->SetBitmap(none);
    EXPECT_FALSE(b->Enabled());
    EXPECT_EQ(log, Log{});

    TBitmap dot = Numbered(1, 1);
    b->SetBitmap(dot);
    EXPECT_TRUE(b->Enabled());
    EXPECT_EQ(log, Log{"enable"});

    // The banner keeps its own copy.
    dot.SetPixel(0, 0, clRed);
    // The top left pixel of a numbered picture is (0 << 12) | 0 = 0, so a banner sharing the
    // caller's bitmap would show red here.
    EXPECT_EQ(b->Bitmap()->Pixel(0, 0), 0u);

    TBanner* manual = Place(100, 20, 0, 100);
    manual->SetAutoEnable(false);
    manual->SetBitmap(dot);
    EXPECT_FALSE(manual->Enabled());
}

TEST_F(BannerTest, EveryEnabledWriteRunsAndFiresItsEvent) {
    TBanner* b = Place(100, 20);
    Watch(b);
    const TBitmap pic = Numbered(10, 10);
    // This assignment already switches the banner on through AutoEnable and accounts for the first
    // "enable" in the log. The explicit write after it adds the second, although the state does
    // not change.
    b->SetBitmap(pic);
    b->SetEnabled(true);
    b->SetEnabled(false);
    b->SetEnabled(false);
    EXPECT_EQ(log, (Log{"enable", "enable", "disable", "disable"}));
    // A picture banner keeps its picture when off.
    ASSERT_NE(b->Bitmap(), nullptr);
    EXPECT_TRUE(b->Bitmap()->SamePixels(pic));
    log.clear();
    ui.Ticks(10);
    EXPECT_EQ(log, Log{});  // no tick after switching off
}

TEST_F(BannerTest, PictureAssignmentKeepsThePositionAndDrawsNothingAtOnce) {
    TBanner* b = Place(200, 20);
    b->SetBitmap(Numbered(50, 20));
    TickBy(b, 30);
    ASSERT_EQ(b->ScrollPosition(), 30);
    const TBitmap other = Numbered(80, 20);
    b->SetBitmap(other);
    EXPECT_EQ(b->ScrollPosition(), 30);
    // FrameIs can be used with the old picture because the position is still 30, the one at which
    // the screen was last painted.
    EXPECT_TRUE(b->Enabled());
    // The screen still shows the old picture until the next tick.
    EXPECT_TRUE(FrameIs(b, Numbered(50, 20)));
    TickBy(b, 5);
    EXPECT_TRUE(FrameIs(b, other));
}

// ---------------------------------------------------------------- the clock

struct TickCase {
    const char* name;
    bool noGap;
    TScrollDirection dir;
    int w, h, pw, ph;
    int step;
    std::vector<std::pair<int, int>> after;  // (ticks so far, position)
};

// Each row counts ticks from position 0 and must list them in rising order, as the loop only ever
// ticks forward. The chosen ticks lie around the wrap, where the two modes differ.
TEST_F(BannerTest, TickSequencesWrapAsTheModeSays) {
    // clang-format off
    const std::vector<TickCase> cases = {
        {"gap 640/300 by 4", false, sdRightToLeft, 640, 50, 300, 50, 4, {{1, 4}, {235, 940}, {236, 0}, {237, 4}, {471, 940}, {472, 0}}},
        {"gap 640/300 by 3", false, sdLeftToRight, 640, 50, 300, 50, 3, {{313, 939}, {314, 0}, {315, 3}}},
        {"no-gap 300 by 4", true, sdRightToLeft, 640, 50, 300, 50, 4, {{74, 296}, {75, 300}, {76, 4}, {77, 8}}},
        {"no-gap 300 by 7", true, sdLeftToRight, 640, 50, 300, 50, 7, {{42, 294}, {43, 1}, {44, 8}}},
        {"gap vertical 50/60 by 4", false, sdTopToBottom, 30, 50, 20, 60, 4, {{27, 108}, {28, 0}, {29, 4}}},
        {"no-gap, a step of twice the extent", true, sdRightToLeft, 100, 20, 20, 20, 40, {{1, 20}, {2, 20}}},
        {"no-gap vertical 60 by 25", true, sdBottomToTop, 30, 50, 20, 60, 25, {{2, 50}, {3, 15}, {4, 40}, {5, 5}}},
    };
    // clang-format on
    for (const TickCase& c : cases) {
        SCOPED_TRACE(c.name);
        TBanner* b = Place(c.w, c.h);
        b->SetNoGap(c.noGap);
        b->SetScrollDirection(c.dir);
        b->SetBitmap(Numbered(c.pw, c.ph));
        // A direction change may have moved the position; begin at 0.
        ASSERT_TRUE(MoveTo(b, 0));
        b->SetScrollPixels(static_cast<uint16_t>(c.step));
        int ticks = 0;
        std::vector<int> seen;
        // Installed after MoveTo, so the ticks used to get to 0 are not counted. Recording the
        // position on each event also proves that one timer period brings exactly one scroll.
        b->OnScroll = [&](TObject*) { seen.push_back(b->ScrollPosition()); };
        for (const auto& [n, pos] : c.after) {
            while (ticks < n) {
                Tick();
                ++ticks;
            }
            ASSERT_EQ(static_cast<int>(seen.size()), n) << "one tick per timer period";
            EXPECT_EQ(b->ScrollPosition(), pos) << "after " << n << " ticks";
        }
        // The handler refers to variables of this loop pass, so the banner has to go before they
        // do.
        form->Release(b);
    }
}

TEST_F(BannerTest, OnlyOnceStopsAfterThePassThenRedrawsThenScrolls) {
    TBanner* b = Place(100, 20);
    b->SetOnlyOnce(true);
    b->SetBitmap(Numbered(20, 20));
    b->SetScrollPixels(50);
    Watch(b);
    bool backgroundAtScroll = false;
    // This replaces the handler from Watch. The flag keeps the result of the last call, the one
    // after "disable", so it shows that the final frame was already on screen when OnScroll fired.
    b->OnScroll = [&](TObject*) {
        log.push_back("scroll");
        backgroundAtScroll = static_cast<bool>(BackgroundOnly(b));
    };
    // The pass is 100 + 20 = 120 long. In this mode the position is left at 150 and not wrapped,
    // and the picture then lies wholly beyond the left edge.
    ui.Ticks(3);  // 50, 100, 150 > 120
    EXPECT_EQ(log, (Log{"scroll", "scroll", "disable", "scroll"}));
    EXPECT_TRUE(backgroundAtScroll);
    EXPECT_FALSE(b->Enabled());
    EXPECT_EQ(b->ScrollPosition(), 150);
    ui.Ticks(5);
    EXPECT_EQ(log.size(), 4u);

    // Switching on again without a direction change stops at the first tick.
    log.clear();
    b->SetEnabled(true);
    ui.Ticks(1);
    EXPECT_EQ(log, (Log{"enable", "disable", "scroll"}));
    // Switching on does not reset the position, so 150 + 50 = 200 is again beyond 120 and the
    // first tick ends the pass.
    EXPECT_EQ(b->ScrollPosition(), 200);
}

// The pass would be 100 + 65500 = 65600 long, more than a sixteen-bit position can hold, so the
// end is never exceeded. The position overflows instead: 66 steps of 1000 make 66000, which leaves
// 464.
TEST_F(BannerTest, HugeExtentsWrapTheSixteenBitPositionAndNeverEndAPass) {
    TBanner* b = Place(100, 1);
    b->SetOnlyOnce(true);
    b->SetBitmap(Numbered(65500, 1));
    b->SetScrollPixels(1000);
    ui.Ticks(66);
    EXPECT_TRUE(b->Enabled());
    EXPECT_EQ(b->ScrollPosition(), 66000 - 65536);
}

TEST_F(BannerTest, IntervalFollowsTheTimerAndZeroStopsTheTicks) {
    TBanner* b = Place(100, 20);
    b->SetBitmap(Numbered(10, 10));
    Watch(b);
    b->SetScrollInterval(200);
    EXPECT_EQ(b->ScrollInterval(), 200);
    ui.Advance(1000);
    const size_t perSecond = log.size();
    // At 200 ms a second has room for five ticks. Four are accepted as well, since the last may
    // fall just outside the window.
    EXPECT_GE(perSecond, 4u);
    EXPECT_LE(perSecond, 5u);

    b->SetScrollInterval(0);
    EXPECT_EQ(b->ScrollInterval(), 0);
    // An interval of 0 is not the same as switching off: Enabled stays true and no "disable" is
    // expected, but time passes without ticks.
    EXPECT_TRUE(b->Enabled());
    log.clear();
    ui.Advance(2000);
    EXPECT_EQ(log, Log{});
}

TEST_F(BannerTest, DestroyingAScrollingBannerStopsItsTimer) {
    TBanner* b = Place(100, 20);
    b->SetBitmap(Numbered(10, 10));
    int ticks = 0;
    b->OnScroll = [&](TObject*) { ++ticks; };
    ui.Ticks(2);
    ASSERT_EQ(ticks, 2);
    form->Release(b);
    ui.Ticks(5);
    // The count must stand still after the release; a timer that outlived its banner would still
    // call the handler.
    EXPECT_EQ(ticks, 2);
}

// ---------------------------------------------------------------- direction

TEST_F(BannerTest, DirectionChangesMoveThePositionByTheExtents) {
    struct Case {
        const char* name;
        int w, h, pw, ph;
        TScrollDirection from;
        int pos;
        TScrollDirection to;
        int want;
    };
    // A reversal gives banner + picture - position: 640 + 300 - 100 = 840, and a left-to-right
    // copy at 840 starts at 840 - 300 = 540, just where right to left had it at 100. In both axis
    // changes the expected value equals the picture's extent on the new axis, 50 and 20. The last
    // row computes 65630 and keeps 94 in sixteen bits.
    const std::vector<Case> cases = {
        {"reversal keeps the picture where it stands", 640, 50, 300, 50, sdRightToLeft, 100, sdLeftToRight, 840},
        {"vertical reversal", 30, 100, 20, 50, sdTopToBottom, 20, sdBottomToTop, 130},
        {"axis change to vertical", 640, 50, 300, 50, sdRightToLeft, 100, sdTopToBottom, 50},
        {"axis change to horizontal", 30, 100, 20, 50, sdBottomToTop, 20, sdLeftToRight, 20},
        {"same direction", 640, 50, 300, 50, sdRightToLeft, 100, sdRightToLeft, 100},
        {"modulo 65536", 100, 1, 65530, 1, sdRightToLeft, 0, sdLeftToRight, 65630 - 65536},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBanner* b = Place(c.w, c.h);
        b->SetScrollDirection(c.from);
        b->SetBitmap(Numbered(c.pw, c.ph));
        // Setting the starting direction on a banner without a picture may already have moved the
        // position, so the walk to the row's position comes after it.
        ASSERT_TRUE(MoveTo(b, c.pos));
        b->SetScrollDirection(c.to);
        EXPECT_EQ(b->ScrollDirection(), c.to);
        EXPECT_EQ(b->ScrollPosition(), c.want);
        form->Release(b);
    }
}

TEST_F(BannerTest, DirectionChangeOfAnEmptyBannerUsesItsWidthAndAPictureKeepsIt) {
    TBanner* b = Place(100, 20);
    b->SetScrollDirection(sdLeftToRight);
    // The reversal rule with a picture of width 0: 100 + 0 - 0 = 100. Tests that set a direction
    // before the picture therefore start from such a position and use MoveTo to get back to 0.
    EXPECT_EQ(b->ScrollPosition(), 100);
    b->SetBitmap(Numbered(30, 20));
    EXPECT_EQ(b->ScrollPosition(), 100);
}

TEST_F(BannerTest, ReversalInGapModeLeavesTheFrameAsItWas) {
    const TBitmap pic = Numbered(300, 50);
    for (TScrollDirection d : {sdRightToLeft, sdTopToBottom}) {
        SCOPED_TRACE(DirName(d));
        TBanner* b = Place(d == sdRightToLeft ? 640 : 50, d == sdRightToLeft ? 50 : 200, 0, 0);
        b->SetScrollDirection(d);
        b->SetBitmap(pic);
        ASSERT_TRUE(MoveTo(b, 130));
        ui.App().FlushPresents();
        // A copy is taken, not a reference, because the screen is painted again before the
        // comparison.
        const TBitmap before = ui.Backend().Screen();
        // Switched off first, so that no tick can move the picture between the two frames. In the
        // horizontal case 130 becomes 810, and 640 - 130 and 810 - 300 are both 510, so the
        // picture must not move.
        b->SetEnabled(false);
        b->SetScrollDirection(d == sdRightToLeft ? sdLeftToRight : sdBottomToTop);
        b->Repaint();
        ui.App().FlushPresents();
        EXPECT_TRUE(ui.Backend().Screen().SamePixels(before));
        form->Release(b);
    }
}

// ---------------------------------------------------------------- frames

struct FrameCase {
    const char* name;
    int w, h, pw, ph;
};

// Every direction in both modes, stepping through the positions of a pass
// (and through its edges) on banners that exercise clipping both ways. A
// frame is composed straight on the form's surface, or in the banner's own
// buffer for a descendant and for a banner partly off the form: the walk is
// made all three ways.
TEST_F(BannerTest, FramesMatchThePlacementOfTheCopies) {
    const std::vector<FrameCase> cases = {
        {"640x50, picture 300x50", 640, 50, 300, 50},        {"picture taller than the banner", 640, 50, 300, 60},
        {"picture lower than the banner", 640, 50, 300, 40}, {"picture longer than the banner", 200, 120, 300, 250},
        {"short picture, many copies", 200, 120, 23, 17},
    };
    enum Way { kDirect, kDescendant, kPartlyOff };
    const char* wayNames[] = {"", " (descendant)", " (partly off the form)"};
    for (const FrameCase& c : cases) {
        const TBitmap pic = Numbered(c.pw, c.ph);
        for (Way way : {kDirect, kDescendant, kPartlyOff})
            for (bool noGap : {false, true})
                for (TScrollDirection d : {sdRightToLeft, sdLeftToRight, sdTopToBottom, sdBottomToTop}) {
                    SCOPED_TRACE(std::string(c.name) + (noGap ? " no-gap " : " gap ") + DirName(d) + wayNames[way]);
                    TBanner* b = way == kPartlyOff ? Place(c.w, c.h, form->Width() - c.w / 2, form->Height() - c.h / 2)
                                                   : Place(c.w, c.h, 10, 20, way == kDescendant);
                    b->SetNoGap(noGap);
                    b->SetScrollDirection(d);
                    b->SetBitmap(pic);
                    // Back to position 0 for a clean walk.
                    ASSERT_TRUE(MoveTo(b, 0));
                    b->Repaint();
                    ASSERT_TRUE(FrameIs(b, pic));
                    const int pe = IsHorizontal(d) ? c.pw : c.ph, ce = IsHorizontal(d) ? c.w : c.h;
                    const int last = noGap ? pe : pe + ce;
                    std::vector<int> stops;
                    for (int p = 1; p < last; p += 37) stops.push_back(p);
                    for (int p : {ce - 1, ce, ce + 1, pe - 1, pe, pe + 1, last - 1, last})
                        if (p > 0 && p <= last) stops.push_back(p);
                    std::sort(stops.begin(), stops.end());
                    stops.erase(std::unique(stops.begin(), stops.end()), stops.end());
                    for (int p : stops) {
                        ASSERT_TRUE(MoveTo(b, p));
                        ASSERT_TRUE(FrameIs(b, pic));
                    }
                    form->Release(b);
                }
    }
}

// A tick in gap mode repaints, and so shows, only where the picture was and
// where it is: on a wide banner that is a small part of it.
TEST_F(BannerTest, AGapModeTickShowsOnlyWhereThePictureWasAndIs) {
    const TBitmap pic = Numbered(40, 30);
    TBanner* b = Place(600, 50, 10, 20);
    b->SetBitmap(pic);
    ASSERT_TRUE(MoveTo(b, 100));
    ui.App().FlushPresents();
    const uint64_t before = ui.Backend().PresentedPixels();
    TickBy(b, 3);
    ui.App().FlushPresents();
    EXPECT_EQ(ui.Backend().PresentedPixels() - before, uint64_t{43} * 30) << "the copy's old and new place";
    ASSERT_TRUE(FrameIs(b, pic));
    // Between passes nothing moves on the background: nothing to show.
    ASSERT_TRUE(MoveTo(b, 640));
    ui.App().FlushPresents();
    const uint64_t idle = ui.Backend().PresentedPixels();
    TickBy(b, 2);
    ui.App().FlushPresents();
    EXPECT_EQ(ui.Backend().PresentedPixels(), idle);
    EXPECT_TRUE(BackgroundOnly(b));
}

// A descendant that draws more than the frame, knowing nothing of how the
// banner saves on its own painting: every tick repaints all of it, so its
// mark, below the picture and away from it, moves on the surface as it
// moves in the painter.
TEST_F(BannerTest, ADescendantThatDrawsMoreThanTheFrameIsRepaintedWhole) {
    class TMarkedBanner : public TBanner {
    public:
        using TBanner::TBanner;
        int MarkX() const { return ScrollPosition() * 7 % Width(); }

    protected:
        void PaintWithGap() override {
            TBanner::PaintWithGap();
            Canvas().Pixel(MarkX(), Height() - 1, clRed);
        }
    };
    auto* b = form->Make<TMarkedBanner>();
    b->SetParent(form);
    b->SetBounds(10, 20, 600, 50);
    b->SetColor(kBg);
    b->SetParentColor(false);
    b->SetScrollInterval(1);
    b->SetBitmap(Numbered(40, 30));
    ASSERT_TRUE(MoveTo(b, 100));
    const TBitmap& s = form->Surface();
    const int top = 20 + form->ClientTop();
    for (int step = 0; step < 3; ++step) {
        const int was = b->MarkX();
        TickBy(b, 3);
        SCOPED_TRACE("position " + std::to_string(b->ScrollPosition()));
        EXPECT_EQ(s.Pixel(10 + b->MarkX(), top + 49), clRed);
        EXPECT_EQ(s.Pixel(10 + was, top + 49), kBg);
    }
}

// Whatever happens between two ticks (new pictures, colours, directions,
// modes, parts of the form painted again, a control shown over the banner),
// the frame after the next tick is the whole frame the state calls for.
TEST_F(BannerTest, EveryTickShowsTheWholeFrameWhateverChangedBefore) {
    std::mt19937 rng(20240611);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    TBanner* b = Place(300, 60, 40, 30);
    auto* cover = form->Make<TBanner>();  // over part of it, shown now and then
    cover->SetParent(form);
    cover->SetBounds(200, 50, 60, 20);
    cover->SetColor(clRed);
    cover->SetParentColor(false);
    cover->SetVisible(false);
    TBitmap pic = Numbered(120, 50);
    b->SetBitmap(pic);
    const TScrollDirection dirs[] = {sdRightToLeft, sdLeftToRight, sdTopToBottom, sdBottomToTop};
    for (int step = 0; step < 600; ++step) {
        for (int changes = pick(0, 3); changes > 0; --changes) {
            switch (pick(0, 5)) {
                case 0:
                    pic = Numbered(pick(0, 400), pick(1, 80));  // 0 high would not switch on
                    b->SetBitmap(pic);
                    break;
                case 1:
                    b->SetColor(pick(0, 1) ? kBg : clOlive);
                    break;
                case 2:
                    b->SetScrollDirection(dirs[pick(0, 3)]);
                    break;
                case 3:
                    b->SetNoGap(pick(0, 3) == 0);
                    break;
                case 4:
                    form->InvalidateRect(Bounds(pick(0, 400), pick(0, 120), pick(1, 200), pick(1, 60)));
                    ui.Process();
                    break;
                default:
                    cover->SetVisible(!cover->Visible());
                    break;
            }
        }
        ASSERT_TRUE(b->Enabled());  // an empty picture does not switch it off
        TickBy(b, pick(0, 3) == 0 ? pick(0, 700) : pick(1, 6));
        ASSERT_TRUE(FrameIs(b, pic, cover->Visible() ? cover->BoundsRect() : TRect{})) << "step " << step;
        if (cover->Visible()) {
            ASSERT_TRUE(ui.RectIs(cover->BoundsRect(), clRed)) << "step " << step;
        }
    }
}

// The worked examples, pixel by pixel: they pin down the frame model above.
TEST_F(BannerTest, WorkedExamplesShowTheExpectedColumns) {
    struct Span {
        int x0, x1, col0;  // screen x in [x0, x1) shows picture column col0 + (x - x0)
    };
    struct Case {
        bool noGap;
        TScrollDirection dir;
        int p;
        std::vector<Span> spans;
    };
    // With 640 and 300, position 800 puts the copy at 640 - 800 = -160, so x = 0 shows column 160
    // and 140 columns remain. The no-gap row has copies starting at 540, 240 and -60. These
    // numbers are written out and do not come from ExpectedPixel.
    const std::vector<Case> cases = {
        {false, sdRightToLeft, 0, {}},
        {false, sdRightToLeft, 100, {{540, 640, 0}}},
        {false, sdRightToLeft, 300, {{340, 640, 0}}},
        {false, sdRightToLeft, 640, {{0, 300, 0}}},
        {false, sdRightToLeft, 800, {{0, 140, 160}}},
        {false, sdRightToLeft, 940, {}},
        {false, sdLeftToRight, 100, {{0, 100, 200}}},
        {true, sdRightToLeft, 100, {{540, 640, 0}, {240, 540, 0}, {0, 240, 60}}},
    };
    const TBitmap pic = Numbered(300, 50);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(DirName(c.dir)) + (c.noGap ? " no-gap" : " gap") + " P=" + std::to_string(c.p));
        TBanner* b = Place(640, 50);
        b->SetNoGap(c.noGap);
        b->SetScrollDirection(c.dir);
        b->SetBitmap(pic);
        // The row with position 0 needs no tick from MoveTo, so the pending paint has to be
        // processed here to get a frame at all.
        ui.Process();
        ASSERT_TRUE(MoveTo(b, c.p));
        ui.App().FlushPresents();
        for (int x = 0; x < 640; ++x) {
            TColor want = kBg;
            for (const Span& s : c.spans)
                if (x >= s.x0 && x < s.x1) want = pic.Pixel(s.col0 + x - s.x0, 7);
            // One row is enough, as these horizontal cases vary only by column; row 7 lies within
            // both picture and banner.
            ASSERT_EQ(ui.Backend().Pixel(x, 7), want) << "x=" << x;
        }
        form->Release(b);
    }
}

TEST_F(BannerTest, HiddenBannerPaintsItsColourOnly) {
    // As the platform's designer paints hidden controls.
    TPaintableBanner* b = form->Make<TPaintableBanner>();
    b->SetParent(form);
    b->SetBounds(0, 0, 120, 30);
    b->SetColor(kBg);
    b->SetBitmap(Numbered(40, 30));
    TickBy(b, 60);
    b->SetVisible(false);
    // Red from another source, so each pixel has to be written by the call below to pass. At
    // position 60 a painted picture would show in columns 60 to 99, which tells a plain background
    // from a normal frame.
    form->MutableSurface().FillRect(b->BoundsRect(), clRed);
    b->Paint();
    const TBitmap& s = form->Surface();
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 120; ++x) ASSERT_EQ(s.Pixel(x, y), kBg) << x << "," << y;
}

TEST_F(BannerTest, EmptyPictureShowsTheBackground) {
    TBanner* b = Place(120, 30);
    b->SetBitmap(Numbered(0, 0));
    b->Repaint();
    EXPECT_TRUE(BackgroundOnly(b));
}

TEST_F(BannerTest, PictureWithoutExtentKeepsScrollingOnTheBackground) {
    // A banner that is scrolling keeps going when given a 0-wide picture; in
    // no-gap mode there is nothing to repeat and the position rests at 0.
    for (bool noGap : {false, true}) {
        SCOPED_TRACE(noGap ? "no-gap" : "gap");
        TBanner* b = Place(120, 30);
        b->SetNoGap(noGap);
        b->SetBitmap(Numbered(40, 30));
        // The step of 4 stays in force for the plain ticks below. In gap mode they go on from 4 to
        // 8, 12 and 16, which is 4 * (i + 2).
        TickBy(b, 4);
        b->SetBitmap(Numbered(0, 30));
        ASSERT_TRUE(b->Enabled());
        for (int i = 0; i < 3; ++i) {
            Tick();
            EXPECT_EQ(b->ScrollPosition(), noGap ? 0 : 4 * (i + 2));
            EXPECT_TRUE(BackgroundOnly(b));
        }
        form->Release(b);
    }
}

// ---------------------------------------------------------------- loading

TEST_F(BannerTest, EnabledWritesWhileLoadingAreIgnoredAndLoadedSwitchesOn) {
    TBanner* b = nullptr;
    const TBitmap pic = Numbered(30, 20);
    // The callback stands for the reading of a stored form: the writes inside it happen while the
    // banner is loading, and what Loaded does shows after the call returns.
    form->ReadForm([&] {
        b = form->Make<TBanner>();
        b->SetParent(form);
        Watch(b);
        b->SetBounds(0, 0, 61, 20);
        b->SetScrollDirection(sdLeftToRight);
        b->SetBitmap(pic);
        b->SetEnabled(true);
        b->SetEnabled(false);
        EXPECT_FALSE(b->Enabled());
        EXPECT_EQ(log, Log{});
    });
    EXPECT_TRUE(b->Enabled());
    EXPECT_EQ(log, Log{"enable"});
    // The direction was set before the picture, so the reversal gave 61 + 0 - 0. Set afterwards,
    // it would have counted the picture's 30 as well.
    EXPECT_EQ(b->ScrollPosition(), 61);  // the direction change saw the stored width
}

TEST_F(BannerTest, LoadedRendersStoredText) {
    TBanner* b = nullptr;
    form->ReadForm([&] {
        b = form->Make<TBanner>();
        b->SetParent(form);
        Watch(b);
        b->SetScrollText("Hola");
    });
    EXPECT_TRUE(b->Enabled());
    // The rendering switches off and on; Loaded then switches on once more.
    EXPECT_EQ(log, (Log{"disable", "enable", "enable"}));
    ASSERT_NE(b->Bitmap(), nullptr);
    EXPECT_EQ(b->Bitmap()->Width(), Measure(b->Font(), "Hola").cx);
}

TEST_F(BannerTest, StoredEmptyPictureDoesNotSwitchOn) {
    TBanner* b = nullptr;
    form->ReadForm([&] {
        b = form->Make<TBanner>();
        b->SetParent(form);
    });
    // Loading passes over an empty picture quietly, whereas an explicit SetEnabled(true) in that
    // state throws.
    EXPECT_FALSE(b->Enabled());
}

// ---------------------------------------------------------------- text

TEST_F(BannerTest, ScrollTextRendersOneLineInTheBannersFontAndColour) {
    TBanner* b = Place(300, 40);
    TFont f = b->Font();
    f.Height = 16;
    f.Color = clRed;
    b->SetFont(f);
    // Puts a line in the list, so the count of 0 below shows that writing ScrollText clears it.
    b->Lines().Add("left over");
    Watch(b);
    b->SetScrollText("Tren 9000");
    const TSize size = Measure(f, "Tren 9000");
    ASSERT_GT(size.cx, 0);
    ASSERT_NE(b->Bitmap(), nullptr);
    EXPECT_EQ(b->Bitmap()->Width(), size.cx);
    EXPECT_EQ(b->Bitmap()->Height(), size.cy);
    EXPECT_TRUE(b->Bitmap()->SamePixels(TextPicture(f, kBg, {{0, "Tren 9000"}}, size.cx, size.cy)));
    EXPECT_EQ(b->Lines().Count(), 0);
    EXPECT_TRUE(b->Enabled());
    // Rendering switches the banner off first even if it was idle, which explains the leading
    // "disable".
    EXPECT_EQ(log, (Log{"disable", "enable"}));
}

TEST_F(BannerTest, LinesAreAlignedInAPictureAsWideAsTheWidest) {
    const std::vector<std::string> text = {"i", "Composicion", "ii"};
    TBanner* b = Place(300, 100);
    const TFont& f = b->Font();
    int widest = 0;
    for (const auto& s : text) widest = std::max(widest, Measure(f, s).cx);
    // The line height comes from one fixed sample, so lines of different text share it and the
    // picture is three times as high.
    const int lh = Measure(f, "Xj").cy;
    struct Case {
        TAlignment align;
        const char* name;
    };
    for (const Case& c : {Case{taLeftJustify, "left"}, Case{taRightJustify, "right"}, Case{taCenter, "center"}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<int, std::string>> placed;
        for (const auto& s : text) {
            // The room left beside a line. Right alignment uses all of it and centring half,
            // rounded down, so an odd pixel ends up on the right.
            const int slack = widest - Measure(f, s).cx;
            placed.push_back({c.align == taLeftJustify ? 0 : c.align == taRightJustify ? slack : slack / 2, s});
        }
        TStringList lines;
        for (const auto& s : text) lines.Add(s);
        b->SetLinesAlign(c.align);
        b->SetLines(lines);
        ASSERT_NE(b->Bitmap(), nullptr);
        EXPECT_EQ(b->Bitmap()->Width(), widest);
        EXPECT_EQ(b->Bitmap()->Height(), 3 * lh);
        EXPECT_TRUE(b->Bitmap()->SamePixels(TextPicture(f, kBg, placed, widest, lh)));
        EXPECT_EQ(b->ScrollText(), "");
    }
}

TEST_F(BannerTest, LinesAlignRendersOnlyOnAChangeWithLines) {
    TBanner* b = Place(300, 100);
    Watch(b);
    b->SetLinesAlign(taCenter);
    b->SetLinesAlign(taLeftJustify);  // no lines: stored only
    EXPECT_EQ(b->LinesAlign(), taLeftJustify);
    EXPECT_EQ(log, Log{});

    TStringList lines;
    lines.Add("a");
    lines.Add("bbbbbb");
    b->SetLines(lines);
    log.clear();
    const TBitmap* before = b->Bitmap();
    b->SetLinesAlign(taLeftJustify);
    EXPECT_EQ(log, Log{});
    // The same bitmap object is still in place, so writing the current value rendered nothing.
    EXPECT_EQ(b->Bitmap(), before);
    b->SetLinesAlign(taRightJustify);
    EXPECT_EQ(log, (Log{"disable", "enable"}));  // one switch-on, though it was scrolling and AutoEnable is on
}

TEST_F(BannerTest, TextWritesOnAScrollingBannerWithoutAutoEnable) {
    TBanner* b = Place(300, 40);
    b->SetBitmap(Numbered(20, 20));
    b->SetAutoEnable(false);
    Watch(b);
    b->SetScrollText("uno");
    // Without AutoEnable a ScrollText write stops a scrolling banner and leaves it off.
    EXPECT_FALSE(b->Enabled());
    EXPECT_EQ(log, Log{"disable"});

    b->SetBitmap(Numbered(20, 20));
    b->SetEnabled(true);
    log.clear();
    TStringList lines;
    lines.Add("dos");
    b->SetLines(lines);
    // SetLines behaves differently from ScrollText: a banner that was scrolling goes on, even with
    // AutoEnable off.
    EXPECT_TRUE(b->Enabled());
    EXPECT_EQ(log, (Log{"disable", "enable"}));
    EXPECT_EQ(b->ScrollText(), "");
}

TEST_F(BannerTest, SwitchingOnATextBannerRendersAgainWithNestedEvents) {
    struct Case {
        const char* name;
        bool lines;
        bool autoEnable;
        Log events;
    };
    // Switching on renders the text, which first fires "disable". With AutoEnable the rendering
    // switches the banner on itself, and the outer write then fires its own "enable", hence two of
    // them. Without AutoEnable only the outer one is left.
    const std::vector<Case> cases = {
        {"text, AutoEnable", false, true, {"disable", "enable", "enable"}},
        {"text, no AutoEnable", false, false, {"disable", "enable"}},
        {"lines, AutoEnable", true, true, {"disable", "enable", "enable"}},
        {"lines, no AutoEnable", true, false, {"disable", "enable"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBanner* b = Place(300, 40);
        b->SetAutoEnable(c.autoEnable);
        if (c.lines) {
            TStringList l;
            l.Add("Via libre");
            b->SetLines(l);
        } else {
            b->SetScrollText("Via libre");
        }
        // Without AutoEnable a text write leaves the banner off but with its rendering. Going on
        // and then off brings all four cases to the same start, off and with no rendering.
        b->SetEnabled(true);
        b->SetEnabled(false);
        EXPECT_EQ(b->Bitmap(), nullptr) << "the rendering is freed when off";
        // Painting has to cope with a null bitmap in this state and fill in the background.
        b->Repaint();
        EXPECT_TRUE(BackgroundOnly(b));
        Watch(b);
        log.clear();
        b->SetEnabled(true);
        EXPECT_EQ(log, c.events);
        EXPECT_TRUE(b->Enabled());
        ASSERT_NE(b->Bitmap(), nullptr);
        EXPECT_GT(b->Bitmap()->Width(), 0);
        form->Release(b);
        log.clear();
    }
}

TEST_F(BannerTest, FontChangesShowAtTheNextRendering) {
    TBanner* b = Place(300, 40);
    b->SetScrollText("Talgo");
    // A copy of the pixels, since the banner frees its own rendering when it is switched off.
    const TBitmap first = *b->Bitmap();
    TFont f = b->Font();
    f.Height = 24;
    f.Color = clBlue;
    b->SetFont(f);
    b->SetColor(clSilver);
    // Neither the font nor the colour touches the existing rendering, so it still has the old
    // background while the banner's own colour is already silver.
    EXPECT_TRUE(b->Bitmap()->SamePixels(first));
    b->SetEnabled(false);
    // The rendering was freed by switching off, so switching on draws the text anew, now with the
    // new font and colour.
    b->SetEnabled(true);
    const TSize size = Measure(f, "Talgo");
    EXPECT_EQ(b->Bitmap()->Width(), size.cx);
    EXPECT_TRUE(b->Bitmap()->SamePixels(TextPicture(f, clSilver, {{0, "Talgo"}}, size.cx, size.cy)));
}

TEST_F(BannerTest, ContentKindsReplaceEachOther) {
    TBanner* b = Place(300, 40);
    TStringList l;
    l.Add("a");
    b->SetLines(l);
    b->SetScrollText("b");
    EXPECT_EQ(b->Lines().Count(), 0);
    b->SetLines(l);
    EXPECT_EQ(b->ScrollText(), "");
    EXPECT_EQ(b->Lines().Count(), 1);
    const TBitmap pic = Numbered(5, 5);
    b->SetBitmap(pic);
    EXPECT_EQ(b->Lines().Count(), 0);
    EXPECT_EQ(b->ScrollText(), "");
    EXPECT_TRUE(b->Bitmap()->SamePixels(pic));
    // Changing the list through Lines() renders nothing.
    b->Lines().Add("later");
    EXPECT_TRUE(b->Bitmap()->SamePixels(pic));
}

TEST_F(BannerTest, TextWithNothingToShowFailsAfterSwitchingOff) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;  // empty: ScrollText "" instead
        bool useLines;
    };
    // All-empty lines render to a zero-wide picture: that counts as no
    // content, and every attempt ends with the error.
    const std::vector<Case> cases = {
        {"empty list", {}, true},
        {"empty text", {}, false},
        {"only empty lines", {"", ""}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBanner* b = Place(300, 40);
        b->SetBitmap(Numbered(20, 20));
        Watch(b);
        log.clear();
        auto write = [&] {
            if (c.useLines) {
                TStringList l;
                for (const auto& s : c.lines) l.Add(s);
                b->SetLines(l);
            } else {
                b->SetScrollText("");
            }
        };
        try {
            write();
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Assign a bitmap or text to banner before enabling");
        }
        // The write stops the old picture before it finds that there is nothing to show, so there
        // is a "disable" with no "enable" after it, and the error leaves the banner off.
        EXPECT_EQ(log, Log{"disable"});
        EXPECT_FALSE(b->Enabled());
        ASSERT_NE(b->Bitmap(), nullptr);
        // The 20 by 20 picture is not restored after the failure. An empty one has taken its
        // place, so the next attempt to switch on fails too.
        EXPECT_EQ(b->Bitmap()->Width(), 0);
        EXPECT_THROW(b->SetEnabled(true), Exception);
        EXPECT_FALSE(b->Enabled());
        form->Release(b);
    }
}

TEST_F(BannerTest, DirectionChangeOfASwitchedOffTextBannerUsesItsLastRendering) {
    TBanner* b = Place(300, 40);
    b->SetScrollText("Cercanias");
    // Read while the banner is on, because the rendering is gone after switching off.
    const int pw = b->Bitmap()->Width();
    TickBy(b, 50);
    b->SetEnabled(false);
    ASSERT_EQ(b->Bitmap(), nullptr);
    b->SetScrollDirection(sdLeftToRight);
    // The banner still uses the freed rendering's width for the reversal: picture plus banner
    // minus position. With no width remembered, the result would be 300 - 50 = 250.
    EXPECT_EQ(b->ScrollPosition(), pw + 300 - 50);
}

}  // namespace
