// PNG files: a picture written and read back is the same picture.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "platform/graphics/Png.h"

using namespace zemtor;

namespace {
// The process id keeps test runs that share the build directory from overwriting each other's
// files; the name keeps files apart within one run. The caller removes the file.
std::string TempPath(const char* name) {
    return std::string(ZEMTOR_BINARY_DIR) + "/" + name + "." + std::to_string(getpid()) + ".png";
}
}  // namespace

TEST(Png, RoundTripKeepsEveryPixel) {
    TBitmap b(7, 3);
    // All channels stay within a byte: red reaches 216, green 200, and blue falls no lower than
    // 75. Every pixel is different, so a shifted row or column shows.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x) b.SetPixel(x, y, RGB(x * 36, y * 100, 255 - x * 30));
    // A writer that stepped from row to row by the width would go wrong from the second row on.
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
    // A failed read must leave the caller's picture alone, which its width of 3 shows below.
    TBitmap keep(3, 1);
    EXPECT_FALSE(ReadPng(TempPath("missing"), keep, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(keep.Width(), 3);
}

// ---- our own codec (the Windows build's PngOwn.cpp). Where the build has
// libpng (Linux), WritePng and ReadPng are libpng's, so the files cross
// between the two implementations; on Windows they are ours both ways.

#include <fstream>
#include <iterator>

#include "platform/graphics/PngCodec.h"

namespace {

// Binary mode keeps Windows from translating line ends inside the data. A file that can't be
// opened gives an empty vector, which then fails to decode.
std::vector<uint8_t> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void Save(const std::string& path, const std::vector<uint8_t>& bytes) {
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete when the caller reads it back.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A linear congruential generator: the caller's seed moves on with each call and wraps at 32 bits,
// so a fixed start gives the same sequence on every run. The low eight bits are dropped because
// they repeat soonest; the lowest merely alternates between 0 and 1. What is left has 24 bits,
// enough for one colour.
uint32_t Noise(uint32_t& seed) {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

struct Picture {
    const char* what;
    TBitmap bmp;
};

// The scene must stay last, as AScreenOfBlackIsSmall takes it with back().
std::vector<Picture> Pictures() {
    std::vector<Picture> all;
    TBitmap one(1, 1);
    // Three different channel values, so that swapped channels show even in a single pixel.
    one.SetPixel(0, 0, RGB(1, 2, 3));
    all.push_back({"one pixel", one});
    TBitmap gradient(7, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x) gradient.SetPixel(x, y, RGB(x * 36, y * 100, 255 - x * 30));
    all.push_back({"gradient", gradient});
    uint32_t seed = 7;
    // Gives 300 * 200 * 3 = 180000 bytes with hardly a repeat to find, well past deflate's window
    // of 32768 bytes.
    TBitmap noise(300, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) noise.SetPixel(x, y, Noise(seed) & 0xFFFFFF);
    all.push_back({"noise", noise});
    TBitmap wide(3000, 2);
    // Neighbouring pixels go to alternate rows. Red repeats every five pixels, while blue rises
    // slowly to 2999 / 12 = 249 and so still fits a byte.
    for (int x = 0; x < 3000; ++x) wide.SetPixel(x, x % 2, RGB(x % 5 * 50, 0, x / 12));
    all.push_back({"wide, a pattern of five", wide});
    // As a scene looks: black, with a few grey and coloured rows.
    TBitmap scene(1920, 1080);
    for (int y = 0; y < 1080; y += 100)
        for (int x = 0; x < 1920; ++x) {
            scene.SetPixel(x, y, RGB(192, 192, 192));
            // Runs of seven pixels: x from 0 to 6 is yellow, 7 to 20 blue, then yellow again.
            if (y + 20 < 1080) scene.SetPixel(x, y + 20, (x / 7) % 3 ? RGB(0, 0, 128) : RGB(255, 255, 0));
        }
    all.push_back({"scene", scene});
    return all;
}

// A PNG made by hand: the header, extra chunks, then rows (each with its
// filter byte) packed by our deflate.
std::vector<uint8_t> MakePng(uint32_t w, uint32_t h, uint8_t colorType, const std::vector<uint8_t>& rows,
                             const std::vector<std::pair<std::string, std::vector<uint8_t>>>& extra = {},
                             uint8_t depth = 8, uint8_t interlace = 0) {
    // The fixed eight-byte signature that starts every PNG file.
    std::vector<uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // PNG stores numbers high byte first: 300 becomes 0, 0, 1, 44.
    auto put32 = [](std::vector<uint8_t>& v, uint32_t x) {
        for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<uint8_t>(x >> s));
    };
    // Appends one chunk, so the order of the calls is the order in the file. The length counts the
    // data alone, whereas the CRC covers the type and the data.
    auto chunk = [&](const std::string& type, const std::vector<uint8_t>& data) {
        put32(out, static_cast<uint32_t>(data.size()));
        std::vector<uint8_t> typed(type.begin(), type.end());
        typed.insert(typed.end(), data.begin(), data.end());
        out.insert(out.end(), typed.begin(), typed.end());
        put32(out, png::Crc32(typed.data(), typed.size()));
    };
    std::vector<uint8_t> ihdr;
    put32(ihdr, w);
    put32(ihdr, h);
    // Bit depth, colour type, compression method, filter method and interlacing. With the two
    // sizes this makes the 13 bytes an IHDR must have.
    ihdr.insert(ihdr.end(), {depth, colorType, 0, 0, interlace});
    chunk("IHDR", ihdr);
    // PLTE and tRNS have to come before the pixel data, and in that order, so the caller lists
    // them that way.
    for (const auto& [type, data] : extra) chunk(type, data);
    // The rows are packed as given and not checked against w and h, which lets a test ask for a
    // file whose pixels don't fit its header.
    chunk("IDAT", png::Deflate(rows.data(), rows.size()));
    chunk("IEND", {});
    return out;
}

}  // namespace

TEST(PngCodec, ChecksumsOfTheStandardsExamples) {
    const std::string digits = "123456789", wiki = "Wikipedia";
    EXPECT_EQ(png::Crc32(reinterpret_cast<const uint8_t*>(digits.data()), digits.size()), 0xCBF43926u);
    EXPECT_EQ(png::Adler32(reinterpret_cast<const uint8_t*>(wiki.data()), wiki.size()), 0x11E60398u);
    // Carried on over two parts, as over one; and past the length at which
    // Adler-32's sums must be reduced.
    std::vector<uint8_t> many(100000);
    uint32_t seed = 1;
    for (uint8_t& b : many) b = static_cast<uint8_t>(Noise(seed));
    // The third argument carries the checksum of the first 300 bytes into the rest.
    EXPECT_EQ(png::Crc32(many.data() + 300, many.size() - 300, png::Crc32(many.data(), 300)),
              png::Crc32(many.data(), many.size()));
    EXPECT_EQ(png::Adler32(many.data() + 300, many.size() - 300, png::Adler32(many.data(), 300)),
              png::Adler32(many.data(), many.size()));
    // Bytes of 0xFF make the sums grow fastest. Without reduction the second sum would pass 255 *
    // 200010000, about 51 billion, far beyond 32 bits.
    std::vector<uint8_t> ff(20000, 0xFF);
    uint32_t a = 1, b = 0;
    // The plain definition, reduced after every byte. The order matters: b adds the a that was
    // just updated.
    for (uint8_t x : ff) a = (a + x) % 65521, b = (b + a) % 65521;
    EXPECT_EQ(png::Adler32(ff.data(), ff.size()), (b << 16) | a);
}

TEST(PngCodec, FilesCrossBetweenOurCodecAndWritePngReadPng) {
    for (const Picture& p : Pictures()) {
        SCOPED_TRACE(p.what);
        const std::string ours = TempPath("ours");
        // Our encoder against ReadPng first, then WritePng against our decoder, so that a mistake
        // shared by our two halves can't hide where the other side is libpng.
        Save(ours, png::Encode(p.bmp));
        TBitmap back;
        std::string error;
        ASSERT_TRUE(ReadPng(ours, back, &error)) << error;
        EXPECT_TRUE(back.SamePixels(p.bmp));
        const std::string theirs = TempPath("theirs");
        ASSERT_TRUE(WritePng(p.bmp, theirs, &error)) << error;
        const std::vector<uint8_t> file = Bytes(theirs);
        TBitmap decoded;
        ASSERT_TRUE(png::Decode(file.data(), file.size(), decoded, &error)) << error;
        EXPECT_TRUE(decoded.SamePixels(p.bmp));
        std::remove(ours.c_str());
        std::remove(theirs.c_str());
    }
}

TEST(PngCodec, AScreenOfBlackIsSmall) {
    const Picture scene = Pictures().back();
    // The cast comes first so that the product is computed as size_t: 1920 * 1080 * 3 = 6220800
    // bytes, which puts the limit below at 62208.
    const size_t raw = static_cast<size_t>(scene.bmp.Width()) * scene.bmp.Height() * 3;
    const size_t packed = png::Encode(scene.bmp).size();
    EXPECT_LT(packed, raw / 100) << "got " << packed << " bytes for " << raw << " of pixels";
}

TEST(PngCodec, InflateTakesStoredFixedAndDynamicBlocks) {
    std::string text;
    // Twelve lines of 40 letters from A to K and a phrase of 21 characters, 732 bytes in all. The
    // repeats give a compressor matches to find.
    for (int j = 0; j < 12; ++j) {
        for (int i = 0; i < 40; ++i) text += static_cast<char>((i * 7 + j * 3) % 11 + 65);
        text += " the quick brown fox ";
    }
    const std::vector<uint8_t> expected(text.begin(), text.end());
    // zlib's own output at level 9 for that text: one dynamic block.
    const std::vector<uint8_t> dynamic = {0x78, 0xda, 0xa5, 0xd2, 0xcb, 0x09, 0x80, 0x30, 0x10, 0x84, 0xe1, 0x56, 0xb6,
                                          0x95, 0xcd, 0x6b, 0x13, 0xd3, 0x85, 0xa2, 0x28, 0x82, 0x41, 0x51, 0xb4, 0x7c,
                                          0x1b, 0x18, 0x64, 0xc0, 0xdb, 0x5c, 0xbe, 0xcb, 0xcf, 0x68, 0x0e, 0xd5, 0x7c,
                                          0x97, 0x5c, 0x89, 0xfa, 0x35, 0xe5, 0x9c, 0x47, 0xd9, 0xaf, 0x65, 0x58, 0xa5,
                                          0x3f, 0xda, 0xbd, 0xc9, 0xd4, 0x1e, 0xe1, 0x68, 0x72, 0x10, 0x73, 0xb4, 0x44,
                                          0x88, 0x39, 0xaa, 0x19, 0x62, 0x8e, 0x86, 0x0a, 0x31, 0x47, 0xcd, 0x43, 0x4c,
                                          0xc6, 0x4e, 0x10, 0x93, 0xb1, 0x0b, 0xc4, 0x64, 0x6c, 0x85, 0x98, 0x8c, 0x1d,
                                          0x20, 0x26, 0x63, 0x1b, 0xc4, 0xfa, 0xe7, 0x9e, 0x2f, 0x5b, 0x73, 0xdc, 0xa7};
    // The zlib header takes two bytes, so the first block starts at byte 2. Its lowest bit says
    // whether it is the last block, and the next two give the type, where 2 is dynamic.
    ASSERT_EQ((dynamic[2] >> 1) & 3, 2) << "the fixture is no dynamic block";
    // Two stored blocks, the first not the last, then an empty fixed one.
    std::vector<uint8_t> stored{0x78, 0x01};
    const size_t half = expected.size() / 2;
    for (int part = 0; part < 2; ++part) {
        const size_t from = part ? half : 0, n = part ? expected.size() - half : half;
        stored.push_back(0);  // not last, stored
        // A stored block gives its length low byte first, then the complement of that length. Here
        // n is 366, or 0x016E, so the bytes are 6E 01 91 FE.
        stored.insert(stored.end(), {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(~n),
                                     static_cast<uint8_t>(~n >> 8)});
        stored.insert(stored.end(), expected.begin() + static_cast<long>(from),
                      expected.begin() + static_cast<long>(from + n));
    }
    stored.insert(stored.end(), {0x03, 0x00});  // last, fixed, end of block at once
    const uint32_t adler = png::Adler32(expected.data(), expected.size());
    // The stream ends with the Adler-32 of the unpacked text, high byte first, unlike the block
    // lengths.
    for (int s = 24; s >= 0; s -= 8) stored.push_back(static_cast<uint8_t>(adler >> s));
    const std::vector<uint8_t> fixed = png::Deflate(expected.data(), expected.size());
    for (const auto& [what, stream] : {std::pair{"dynamic", dynamic}, {"stored", stored}, {"fixed", fixed}}) {
        std::vector<uint8_t> out;
        std::string error;
        EXPECT_TRUE(png::Inflate(stream.data(), stream.size(), out, &error)) << what << ": " << error;
        EXPECT_EQ(out, expected) << what;
    }
    // The limit is 732 / 3 = 244 bytes, which coding each letter by itself would not reach.
    EXPECT_LT(fixed.size(), expected.size() / 3) << "our deflate found no matches";
}

TEST(PngCodec, ColourTypesPalettesAndAlpha) {
    struct Case {
        const char* what;
        uint32_t w;
        uint8_t colorType;
        // Each row starts with its filter byte: 0 for none, 1 for Sub, which adds the pixel to the
        // left, as in 10 + 5 = 15.
        std::vector<uint8_t> rows;
        std::vector<std::pair<std::string, std::vector<uint8_t>>> extra;
        // Transparency is blended onto black: grey 200 with alpha 51 gives 200 * 51 / 255 = 40. A
        // palette entry past the end of tRNS stays opaque.
        std::vector<TColor> expected;
    };
    // clang-format off
    const Case cases[] = {
        {"grey", 2, 0, {0, 0, 200}, {}, {RGB(0, 0, 0), RGB(200, 200, 200)}},
        {"grey with a transparent level", 2, 0, {0, 9, 200}, {{"tRNS", {0, 9}}}, {RGB(0, 0, 0), RGB(200, 200, 200)}},
        {"grey and alpha", 2, 4, {0, 200, 255, 200, 51}, {}, {RGB(200, 200, 200), RGB(40, 40, 40)}},
        {"RGB, Sub filter", 2, 2, {1, 10, 20, 30, 5, 5, 5}, {}, {RGB(10, 20, 30), RGB(15, 25, 35)}},
        {"RGBA on black", 2, 6, {0, 255, 128, 0, 255, 255, 128, 0, 0}, {}, {RGB(255, 128, 0), RGB(0, 0, 0)}},
        {"palette", 3, 3, {0, 2, 0, 1}, {{"PLTE", {255, 0, 0, 0, 255, 0, 0, 0, 255}}},
         {RGB(0, 0, 255), RGB(255, 0, 0), RGB(0, 255, 0)}},
        {"palette with alpha", 2, 3, {0, 0, 1}, {{"PLTE", {200, 100, 50, 10, 20, 30}}, {"tRNS", {0}}},
         {RGB(0, 0, 0), RGB(10, 20, 30)}},
        {"ancillary chunk skipped", 1, 2, {0, 1, 2, 3}, {{"tEXt", {'a', 0, 'b'}}}, {RGB(1, 2, 3)}},
    };
    // clang-format on
    for (const Case& c : cases) {
        const std::vector<uint8_t> file = MakePng(c.w, 1, c.colorType, c.rows, c.extra);
        TBitmap b;
        std::string error;
        ASSERT_TRUE(png::Decode(file.data(), file.size(), b, &error)) << c.what << ": " << error;
        ASSERT_EQ(b.Width(), static_cast<int>(c.w)) << c.what;
        for (uint32_t x = 0; x < c.w; ++x)
            EXPECT_EQ(b.Pixel(static_cast<int>(x), 0), c.expected[x]) << c.what << ", pixel " << x;
    }
    // Average and Paeth, on two rows.
    const std::vector<uint8_t> rows{0, 100, 100, 100, 40, 40, 40,  // row 0: none
                                    3, 10,  10,  10,  20, 20, 20,  // avg: 50+10, (60+40)/2+20
                                    4, 1,   1,   1,   2,  2,  2};  // paeth
    const std::vector<uint8_t> file = MakePng(2, 3, 2, rows);
    TBitmap b;
    ASSERT_TRUE(png::Decode(file.data(), file.size(), b));
    EXPECT_EQ(b.Pixel(0, 1), RGB(60, 60, 60));
    EXPECT_EQ(b.Pixel(1, 1), RGB(70, 70, 70));
    // Paeth of (a=0, b=60, c=0) is b; of (a=61, b=70, c=60) p=71: b.
    EXPECT_EQ(b.Pixel(0, 2), RGB(61, 61, 61));
    // From p = 71 the distances to a, b and c are 10, 1 and 11, so b is taken and 70 + 2 = 72.
    EXPECT_EQ(b.Pixel(1, 2), RGB(72, 72, 72));
}

TEST(PngCodec, DamageIsReportedNeverRead) {
    TBitmap small(3, 2);
    for (int x = 0; x < 3; ++x) small.SetPixel(x, x % 2, RGB(x * 80, 7, 200));
    const std::vector<uint8_t> good = png::Encode(small);
    // Every byte changed, every length cut short: a reason, and the picture
    // given is kept as it was.
    for (size_t i = 0; i < good.size(); ++i) {
        std::vector<uint8_t> bad = good;
        // Flips one bit, so the byte surely differs. In a chunk's type or data a single flipped
        // bit always changes the CRC-32.
        bad[i] ^= 0x10;
        TBitmap keep(5, 5);
        std::string error;
        EXPECT_FALSE(png::Decode(bad.data(), bad.size(), keep, &error)) << "byte " << i << " changed";
        EXPECT_FALSE(error.empty()) << "byte " << i;
        EXPECT_EQ(keep.Width(), 5);
    }
    // Starts with an empty buffer and goes up to a file that lacks just the last byte of IEND's
    // CRC.
    for (size_t n = 0; n < good.size(); ++n) {
        TBitmap keep(5, 5);
        EXPECT_FALSE(png::Decode(good.data(), n, keep)) << "cut to " << n << " bytes";
    }
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        // A part of the expected message, so that a file rejected for some other reason fails the
        // test.
        const char* reason;
    };
    // A picture of one RGB pixel needs four bytes of rows, filter byte included; this is 1048576
    // bytes of zeros that pack into a small file.
    std::vector<uint8_t> lots(1 << 20, 0);
    // MakePng writes correct CRCs, so each file gets past the checksums to the fault it is meant
    // to show. Two pixels of RGB need seven bytes and "rows too short" has four; a palette of two
    // colours has no index 2. ABCD is critical because its first letter is a capital, unlike the
    // tEXt skipped in the test above.
    const Case cases[] = {
        {"16 bits", MakePng(1, 1, 2, {0, 0, 0, 0, 0, 0, 0}, {}, 16), "16 bits"},
        {"interlaced", MakePng(1, 1, 2, {0, 1, 2, 3}, {}, 8, 1), "interlaced"},
        {"colour type 5", MakePng(1, 1, 5, {0, 1}), "colour type 5"},
        {"palette without PLTE", MakePng(1, 1, 3, {0, 0}), "PLTE"},
        {"colour beyond the palette", MakePng(1, 1, 3, {0, 2}, {{"PLTE", {1, 2, 3, 4, 5, 6}}}), "palette"},
        {"filter 5", MakePng(1, 1, 2, {5, 1, 2, 3}), "filter"},
        {"rows too short", MakePng(2, 1, 2, {0, 1, 2, 3}), "wrong size"},
        {"far more pixels than the picture", MakePng(1, 1, 2, lots), "more than its picture"},
        {"unknown critical chunk", MakePng(1, 1, 2, {0, 1, 2, 3}, {{"ABCD", {}}}), "ABCD"},
        {"no picture", MakePng(0, 1, 2, {0}), "size"},
    };
    for (const Case& c : cases) {
        TBitmap keep(5, 5);
        std::string error;
        EXPECT_FALSE(png::Decode(c.file.data(), c.file.size(), keep, &error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": got \"" << error << "\"";
        EXPECT_EQ(keep.Width(), 5) << c.what;
    }
}
