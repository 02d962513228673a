// The one UTF-8 decoder under both of its policies: what every kind of
// malformed input reads as, and that every code point AppendUtf8 writes
// decodes back whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Unicode.h"

using namespace zemtor;

namespace {

// Decode walks a string by calling NextCodePoint until the index reaches the end, and the two
// tests judge the decoder by the code points that come out. The table test runs each byte string
// under Replace and Latin1 against two expected lists. The round-trip test skips Decode and calls
// NextCodePoint once per code point, so that it can also check how far the index moved.
std::vector<uint32_t> Decode(const std::string& s, TUtf8Policy policy) {
    std::vector<uint32_t> out;
    // The loop has no step of its own: it ends only because NextCodePoint moves i forward,
    // malformed input included.
    for (size_t i = 0; i < s.size();) out.push_back(NextCodePoint(s, i, policy));
    return out;
}

constexpr uint32_t R = 0xFFFD;

}  // namespace

TEST(Utf8, EachKindOfInputUnderBothPolicies) {
    struct Case {
        const char* what;
        std::string bytes;
        // A rejected byte yields one entry in either list, so E2 82 gives two replacements or the
        // two byte values, never one for the pair.
        std::vector<uint32_t> replace, latin1;
    };
    // clang-format off
    const Case cases[] = {
        {"ASCII", "A~", {'A', '~'}, {'A', '~'}},
        {"two bytes", "\xC3\xB1", {0xF1}, {0xF1}},
        {"three bytes", "\xE2\x82\xAC", {0x20AC}, {0x20AC}},
        {"four bytes", "\xF0\x9F\x9A\x82", {0x1F682}, {0x1F682}},
        {"the last code point", "\xF4\x8F\xBF\xBF", {0x10FFFF}, {0x10FFFF}},
        {"a lone Latin-1 byte", "a\xF1z", {'a', R, 'z'}, {'a', 0xF1, 'z'}},
        {"a lone continuation byte", "\x80", {R}, {0x80}},
        {"a sequence cut short at the end", "\xE2\x82", {R, R}, {0xE2, 0x82}},
        {"a sequence broken by ASCII", "\xC3" "A", {R, 'A'}, {0xC3, 'A'}},
        {"two-byte overlong slash", "\xC0\xAF", {R, R}, {0xC0, 0xAF}},
        {"two-byte overlong A", "\xC1\x81", {R, R}, {0xC1, 0x81}},
        {"three-byte overlong", "\xE0\x80\xAF", {R, R, R}, {0xE0, 0x80, 0xAF}},
        {"four-byte overlong", "\xF0\x80\x80\xAF", {R, R, R, R}, {0xF0, 0x80, 0x80, 0xAF}},
        {"past U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}, {0xF4, 0x90, 0x80, 0x80}},
        {"a lead byte no sequence has", "\xF8\x88\x80\x80\x80", {R, R, R, R, R}, {0xF8, 0x88, 0x80, 0x80, 0x80}},
        {"a high surrogate", "\xED\xA0\x80", {R, R, R}, {0xD800}},
        {"a low surrogate", "\xED\xBF\xBF", {R, R, R}, {0xDFFF}},
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(Decode(c.bytes, TUtf8Policy::Replace), c.replace) << c.what << ", replaced";
        EXPECT_EQ(Decode(c.bytes, TUtf8Policy::Latin1), c.latin1) << c.what << ", as Latin-1";
    }
}

TEST(Utf8, EveryCodePointWrittenReadsBackWhole) {
    for (uint32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        std::string s;
        AppendUtf8(s, cp);
        // AppendUtf8 writes surrogates too. For D800 the three bytes ED A0 80 read back whole
        // under Latin1, while Replace gives U+FFFD and moves one byte on.
        const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
        for (const TUtf8Policy policy : {TUtf8Policy::Replace, TUtf8Policy::Latin1}) {
            size_t i = 0;
            const uint32_t got = NextCodePoint(s, i, policy);
            if (surrogate && policy == TUtf8Policy::Replace) {
                ASSERT_EQ(got, R) << std::hex << cp;
                ASSERT_EQ(i, 1u) << std::hex << cp;
            } else {
                ASSERT_EQ(got, cp) << std::hex << cp;
                ASSERT_EQ(i, s.size()) << std::hex << cp;
            }
        }
    }
}
