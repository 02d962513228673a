#pragma once
// Device-independent bitmap (BMP) files as the program's built-in pictures
// store them: uncompressed, 4 or 8 bits per pixel through a palette, rows
// bottom-up (positive height) or top-down (negative height), each row padded
// to 4 bytes. Pixels are expanded to 32-bit colours on loading.

#include <cstddef>
#include <cstdint>

#include "platform/graphics/Graphics.h"

namespace zemtor {

// Decodes a whole BMP file held in memory. Raises Exception with a message
// naming the fault for anything malformed, truncated or of another kind
// (compressed, other depths); never reads outside [data, data + size).
// bitsPerPixel, when given, receives the file's depth (4 or 8).
TBitmap LoadBmp(const uint8_t* data, size_t size, int* bitsPerPixel = nullptr);

}  // namespace zemtor
