// Pointer positions where the platform tells them only from the corner of a
// window (Wayland): the event orders a compositor gives, replayed, and judged
// as the scene judges them (more than 5 pixels from where the pointer was
// when it was shown ends it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/backend/PointerFrame.h"

using namespace zemtor;

namespace {

struct Step {
    enum Kind { Enter, Geometry, Motion } kind;
    TPoint at{};  // Motion: from the corner of the window
};

constexpr int kSlack = 5;

// Replays the steps; true when one of the motions is a movement of more
// than kSlack from the position taken when the scene was shown (before any
// event, as FormShow takes it).
bool EndsTheScene(const std::vector<Step>& steps) {
    TPointerFrame frame;
    const TPoint start = frame.Last();
    for (const Step& s : steps) {
        switch (s.kind) {
            case Step::Enter:
            case Step::Geometry:
                frame.NewReference();
                break;
            case Step::Motion: {
                const TPoint p = frame.Seen(s.at);
                if (std::abs(p.x - start.x) > kSlack || std::abs(p.y - start.y) > kSlack) return true;
                break;
            }
        }
    }
    return false;
}

}  // namespace

TEST(PointerFrame, OnlyARealMovementEndsTheScene) {
    // The pointer stands at (400, 300) of the output; the window is first
    // placed at (208, 132), then covers the output from (0, 0).
    using S = Step;
    struct Case {
        const char* what;
        std::vector<Step> steps;
        bool ends;
    };
    const Case cases[] = {
        {"enter at the first placement, full screen with leave and enter",
         {{S::Enter}, {S::Motion, {192, 168}}, {S::Geometry}, {S::Enter}, {S::Motion, {400, 300}}}, false},
        {"enter at the first placement, then full screen told as a plain motion",
         {{S::Enter}, {S::Motion, {192, 168}}, {S::Geometry}, {S::Motion, {400, 300}}}, false},
        {"the same, then 5 right and 5 down",
         {{S::Enter}, {S::Motion, {192, 168}}, {S::Geometry}, {S::Motion, {400, 300}}, {S::Motion, {405, 305}}},
         false},
        {"the same, then 6 right",
         {{S::Enter}, {S::Motion, {192, 168}}, {S::Geometry}, {S::Motion, {400, 300}}, {S::Motion, {406, 300}}},
         true},
        {"first seen once full screen, then 6 up",
         {{S::Geometry}, {S::Enter}, {S::Motion, {400, 300}}, {S::Motion, {400, 294}}}, true},
        {"steps that add up to 6 across a new reference",
         {{S::Enter}, {S::Motion, {400, 300}}, {S::Motion, {403, 300}}, {S::Geometry}, {S::Motion, {10, 10}},
          {S::Motion, {13, 10}}},
         true},
        {"a real movement within the first placement still counts",
         {{S::Enter}, {S::Motion, {192, 168}}, {S::Motion, {200, 168}}, {S::Geometry}, {S::Motion, {408, 300}}},
         true},
        {"the window moving twice under a still pointer",
         {{S::Enter}, {S::Motion, {50, 50}}, {S::Geometry}, {S::Motion, {250, 150}}, {S::Geometry},
          {S::Motion, {400, 300}}},
         false},
    };
    for (const Case& c : cases) EXPECT_EQ(EndsTheScene(c.steps), c.ends) << c.what;
}

TEST(PointerFrame, TheFirstPositionContinuesFromWhereTheFrameStood) {
    TPointerFrame f;
    EXPECT_EQ(f.Last(), (TPoint{0, 0}));
    EXPECT_EQ(f.Seen({400, 300}), (TPoint{0, 0}));
    EXPECT_EQ(f.Seen({395, 310}), (TPoint{-5, 10}));
    f.NewReference();
    EXPECT_EQ(f.Last(), (TPoint{-5, 10})) << "a new reference alone moves nothing";
    EXPECT_EQ(f.Seen({0, 0}), (TPoint{-5, 10}));
    EXPECT_EQ(f.Seen({1, 2}), (TPoint{-4, 12}));
}
