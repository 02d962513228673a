#pragma once
// The program's texts are UTF-8 everywhere; these turn code points and, on
// Windows, the system's UTF-16 into it and back, for every layer alike.

#include <cstdint>
#include <string>
#include <string_view>

namespace zemtor {

// What a decoder makes of bytes that are no UTF-8: a byte that starts no
// whole sequence in its shortest form up to U+10FFFF.
enum class TUtf8Policy {
    // Text to show: each such byte reads as U+FFFD, and so does a
    // surrogate, so that nothing is skipped silently.
    Replace,
    // Text to pass on: each such byte reads as the Latin-1 character of its
    // value, and a surrogate in three bytes (as AppendUtf8 writes a lone
    // UTF-16 unit) as itself, so that whatever bytes the program holds, and
    // any UTF-16 text, come through.
    Latin1,
};

// Decodes the sequence at s[i] (i < s.size()) and moves i past it; a byte
// that starts none is one code point of its own, as the policy says.
inline char32_t NextCodePoint(std::string_view s, size_t& i, TUtf8Policy policy) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    if (c < 0x80) return ++i, c;
    size_t len = 0;
    char32_t cp = 0;
    if (c >= 0xC2 && c <= 0xDF) len = 2, cp = c & 0x1Fu;
    else if (c >= 0xE0 && c <= 0xEF) len = 3, cp = c & 0x0Fu;
    else if (c >= 0xF0 && c <= 0xF4) len = 4, cp = c & 0x07u;
    bool ok = len != 0 && s.size() - i >= len;
    for (size_t k = 1; ok && k < len; ++k) {
        ok = (b(i + k) & 0xC0) == 0x80;
        cp = (cp << 6) | (b(i + k) & 0x3Fu);
    }
    // The shortest form only, and nothing past U+10FFFF: a longer one could
    // pass for a character it does not spell.
    ok = ok && !(len == 3 && cp < 0x800) && !(len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) &&
         (policy == TUtf8Policy::Latin1 || cp < 0xD800 || cp > 0xDFFF);
    if (!ok) return ++i, policy == TUtf8Policy::Replace ? char32_t{0xFFFD} : char32_t{c};
    i += len;
    return cp;
}

// Appends one code point as UTF-8. Lone surrogates are written too (three
// bytes), so that any UTF-16 text comes back unit for unit.
void AppendUtf8(std::string& out, uint32_t cp);

#ifdef _WIN32
// UTF-8 for the wide calls; invalid bytes become U+FFFD, as the system
// converts them (captions, message texts).
std::wstring WideFromUtf8(std::string_view utf8);
// The same, but false for text that is no UTF-8 (a path that names no file
// we could find again).
bool WideFromUtf8Exactly(std::string_view utf8, std::wstring& out);
// UTF-16 as Windows gives it to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf8FromWide(std::wstring_view wide);
#endif

}  // namespace zemtor
