#pragma once
// Windows' command line as the program's arguments: split as Windows
// splits it (blanks separate, double quotes group, backslashes before a
// quote as CommandLineToArgvW takes them), each turned into UTF-8, with the
// module's full file name as argument 0, whatever the line itself says.

#ifdef _WIN32
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Unicode.h"  // Utf8FromWide

namespace zemtor {

std::vector<std::string> CommandLineArguments(const wchar_t* commandLine, std::wstring_view modulePath);

// The running module's full file name (GetModuleFileNameW), of any length.
std::wstring ModuleFileName();

}  // namespace zemtor
#endif
