// Fuzzes the two readings of a text as an integer (a vehicle name's, and the
// settings file's with "-$" allowed) against a second, independent reading
// written from the rules, and LoadVehicleBitmap against the picture table:
// a name that reads as an integer finds the picture of that id or nothing,
// any other name the picture of that text key (any letter case) or nothing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "platform/core/SysUtils.h"
#include "settings/BuiltInBitmaps.h"

using namespace zemtor;
using zemtor::fuzz::Check;

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The rules, read by counting digits rather than by accumulating.
std::optional<int32_t> Reference(std::string_view s, bool signedHex) {
    size_t i = s.find_first_not_of(' ');
    if (i == std::string_view::npos) return std::nullopt;
    bool negative = false, sign = false;
    if (s[i] == '+' || s[i] == '-') negative = s[i++] == '-', sign = true;
    const bool hex = i < s.size() && s[i] == '$';
    if (hex && sign && !signedHex) return std::nullopt;
    if (hex) ++i;
    std::string_view digits = s.substr(i);
    if (digits.empty()) return std::nullopt;
    for (const char c : digits)
        if (hex ? HexDigit(c) < 0 : (c < '0' || c > '9')) return std::nullopt;
    while (digits.size() > 1 && digits[0] == '0') digits.remove_prefix(1);
    if (hex) {
        if (digits.size() > 8) return std::nullopt;
        uint32_t v = 0;
        for (const char c : digits) v = v * 16 + static_cast<uint32_t>(HexDigit(c));
        return static_cast<int32_t>(negative ? 0u - v : v);
    }
    const std::string_view limit = negative ? "2147483648" : "2147483647";
    if (digits.size() > limit.size() || (digits.size() == limit.size() && digits > limit)) return std::nullopt;
    int64_t v = 0;
    for (const char c : digits) v = v * 10 + (c - '0');
    return static_cast<int32_t>(negative ? -v : v);
}

bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
        if (up(a[i]) != up(b[i])) return false;
    }
    return true;
}

// The name as the messages quote it. Appended in steps: GCC 12 at -O3 sees
// a false overlap (-Wrestrict) inside std::string in "'" + name.
std::string Quoted(std::string_view text) {
    std::string quoted(1, '\'');
    quoted += text;
    quoted += '\'';
    return quoted;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const bool signedHex : {false, true}) {
        int32_t got = 0x5A5A5A5A;
        const bool ok = TryStrToInt(text, got, signedHex);
        const std::optional<int32_t> want = Reference(text, signedHex);
        Check(ok == want.has_value(), "names_fuzz",
              std::string("integer or not differs for '") + std::string(text) + "', signedHex " +
                  std::to_string(signedHex));
        Check(!ok || got == *want, "names_fuzz", "value differs for '" + std::string(text) + "'");
        Check(ok || got == 0x5A5A5A5A, "names_fuzz", "a failed reading changed its output");
    }
    if (size > 64) return 0;  // longer names only repeat the integer checks at a picture copy's cost

    // The picture the table says the name finds, if any.
    std::optional<BuiltInBitmaps::Entry> want;
    const std::optional<int32_t> id = Reference(text, false);
    for (const BuiltInBitmaps::Entry& e : BuiltInBitmaps::Entries())
        if (id ? (e.id != 0 && e.id == *id) : (e.id == 0 && SameLetters(e.key, text))) want = e;
    const TBitmap got = LoadVehicleBitmap(text);
    if (!want) {
        Check(got.Width() == 0 && got.Height() == 0, "names_fuzz", Quoted(text) + " found a picture");
        return 0;
    }
    Check(got.Width() == want->width && got.Height() == want->height, "names_fuzz",
          Quoted(text) + " found a picture of the wrong size");
    const std::optional<TBitmap> stored = id ? BuiltInBitmaps::ById(*id) : BuiltInBitmaps::ByKey(want->key);
    Check(stored && stored->SamePixels(got), "names_fuzz", Quoted(text) + " found another picture");
    return 0;
}
