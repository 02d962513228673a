// Pointer positions where the platform tells them only from the corner of a
// window (Wayland): one frame, each new reference continuing from the last
// position. (tests/scene_test.cpp replays a compositor's event orders through
// the scene.)
#include <gtest/gtest.h>

#include "platform/backend/kit/PointerFrame.h"

using namespace zemtor;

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
