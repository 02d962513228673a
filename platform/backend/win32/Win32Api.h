#pragma once
// The Windows API as the Win32 driver's files see it: <windows.h> without
// the macros that would rename our own functions (CreateWindow and
// MessageBox are members of the driver interface, RGB a function of the
// graphics layer), and the core's conversions between our UTF-8 and the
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

#include "platform/core/Unicode.h"

namespace zemtor::win32 {}  // namespace zemtor::win32
