#pragma once
// The program's texts are UTF-8 everywhere; these turn code points and, on
// Windows, the system's UTF-16 into it and back, for every layer alike.

#include <cstdint>
#include <string>
#include <string_view>

namespace zemtor {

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
