#pragma once
// Windows' command line as the program's arguments: split as Windows
// splits it (blanks separate, double quotes group, backslashes before a
// quote as CommandLineToArgvW takes them), each turned into UTF-8, with the
// module's full file name as argument 0, whatever the line itself says.

#ifdef _WIN32
#include <string>
#include <string_view>
#include <vector>

namespace zemtor {

std::vector<std::string> CommandLineArguments(const wchar_t* commandLine, std::wstring_view modulePath);

// UTF-16 as Windows gives it to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf8FromWide(std::wstring_view text);

// The running module's full file name (GetModuleFileNameW), of any length.
std::wstring ModuleFileName();

}  // namespace zemtor
#endif
