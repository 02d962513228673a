#pragma once
// Small text helpers shared by the settings reader and the picture lookup.

#include <cstdint>
#include <string>
#include <string_view>

namespace zemtor {

// Reads a whole text as a 32-bit integer, the component library's way:
// leading blanks (spaces) are skipped; then decimal digits with an optional
// "+" or "-" (the value must fit a signed 32-bit integer), or "$" and
// hexadecimal digits in either case (the value must fit 32 bits; $FFFFFFFF is
// -1). With signedHex, a sign may also stand before "$". Nothing may follow
// the digits. False for anything else, and then out is untouched.
bool TryStrToInt(std::string_view text, int32_t& out, bool signedHex = false);

// ASCII letters a to z upper-cased; every other byte unchanged.
std::string AsciiUpper(std::string_view s);
// Case-insensitive equality over ASCII letters.
bool SameTextAscii(std::string_view a, std::string_view b);

}  // namespace zemtor
