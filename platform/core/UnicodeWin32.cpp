// The system's own conversions, so that a text turns out as every other
// program on the machine turns it.
#include <limits>

#include "platform/core/Unicode.h"

#include <windows.h>

namespace zemtor {

namespace {

// Asks the system for the length, then converts into a string of exactly that size. On failure out
// is left empty, not as it was.
bool Convert(std::string_view utf8, DWORD flags, std::wstring& out) {
    out.clear();
    // The system call reports a length of zero as an error, so empty text is answered here.
    if (utf8.empty()) return true;
    if (utf8.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return false;
    const int size = static_cast<int>(utf8.size());
    const int n = MultiByteToWideChar(CP_UTF8, flags, utf8.data(), size, nullptr, 0);
    if (n <= 0) return false;
    out.resize(static_cast<size_t>(n));
    MultiByteToWideChar(CP_UTF8, flags, utf8.data(), size, out.data(), n);
    return true;
}

}  // namespace

std::wstring WideFromUtf8(std::string_view utf8) {
    std::wstring out;
    // The result can be ignored: a failure leaves out empty.
    Convert(utf8, 0, out);
    return out;
}

bool WideFromUtf8Exactly(std::string_view utf8, std::wstring& out) { return Convert(utf8, MB_ERR_INVALID_CHARS, out); }

std::string Utf8FromWide(std::wstring_view wide) {
    // Lengths go to the system as int, so longer text gives an empty result.
    if (wide.empty() || wide.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return {};
    const int size = static_cast<int>(wide.size());
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace zemtor
