// BMP loading: palette expansion, row order and padding, and rejection of
// malformed files without reading out of bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/graphics/Bmp.h"
#include "platform/core/Core.h"

using namespace zemtor;

namespace {

// A BMP file written field by field, so each case can break one field.
struct BmpFields {
    // The defaults describe a valid file, so a test that changes one field has one fault to blame.
    int bpp = 4;
    int width = 3;
    int height = 2;  // negative: top-down
    std::vector<TColor> palette{0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    // Palette indices, not colours. Build sizes the pixel data from this list rather than from
    // height, which lets a case claim more rows than it stores.
    std::vector<std::vector<int>> rows{{1, 2, 3}, {3, 0, 1}};  // top row first
    uint32_t infoSize = 40;
    uint16_t planes = 1;
    uint32_t compression = 0;
    // 64 bits wide so that -1 can mean "derive it" while each unsigned 32-bit header value can
    // still be set.
    int64_t colorsUsed = -1;   // -1: the palette's size
    int64_t pixelOffset = -1;  // -1: right after the palette
};

// Stores the low byte first, as BMP requires. There is no bounds check, so the buffer must already
// cover at + 1.
void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = v & 255;
    b[at + 1] = (v >> 8) & 255;
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 255;
}

// Writes the header fields as given, even when they contradict the data, while the layout follows
// infoSize, the palette and the rows. The buffer must hold at least 50 bytes, because the colour
// count fills bytes 46 to 49; the 12-byte header case with default fields gives exactly 50.
std::vector<uint8_t> Build(const BmpFields& s) {
    const size_t paletteAt = 14 + s.infoSize;
    const size_t pixelsAt = paletteAt + 4 * s.palette.size();
    // Rows are padded to a multiple of 4 bytes: 3 pixels at 4 bits are 12 bits, and (12 + 31) / 32
    // * 4 gives 4 bytes.
    const size_t stride = ((static_cast<size_t>(s.width) * s.bpp + 31) / 32) * 4;
    std::vector<uint8_t> b(pixelsAt + stride * s.rows.size(), 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, static_cast<uint32_t>(b.size()));
    // An explicit pixelOffset changes only this field; the pixels themselves stay right after the
    // palette.
    Put32(b, 10, static_cast<uint32_t>(s.pixelOffset >= 0 ? s.pixelOffset : static_cast<int64_t>(pixelsAt)));
    Put32(b, 14, s.infoSize);
    Put32(b, 18, static_cast<uint32_t>(s.width));
    Put32(b, 22, static_cast<uint32_t>(s.height));
    Put16(b, 26, s.planes);
    Put16(b, 28, static_cast<uint32_t>(s.bpp));
    Put32(b, 30, s.compression);
    Put32(b, 46, static_cast<uint32_t>(s.colorsUsed >= 0 ? s.colorsUsed : static_cast<int64_t>(s.palette.size())));
    for (size_t i = 0; i < s.palette.size(); ++i) {
        // Entries are stored blue, green, red and a zero byte, so 0xFF0000 becomes 00 00 FF 00.
        b[paletteAt + 4 * i] = s.palette[i] & 255;
        b[paletteAt + 4 * i + 1] = (s.palette[i] >> 8) & 255;
        b[paletteAt + 4 * i + 2] = (s.palette[i] >> 16) & 255;
    }
    const bool topDown = s.height < 0;
    for (size_t r = 0; r < s.rows.size(); ++r) {
        // Bottom-up files store the last picture row first, so file row 0 comes from rows.back().
        const auto& row = s.rows[topDown ? r : s.rows.size() - 1 - r];
        uint8_t* p = &b[pixelsAt + stride * r];
        for (size_t x = 0; x < row.size(); ++x) {
            // At 4 bits the left pixel takes the high half of the byte: {1, 2, 3} becomes 0x12
            // 0x30. The OR relies on the buffer starting zeroed.
            if (s.bpp == 8) p[x] = static_cast<uint8_t>(row[x]);
            else p[x / 2] |= static_cast<uint8_t>((x % 2) ? row[x] : row[x] << 4);
        }
    }
    return b;
}

// Returns an empty string when the load succeeds, so a wrongly accepted file fails the message
// search in the callers. Exceptions of other types pass through and fail the test.
std::string LoadError(const std::vector<uint8_t>& file) {
    try {
        LoadBmp(file.data(), file.size());
    } catch (const Exception& e) {
        return e.Message();
    }
    return "";
}

}  // namespace

TEST(Bmp, ExpandsThroughPaletteInBothRowOrders) {
    for (int bpp : {4, 8}) {
        for (bool topDown : {false, true}) {
            BmpFields s;
            s.bpp = bpp;
            // Five pixels take 3 of 4 bytes at 4 bits, and 5 of 8 bytes at 8 bits.
            s.width = 5;  // odd: a half-used byte at 4 bits, padding at both depths
            s.height = topDown ? -3 : 3;
            s.rows = {{1, 2, 3, 0, 1}, {0, 0, 3, 3, 2}, {2, 1, 0, 3, 3}};
            const auto file = Build(s);
            int depth = 0;
            const TBitmap b = LoadBmp(file.data(), file.size(), &depth);
            SCOPED_TRACE("bpp " + std::to_string(bpp) + (topDown ? " top-down" : " bottom-up"));
            EXPECT_EQ(depth, bpp);
            ASSERT_EQ(b.Width(), 5);
            ASSERT_EQ(b.Height(), 3);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 5; ++x)
                    EXPECT_EQ(b.Pixel(x, y), s.palette[s.rows[y][x]]) << "pixel " << x << "," << y;
        }
    }
}

TEST(Bmp, LaterHeaderVersionsAndMissingLastPaddingAreAccepted) {
    BmpFields s;
    s.infoSize = 124;  // BITMAPV5HEADER: the palette follows the longer header
    auto file = Build(s);
    EXPECT_EQ(LoadBmp(file.data(), file.size()).Pixel(2, 0), 0x0000FFu);
    // The last stored row is the top one here, since the file is bottom-up.
    file.resize(file.size() - 2);  // 3 pixels at 4 bits use 2 of the last row's 4 bytes
    EXPECT_EQ(LoadBmp(file.data(), file.size()).Pixel(0, 1), 0x0000FFu);
}

TEST(Bmp, MalformedFilesAreRejectedWithAReason) {
    struct Case {
        const char* what;
        BmpFields fields;
        const char* expect;
    };
    // Returns a default BmpFields with the given change applied, so each table row names only what
    // it breaks.
    auto with = [](auto change) {
        BmpFields s;
        change(s);
        return s;
    };
    // clang-format off
    const Case cases[] = {
        {"24 bits", with([](BmpFields& s) { s.bpp = 24; }), "24 bits per pixel"},
        {"RLE", with([](BmpFields& s) { s.compression = 2; }), "compressed"},
        {"planes", with([](BmpFields& s) { s.planes = 0; }), "plane count"},
        {"core header", with([](BmpFields& s) { s.infoSize = 12; }), "unsupported header"},
        {"zero width", with([](BmpFields& s) { s.width = 0; s.rows = {{}, {}}; }), "size 0 by"},
        {"zero height", with([](BmpFields& s) { s.height = 0; s.rows = {}; }), "size 3 by 0"},
        {"lowest height", with([](BmpFields& s) { s.height = INT32_MIN; }), "size 3 by -2147483648"},
        {"huge width", with([](BmpFields& s) { s.width = 1 << 20; s.rows = {}; }), "size 1048576"},
        {"too many colours", with([](BmpFields& s) { s.colorsUsed = 17; }), "17 palette entries"},
        {"palette past end", with([](BmpFields& s) { s.colorsUsed = 16; s.rows = {}; }), "palette runs past"},
        {"pixels in header", with([](BmpFields& s) { s.pixelOffset = 20; }), "overlaps"},
        {"pixels past end", with([](BmpFields& s) { s.height = 3; }), "truncated"},
        {"offset past end", with([](BmpFields& s) { s.pixelOffset = 0xFFFFFFF0; }), "truncated"},
        {"index past palette", with([](BmpFields& s) { s.rows = {{1, 2, 3}, {3, 9, 1}}; }),
         "pixel 1,1 uses colour 9 of a 4-colour palette"},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Matching part of the message proves the file was refused for the intended reason, not by
        // some earlier check.
        const std::string error = LoadError(Build(c.fields));
        EXPECT_NE(error.find(c.expect), std::string::npos) << c.what << ": got \"" << error << "\"";
    }
    auto file = Build(BmpFields{});
    file[0] = 'P';
    EXPECT_NE(LoadError(file).find("signature"), std::string::npos);
    EXPECT_THROW(LoadBmp(nullptr, 0), Exception);
}

TEST(Bmp, EveryTruncationIsRejected) {
    BmpFields s;
    s.bpp = 8;
    s.width = 2;
    s.rows = {{1, 2}, {3, 0}};
    const auto file = Build(s);
    // The file is 54 header bytes, 16 of palette and two 4-byte rows, 78 in all. Each row has 2
    // padding bytes, so 76 is the shortest valid length and the loop tries 0 to 75.
    const size_t shortestValid = file.size() - 2;  // the last row's padding may go
    for (size_t n = 0; n < shortestValid; ++n) {
        // A copy of exactly n bytes, so the sanitizer sees any read past it.
        std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<ptrdiff_t>(n));
        EXPECT_THROW(LoadBmp(cut.data(), cut.size()), Exception) << n << " bytes";
    }
}
