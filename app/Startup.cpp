/*
 * Turns the command line and the program's path into start-up decisions, with no state kept
 * between calls. ModeSwitch upper-cases the first argument so that ChooseMode need compare
 * capitals only. The help functions work on path text, and only FindHelpPage looks on the disk.
 */
#include "app/Startup.h"

#include <climits>
#include <filesystem>
#include <system_error>
#ifndef _WIN32
#include <unistd.h>
#endif

#include "platform/core/SysUtils.h"

namespace zemtor {

std::string ModeSwitch(int argc, const char* const argv[]) {
    if (argc < 2 || argv[1] == nullptr) return {};
    return AsciiUpper(argv[1]);
}

// Expects ModeSwitch's result: a raw "/s" gives None, while "/C:12" gives Config.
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
    const std::string_view dir = cut == std::string_view::npos ? std::string_view() : programPath.substr(0, cut + 1);
    return std::string(dir) + kHelpFileName;
}

std::vector<std::string> HelpPagePlaces(std::string_view programPath, std::string_view dataDir) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(programPath).parent_path();
    std::vector<std::string> places;
    if (!dir.empty()) {
        places.push_back((dir / "help" / kHelpPageName).string());
        // For /usr/bin/zemtor this gives /usr/share/zemtor/help/zemtor.html.
        places.push_back((dir.parent_path() / "share" / "zemtor" / "help" / kHelpPageName).lexically_normal().string());
    }
    if (!dataDir.empty()) places.push_back((fs::path(dataDir) / "zemtor" / "help" / kHelpPageName).string());
    return places;
}

std::string FindHelpPage(std::string_view programPath, std::string_view dataDir) {
    const std::vector<std::string> places = HelpPagePlaces(programPath, dataDir);
    for (const std::string& p : places) {
        std::error_code ec;
        // With ec, a place that cannot be examined counts as holding no file instead of throwing.
        if (std::filesystem::is_regular_file(p, ec)) return p;
    }
    // The list is empty when the path has no directory and dataDir is empty; back() would then be
    // undefined.
    return places.empty() ? std::string() : places.back();
}

std::string ProgramPath(std::string_view argv0) {
#ifdef _WIN32
    // Windows' entry point hands over the module's file name as argument 0.
    return std::string(argv0);
#else
    std::string path(PATH_MAX, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    // readlink cuts a long path without an error, so a completely filled buffer counts as failure
    // too.
    if (n <= 0 || static_cast<size_t>(n) >= path.size()) return std::string(argv0);
    path.resize(static_cast<size_t>(n));
    return path;
#endif
}

}  // namespace zemtor
