#include <windows.h>
#include <shellapi.h>

#include "app/CommandLine.h"

namespace zemtor {


std::wstring ModuleFileName() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        // A full buffer may have cut the name: try again with more room.
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::vector<std::string> CommandLineArguments(const wchar_t* commandLine, std::wstring_view modulePath) {
    std::vector<std::string> args{Utf8FromWide(modulePath)};
    // An empty line would give the module's name as the one argument; it
    // has no arguments after the name either way.
    if (!commandLine || !*commandLine) return args;
    int n = 0;
    LPWSTR* split = CommandLineToArgvW(commandLine, &n);
    if (!split) return args;
    for (int i = 1; i < n; ++i) args.push_back(Utf8FromWide(split[i]));
    LocalFree(split);
    return args;
}

}  // namespace zemtor
