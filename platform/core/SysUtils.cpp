/*
 * Parses integers and compares or upper-cases text by plain byte arithmetic, so the locale plays
 * no part and the bytes of non-ASCII UTF-8 characters are left as they are.
 */
#include "platform/core/SysUtils.h"

namespace zemtor {

bool TryStrToInt(std::string_view s, int32_t& out, bool signedHex) {
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = false, hadSign = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        hadSign = true;
        ++i;
    }
    if (i < s.size() && s[i] == '$') {
        if (hadSign && !signedHex) return false;
        ++i;
        if (i == s.size()) return false;
        uint64_t v = 0;
        for (; i < s.size(); ++i) {
            const char c = s[i];
            int d;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
            else return false;
            // The limit is tested after each digit, so v never exceeds 0xFFFFFFFF before the next
            // step and the 64-bit product cannot overflow, however long the text.
            v = v * 16 + static_cast<uint64_t>(d);
            if (v > 0xFFFFFFFFull) return false;
        }
        uint32_t bits = static_cast<uint32_t>(v);
        // Negation wraps within 32 bits: -$1 becomes 0xFFFFFFFF, read as -1.
        if (negative) bits = 0u - bits;
        out = static_cast<int32_t>(bits);
        return true;
    }
    // Empty text, blanks alone and a lone sign end here.
    if (i == s.size()) return false;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        // One more than the largest positive value passes, because the sign is applied later:
        // -2147483648 is valid, while 2147483648 is refused below.
        if (v > 2147483648LL) return false;
    }
    if (negative) v = -v;
    if (v > 2147483647LL || v < -2147483648LL) return false;
    out = static_cast<int32_t>(v);
    return true;
}

std::string AsciiUpper(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

bool SameTextAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

}  // namespace zemtor
