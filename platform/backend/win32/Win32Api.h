#pragma once
// The Windows API as the Win32 driver's files see it: <windows.h> without
// the macros that would rename our own functions (CreateWindow and
// MessageBox are members of the driver interface, RGB a function of the
// graphics layer), and the text conversions between our UTF-8 and the
// system's UTF-16.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <windowsx.h>
#undef CreateWindow
#undef MessageBox
#undef RGB

#include <string>
#include <string_view>

namespace zemtor::win32 {

// Invalid UTF-8 becomes U+FFFD, as the system converts it.
inline std::wstring Widen(std::string_view s) {
    if (s.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

inline std::string Narrow(std::wstring_view w) {
    if (w.empty()) return {};
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

}  // namespace zemtor::win32
