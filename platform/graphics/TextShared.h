#pragma once
// What the text engines share, so that each reads a font's size the same
// way and lays its ink on a picture alike. (Both read a text's characters
// with NextCodePoint's Replace policy, bad bytes as U+FFFD.)

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/graphics/Graphics.h"

namespace zemtor::text {

// The em size in pixels of a form's font. The forms store the character
// height negative; 0 is the default size.
inline int EmPixels(const TFont& f) {
    const int h = std::abs(f.Height);
    return h == 0 ? 11 : std::min(h, 4096);
}

// src over dst by coverage a (0..255), channel by channel, rounded.
inline uint32_t Blend(uint32_t dst, uint32_t src, unsigned a) {
    const unsigned na = 255 - a;
    const auto ch = [&](int shift) {
        const unsigned d = (dst >> shift) & 255, s = (src >> shift) & 255;
        return ((s * a + d * na + 127) / 255) << shift;
    };
    return ch(16) | ch(8) | ch(0);
}

}  // namespace zemtor::text
