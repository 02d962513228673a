// The Wayland driver's arithmetic, apart from any compositor: the outputs
// laid out as monitors, a surface's buffer on a scaled output, keys by
// evdev code, and the two buffers of a surface checked against a model of
// what a compositor that repaints only the damage would show.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend/wayland/WaylandLayout.h"
#include "platform/core/Messages.h"

using namespace zemtor;
using namespace zemtor::wayland;

namespace {

std::string Name(const TRect& r) {
    return std::to_string(r.Width()) + "x" + std::to_string(r.Height()) + "+" + std::to_string(r.Left) + "+" +
           std::to_string(r.Top);
}

}  // namespace

TEST(WaylandLayout, OutputsStandSideBySideInBufferPixelsInTheCompositorsOrder) {
    struct Case {
        const char* what;
        std::vector<TOutputInfo> outputs;
        std::vector<TRect> rects;   // at each output's index
        std::vector<size_t> order;  // the primary first
    };
    // clang-format off
    const Case cases[] = {
        {"one", {{0, 0, 1920, 1080, 1, false}}, {Bounds(0, 0, 1920, 1080)}, {0}},
        {"scale 2 takes its mode's pixels",
         {{0, 0, 800, 600, 1, false}, {800, 0, 1920, 1080, 2, false}},
         {Bounds(0, 0, 800, 600), Bounds(800, 0, 1920, 1080)}, {0, 1}},
        // Logical positions: the scale-2 output is 960 wide there, yet its
        // neighbour must not overlap its 1920 buffer pixels.
        {"a logical neighbour of a scaled output",
         {{0, 0, 1920, 1080, 2, false}, {960, 0, 1280, 720, 1, false}},
         {Bounds(0, 0, 1920, 1080), Bounds(1920, 0, 1280, 720)}, {0, 1}},
        {"told right one first",
         {{1280, 0, 800, 600, 1, false}, {0, 0, 1280, 720, 1, false}},
         {Bounds(1280, 0, 800, 600), Bounds(0, 0, 1280, 720)}, {1, 0}},
        {"below comes after", {{0, 720, 640, 480, 1, false}, {0, 0, 1280, 720, 1, false}},
         {Bounds(1280, 0, 640, 480), Bounds(0, 0, 1280, 720)}, {1, 0}},
        {"turned a quarter", {{0, 0, 1920, 1080, 1, true}}, {Bounds(0, 0, 1080, 1920)}, {0}},
        {"no mode yet: empty, no room",
         {{0, 0, 0, 0, 1, false}, {10, 0, 640, 480, 1, false}},
         {TRect{0, 0, 0, 0}, Bounds(0, 0, 640, 480)}, {0, 1}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<size_t> order;
        const std::vector<TRect> rects = LayOutOutputs(c.outputs, &order);
        ASSERT_EQ(rects.size(), c.rects.size());
        for (size_t i = 0; i < rects.size(); ++i)
            EXPECT_EQ(rects[i], c.rects[i])
                << "output " << i << ": got " << Name(rects[i]) << ", expected " << Name(c.rects[i]);
        EXPECT_EQ(order, c.order);
    }
}

TEST(WaylandLayout, ABufferIsTheSurfaceTimesTheOutputsScale) {
    EXPECT_EQ(BufferSize({960, 540}, 2), (TSize{1920, 1080})) << "all six tracks at the mode's pixels";
    EXPECT_EQ(BufferSize({800, 600}, 1), (TSize{800, 600}));
    EXPECT_EQ(BufferSize({640, 360}, 3), (TSize{1920, 1080}));
    EXPECT_EQ(BufferSize({800, 600}, 0), (TSize{800, 600})) << "a scale never told is 1";
}

TEST(WaylandLayout, AFractionalScaleGetsTheOutputsOwnPixelsThroughAViewport) {
    struct Case {
        const char* what;
        TSize surface;
        int scale;
        TSize output;
        bool covers, viewports;
        TBufferChoice got;
    };
    // clang-format off
    const Case cases[] = {
        {"scale 2", {960, 540}, 2, {1920, 1080}, true, true, {{1920, 1080}, 2, false}},
        {"scale 1", {800, 600}, 1, {800, 600}, true, true, {{800, 600}, 1, false}},
        // 1920x1080 at 1.5: 1280x720 logical, told as scale 2.
        {"1.5", {1280, 720}, 2, {1920, 1080}, true, true, {{1920, 1080}, 1, true}},
        {"1.5 without viewports", {1280, 720}, 2, {1920, 1080}, true, false, {{2560, 1440}, 2, false}},
        {"1.5, a box in the middle", {300, 200}, 2, {1920, 1080}, false, true, {{600, 400}, 2, false}},
        // A configure that does not fit the output told (its mode changing
        // on the way): as the scale says.
        {"larger than the output", {2000, 1200}, 1, {1920, 1080}, true, true, {{2000, 1200}, 1, false}},
        {"no mode told", {1280, 720}, 2, {0, 0}, true, true, {{2560, 1440}, 2, false}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TBufferChoice got = ChooseBuffer(c.surface, c.scale, c.output, c.covers, c.viewports);
        EXPECT_EQ(got.Buffer, c.got.Buffer);
        EXPECT_EQ(got.Scale, c.got.Scale);
        EXPECT_EQ(got.Viewport, c.got.Viewport);
    }
}

TEST(WaylandLayout, KeysByTheirPlaceOnAUsKeyboard) {
    // The US layout's rows, an independent model of the codes.
    const struct {
        uint32_t first;
        const char* keys;
    } rows[] = {{KEY_1, "1234567890"}, {KEY_Q, "QWERTYUIOP"}, {KEY_A, "ASDFGHJKL"}, {KEY_Z, "ZXCVBNM"}};
    for (const auto& row : rows)
        for (size_t i = 0; row.keys[i]; ++i)
            EXPECT_EQ(VirtualKeyOfEvdev(row.first + static_cast<uint32_t>(i)), row.keys[i]) << "code " << row.first + i;
    const struct {
        uint32_t code;
        int vk;
    } named[] = {
        {KEY_ESC, VK_ESCAPE},
        {KEY_ENTER, VK_RETURN},
        {KEY_KPENTER, VK_RETURN},
        {KEY_SPACE, VK_SPACE},
        {KEY_LEFTALT, VK_MENU},
        {KEY_RIGHTALT, VK_MENU},
        {KEY_LEFTSHIFT, VK_SHIFT},
        {KEY_RIGHTCTRL, VK_CONTROL},
        {KEY_F1, VK_F1},
        {KEY_F10, VK_F10},
        {KEY_F11, 0x7A},
        {KEY_F12, 0x7B},
        {KEY_F13, 0x7C},
        {KEY_UP, VK_UP},
        {KEY_DELETE, VK_DELETE},
        {KEY_KP0, 0x60},
        {KEY_KP9, 0x69},
        {KEY_SEMICOLON, 0xBA},
        {KEY_102ND, 0xE2},
        {KEY_COMPOSE, VK_APPS},
        // Keys without a code of their own still are keys: they end the scene.
        {KEY_PROG1, 0xFF},
        {KEY_RESERVED, 0xFF},
        {0xFFFFFFFFu, 0xFF},
    };
    for (const auto& k : named) EXPECT_EQ(VirtualKeyOfEvdev(k.code), k.vk) << "code " << k.code;

    EXPECT_EQ(ModifierOfEvdev(KEY_LEFTALT), TModifierKey::Alt);
    EXPECT_EQ(ModifierOfEvdev(KEY_RIGHTALT), TModifierKey::Alt);
    EXPECT_EQ(ModifierOfEvdev(KEY_RIGHTSHIFT), TModifierKey::Shift);
    EXPECT_EQ(ModifierOfEvdev(KEY_LEFTCTRL), TModifierKey::Ctrl);
    EXPECT_EQ(ModifierOfEvdev(KEY_A), TModifierKey::None);
}

namespace {

// A tiny surface: each pixel a number, the picture as the program has it
// now, each buffer's memory, and what a compositor that repaints only the
// damage shows.
struct TModel {
    static constexpr int W = 8, H = 6;
    static constexpr size_t kPixels = size_t{W} * H;
    using TPicture = std::vector<int>;
    TPicture truth = TPicture(kPixels, 0);
    TPicture buffers[2] = {TPicture(kPixels, -1), TPicture(kPixels, -1)};
    TPicture shown = TPicture(kPixels, -1);
    TBufferPair pair;
    bool framePending = false;

    TModel() { pair.Reset({W, H}); }

    void Paint(const TRect& r, int value) {
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x) truth[y * W + x] = value;
        pair.Changed(r);
    }
    // As the driver does: what the target lacks, from the picture; then a
    // commit unless a frame is pending.
    void Draw() {
        const int i = pair.Target();
        if (i < 0) return;
        ASSERT_FALSE(pair.Held(i)) << "drew into a buffer the compositor holds";
        for (const TRect& r : pair.Lacks(i))
            for (int y = r.Top; y < r.Bottom; ++y)
                for (int x = r.Left; x < r.Right; ++x) buffers[i][y * W + x] = truth[y * W + x];
        pair.Drawn(i);
        if (!framePending) Commit();
    }
    void Commit() {
        if (!pair.ReadyToCommit()) return;
        std::vector<TRect> damage;
        const int i = pair.Commit(damage);
        ASSERT_GE(i, 0);
        for (const TRect& r : damage)
            for (int y = r.Top; y < r.Bottom; ++y)
                for (int x = r.Left; x < r.Right; ++x) shown[y * W + x] = buffers[i][y * W + x];
        framePending = true;
    }
    void FrameDone() {
        framePending = false;
        if (pair.Waiting()) Draw();
        Commit();
    }
    void Release(int i) {
        pair.Released(i);
        if (pair.Waiting()) Draw();
    }
    // Once nothing waits, the compositor shows the picture as it is.
    ::testing::AssertionResult ShowsTruth() const {
        for (int p = 0; p < W * H; ++p)
            if (shown[p] != truth[p])
                return ::testing::AssertionFailure() << "pixel (" << p % W << ", " << p / W << ") shows " << shown[p]
                                                     << ", the picture has " << truth[p];
        return ::testing::AssertionSuccess();
    }
};

}  // namespace

TEST(WaylandLayout, TwoBuffersShowEveryChangeAndNeverTouchOneTheCompositorHolds) {
    // Frames and releases in the orders compositors send them: released at
    // once (a copying renderer), released only when the next is attached
    // (one that reads the buffer while it shows it), and frames that come
    // late, after several changes.
    enum class Release { AtOnce, WhenReplaced, Late };
    for (const Release how : {Release::AtOnce, Release::WhenReplaced, Release::Late}) {
        SCOPED_TRACE(static_cast<int>(how));
        TModel m;
        uint32_t seed = 12345;
        const auto next = [&seed](int n) {
            seed = seed * 1103515245u + 12345u;
            return static_cast<int>((seed >> 16) % static_cast<uint32_t>(n));
        };
        int attached = -1, earlier = -1;
        m.Draw();  // the first frame: the whole (black) picture
        for (int step = 0; step < 400; ++step) {
            const int x = next(TModel::W), y = next(TModel::H);
            m.Paint({x, y, x + 1 + next(TModel::W - x), y + 1 + next(TModel::H - y)}, step + 1);
            m.Draw();
            if (next(3) == 0 && how == Release::Late) continue;  // the frame comes later
            // Which buffer the compositor shows now: the one committed last.
            const int shownBuffer = m.pair.Held(0) && m.pair.Held(1) ? attached : (m.pair.Held(0) ? 0 : 1);
            if (shownBuffer != attached) earlier = attached, attached = shownBuffer;
            if (how == Release::AtOnce) {
                for (int i = 0; i < 2; ++i)
                    if (m.pair.Held(i)) m.Release(i);
            } else if (earlier >= 0 && m.pair.Held(earlier)) {
                m.Release(earlier);
            }
            m.FrameDone();
        }
        // Everything let go and a last frame: the picture, whole.
        for (int i = 0; i < 2; ++i)
            if (m.pair.Held(i)) m.Release(i);
        m.FrameDone();
        m.FrameDone();
        EXPECT_TRUE(m.ShowsTruth());
    }
}

TEST(WaylandLayout, NewBuffersLackEverythingAndAChangeOutsideThemIsNone) {
    TBufferPair pair;
    pair.Reset({4, 3});
    EXPECT_TRUE(pair.Waiting()) << "new buffers are drawn whole first";
    ASSERT_EQ(pair.Lacks(0).size(), 1u);
    EXPECT_EQ(pair.Lacks(0)[0], Bounds(0, 0, 4, 3));
    const int i = pair.Target();
    pair.Drawn(i);
    std::vector<TRect> damage;
    EXPECT_EQ(pair.Commit(damage), i);
    EXPECT_EQ(damage, (std::vector<TRect>{Bounds(0, 0, 4, 3)}));
    pair.Changed(Bounds(10, 10, 5, 5));
    EXPECT_FALSE(pair.Waiting()) << "a change outside the buffers";
    pair.Changed(Bounds(2, 1, 10, 10));
    EXPECT_TRUE(pair.Waiting());
    EXPECT_NE(pair.Target(), i) << "the other buffer, while the compositor holds the first";
    EXPECT_EQ(pair.Lacks(pair.Target()).size(), 1u);
    EXPECT_EQ(pair.Lacks(pair.Target())[0], Bounds(0, 0, 4, 3)) << "the second buffer was never drawn";
    pair.Drawn(pair.Target());
    pair.Commit(damage);
    EXPECT_EQ(damage, (std::vector<TRect>{Bounds(2, 1, 2, 2)})) << "only what changed since the last commit";
    EXPECT_EQ(pair.Target(), -1) << "both held: nothing to draw into";
}
