// PNG files: a picture written and read back is the same picture.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "platform/graphics/Png.h"

using namespace zemtor;

namespace {
std::string TempPath(const char* name) {
    return std::string(ZEMTOR_BINARY_DIR) + "/" + name + "." + std::to_string(getpid()) + ".png";
}
}  // namespace

TEST(Png, RoundTripKeepsEveryPixel) {
    TBitmap b(7, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x) b.SetPixel(x, y, RGB(x * 36, y * 100, 255 - x * 30));
    b.SetWidth(5);  // a picture whose rows are longer than its width
    const std::string path = TempPath("roundtrip");
    std::string error;
    ASSERT_TRUE(WritePng(b, path, &error)) << error;
    TBitmap back;
    ASSERT_TRUE(ReadPng(path, back, &error)) << error;
    EXPECT_TRUE(back.SamePixels(b));
    std::remove(path.c_str());
}

TEST(Png, FailuresSayWhy) {
    std::string error;
    EXPECT_FALSE(WritePng(TBitmap(), TempPath("empty"), &error));
    EXPECT_NE(error.find("empty"), std::string::npos) << error;
    EXPECT_FALSE(WritePng(TBitmap(2, 2), "/nonexistent-dir/x.png", &error));
    EXPECT_NE(error.find("/nonexistent-dir/x.png"), std::string::npos) << error;
    TBitmap keep(3, 1);
    EXPECT_FALSE(ReadPng(TempPath("missing"), keep, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(keep.Width(), 3);
}
