#include "app/Startup.h"

#include <climits>
#include <unistd.h>

#include "platform/SysUtils.h"

namespace zemtor {

std::string ModeSwitch(int argc, const char* const argv[]) {
    if (argc < 2 || argv[1] == nullptr) return {};
    return AsciiUpper(argv[1]);
}

TStartMode ChooseMode(std::string_view s) {
    if (s.size() < 2 || s[0] != '/') return TStartMode::None;
    if (s[1] == 'C') return TStartMode::Config;
    if (s[1] == 'S') return TStartMode::Saver;
    return TStartMode::None;
}

std::string HelpFilePath(std::string_view programPath) {
    // "\" and ":" as on Windows; "/" too, or a Linux path would lose its
    // directory.
    const size_t cut = programPath.find_last_of("\\:/");
    const std::string_view dir =
        cut == std::string_view::npos ? std::string_view() : programPath.substr(0, cut + 1);
    return std::string(dir) + kHelpFileName;
}

std::string ProgramPath(std::string_view argv0) {
    std::string path(PATH_MAX, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0 || static_cast<size_t>(n) >= path.size()) return std::string(argv0);
    path.resize(static_cast<size_t>(n));
    return path;
}

}  // namespace zemtor
