/*
 * Turns a palette bitmap held in memory into 32-bit pixels. LoadBmp first proves from the headers
 * that the palette and every pixel row lie inside the data, so the copying loop needs no further
 * bounds checks on the file and tests only palette indices. Each fault leaves through Bad, which
 * throws, so a caller gets a complete picture or none.
 */
#include "platform/graphics/Bmp.h"

#include <string>

#include "platform/core/Core.h"

namespace zemtor {

namespace {

constexpr size_t kFileHeader = 14;
constexpr uint32_t kInfoHeader = 40;   // BITMAPINFOHEADER; later versions extend it
// Also keeps the size sums small: stride times height stays near 2^32 at most, far inside 64 bits.
constexpr int64_t kMaxSide = 1 << 16;  // far beyond any picture the program has

[[noreturn]] void Bad(const std::string& why) { throw Exception("Invalid bitmap: " + why); }

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
    // Each byte is widened before its shift; as a plain int, a high byte shifted by 24 would reach
    // the sign bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

TBitmap LoadBmp(const uint8_t* data, size_t size, int* bitsPerPixel) {
    // The extra 4 bytes are the info header's own size field, read before the rest of that header
    // is known to be there.
    if (!data || size < kFileHeader + 4) Bad("file too short for its headers");
    if (data[0] != 'B' || data[1] != 'M') Bad("missing BM signature");
    const uint32_t pixelOffset = U32(data + 10);
    const uint8_t* info = data + kFileHeader;
    const uint32_t infoSize = U32(info);
    if (infoSize < kInfoHeader) Bad("unsupported header of " + std::to_string(infoSize) + " bytes");
    // The subtraction cannot wrap, since size is at least 18 by now. Past this check all 40 bytes
    // read below are present.
    if (infoSize > size - kFileHeader) Bad("file too short for its headers");
    const int32_t width = static_cast<int32_t>(U32(info + 4));
    const int32_t rawHeight = static_cast<int32_t>(U32(info + 8));
    const uint16_t planes = U16(info + 12);
    const uint16_t bpp = U16(info + 14);
    const uint32_t compression = U32(info + 16);
    const uint32_t colorsUsed = U32(info + 32);

    if (planes != 1) Bad("plane count " + std::to_string(planes) + " is not 1");
    if (bpp != 4 && bpp != 8) Bad(std::to_string(bpp) + " bits per pixel (only 4 and 8 are supported)");
    if (compression != 0) Bad("compressed pixels (compression " + std::to_string(compression) + ")");
    // 64-bit arithmetic throughout: a hostile height of INT32_MIN must not wrap.
    const int64_t height = rawHeight < 0 ? -static_cast<int64_t>(rawHeight) : rawHeight;
    const bool topDown = rawHeight < 0;
    if (width <= 0 || height == 0 || width > kMaxSide || height > kMaxSide)
        Bad("size " + std::to_string(width) + " by " + std::to_string(rawHeight));

    const uint32_t maxColors = 1u << bpp;
    // Zero stands for a full palette: 16 entries at 4 bits, 256 at 8. The limit below also keeps
    // the count within the palette array.
    const uint32_t colors = colorsUsed == 0 ? maxColors : colorsUsed;
    if (colors > maxColors) Bad(std::to_string(colors) + " palette entries for " + std::to_string(bpp) + " bits");
    // The palette starts after the header's declared size, so the extra fields of a longer header
    // are skipped.
    const uint64_t paletteStart = kFileHeader + static_cast<uint64_t>(infoSize);
    const uint64_t paletteEnd = paletteStart + 4ull * colors;
    if (paletteEnd > size) Bad("palette runs past the end of the file");
    if (pixelOffset < paletteEnd) Bad("pixel data overlaps the headers or palette");

    // Rounds up to whole bytes, then to a multiple of 4: 5 pixels at 4 bits take 3 bytes, stored
    // in a stride of 4.
    const uint64_t rowBytes = (static_cast<uint64_t>(width) * bpp + 7) / 8;
    const uint64_t stride = (rowBytes + 3) & ~3ull;
    // The last row's padding may be missing; its pixels may not.
    if (static_cast<uint64_t>(pixelOffset) + stride * static_cast<uint64_t>(height - 1) + rowBytes > size)
        Bad("pixel data truncated");

    // Entries from colors upward stay unset; the index check in the pixel loop keeps them from
    // being read.
    TColor palette[256];
    for (uint32_t i = 0; i < colors; ++i) {
        const uint8_t* q = data + paletteStart + 4ull * i;  // blue, green, red, reserved
        palette[i] = RGB(q[2], q[1], q[0]);
    }

    TBitmap bmp(width, static_cast<int>(height));
    for (int64_t fileRow = 0; fileRow < height; ++fileRow) {
        const uint8_t* src = data + pixelOffset + stride * static_cast<uint64_t>(fileRow);
        const int y = static_cast<int>(topDown ? fileRow : height - 1 - fileRow);
        uint32_t* dst = bmp.ScanLine(y);
        for (int32_t x = 0; x < width; ++x) {
            // At 4 bits the left pixel of a pair is the high half of the byte: 0x2F gives 2 for x
            // = 0 and 15 for x = 1.
            const uint32_t index = bpp == 8 ? src[x] : ((x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4));
            if (index >= colors)
                Bad("pixel " + std::to_string(x) + "," + std::to_string(y) + " uses colour " + std::to_string(index) +
                    " of a " + std::to_string(colors) + "-colour palette");
            dst[x] = palette[index];
        }
    }
    if (bitsPerPixel) *bitsPerPixel = bpp;
    return bmp;
}

}  // namespace zemtor
