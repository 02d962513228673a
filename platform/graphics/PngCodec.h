#pragma once
// PNG in memory, without a library: what the Windows build writes its
// snapshots and screenshots with and reads them back by (Linux has libpng).
// Writing gives 8-bit RGB, each row filtered the way that looks smallest,
// squeezed by our own deflate (matches over the last 32 KiB, fixed Huffman
// codes). Reading takes any non-interlaced PNG of 8 bits per sample: grey,
// grey with alpha, RGB, RGBA or a palette, all three kinds of deflate
// block; alpha is composed on black.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics/Graphics.h"

namespace zemtor::png {

// The PNG file of bmp, which must not be empty.
std::vector<uint8_t> Encode(const TBitmap& bmp);

// The picture in data. False with a reason in *error (when given) for
// anything that is no PNG, is damaged or cut short, or is of a kind not
// read (interlaced, other depths); bmp is then untouched.
bool Decode(const uint8_t* data, size_t size, TBitmap& bmp, std::string* error = nullptr);

// The checksums of the format: a chunk's CRC-32 and zlib's Adler-32, each
// carried on from a previous value over more bytes.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0);
uint32_t Adler32(const uint8_t* data, size_t size, uint32_t adler = 1);

// A zlib stream of data (deflate, as Encode packs the pixels), and back;
// Inflate is false with a reason for a damaged stream.
std::vector<uint8_t> Deflate(const uint8_t* data, size_t size);
bool Inflate(const uint8_t* data, size_t size, std::vector<uint8_t>& out, std::string* error = nullptr);

}  // namespace zemtor::png
