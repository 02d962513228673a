#pragma once
// What the text engines share, so that each reads a font's size and a
// text's characters (bad bytes included) the same way, and lays its ink on
// a picture alike.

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

// Decodes one UTF-8 sequence at s[i] and moves i past it; malformed input
// reads as U+FFFD, one byte at a time, so nothing is skipped silently.
inline char32_t NextCodePoint(std::string_view s, size_t& i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c0 = b(i);
    if (c0 < 0x80) return ++i, c0;
    int len = 0;
    char32_t cp = 0, min = 0;
    if ((c0 & 0xE0) == 0xC0) len = 2, cp = c0 & 0x1F, min = 0x80;
    else if ((c0 & 0xF0) == 0xE0) len = 3, cp = c0 & 0x0F, min = 0x800;
    else if ((c0 & 0xF8) == 0xF0) len = 4, cp = c0 & 0x07, min = 0x10000;
    if (len == 0 || i + len > s.size()) return ++i, 0xFFFD;
    for (int k = 1; k < len; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return ++i, 0xFFFD;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return ++i, 0xFFFD;
    i += len;
    return cp;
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
