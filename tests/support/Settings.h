#pragma once
// A private settings directory per test: XDG_CONFIG_HOME (on Windows
// APPDATA), and on Linux XDG_CONFIG_DIRS, point into a fresh temporary
// folder while the test runs, and the folder is removed after it. Also small whole-file helpers, with UTF-8
// paths.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/files/IniText.h"
#include "tests/support/Env.h"
#include "tests/support/TempDir.h"

namespace zemtor::test {

#ifdef _WIN32
inline constexpr char kSettingsHome[] = "APPDATA";     // the variable that names it
inline constexpr char kSettingsFolder[] = "\\Zemtor";  // the program's folder in it
inline constexpr char kSeparator = '\\';
#else
inline constexpr char kSettingsHome[] = "XDG_CONFIG_HOME";
inline constexpr char kSettingsFolder[] = "/zemtor";
inline constexpr char kSeparator = '/';
#endif

inline std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(PathOf(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(PathOf(path).parent_path());
    std::ofstream out(PathOf(path), std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << "cannot write " << path;
}

// The bytes of a UTF-16 file, its mark first, holding the given text.
inline std::string Utf16File(const std::u16string& text, bool littleEndian) {
    std::string out;
    for (const char16_t u : u"\uFEFF" + text) {
        const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
        out += littleEndian ? lo : hi;
        out += littleEndian ? hi : lo;
    }
    return out;
}

// The lines of a file the program created, given with LF ends: the
// system's line end in their place (CRLF on Windows).
inline std::string SystemLines(const std::string& lf) {
    std::string out;
    for (const char c : lf) {
        if (c == '\n') out += zemtor::ini::kSystemNewLine;
        else out += c;
    }
    return out;
}

// A file's path as the program shows it to a person: on POSIX with its
// folder's links resolved (the temporary folder may lie behind one).
inline std::string ShownPath(const std::string& path) {
#ifdef _WIN32
    return path;
#else
    std::error_code ec;
    const auto dir = std::filesystem::canonical(PathOf(path).parent_path(), ec);
    return ec ? path : Utf8Of(dir / PathOf(path).filename());
#endif
}

// Everything in a folder but the given name: left-over temporary files.
inline int OtherEntries(const std::string& dir, const std::string& name) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(PathOf(dir)))
        if (e.path().filename() != name) ++n;
    return n;
}

class SettingsDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = MakeTempDir();
        ASSERT_FALSE(root_.empty()) << "no temporary folder";
        saved_ = GetEnv(kSettingsHome);
        savedHome_ = GetEnv("HOME");
        SetEnv(kSettingsHome, SettingsHome().c_str());
#ifndef _WIN32
        // Nor does a system-wide file of this machine's (an installed
        // package's) count: the system's folders are the test's own too.
        savedSystem_ = GetEnv("XDG_CONFIG_DIRS");
        SetEnv("XDG_CONFIG_DIRS", SystemHome().c_str());
#endif
    }
    void TearDown() override {
        SetEnv(kSettingsHome, saved_ ? saved_->c_str() : nullptr);
        SetEnv("HOME", savedHome_ ? savedHome_->c_str() : nullptr);
#ifndef _WIN32
        SetEnv("XDG_CONFIG_DIRS", savedSystem_ ? savedSystem_->c_str() : nullptr);
#endif
        RemoveTempDir(root_);
    }
    // What the settings variable names, and the settings directory of this
    // test (neither created).
    std::string SettingsHome() const { return root_ + kSeparator + "config"; }
    std::string SettingsDir() const { return SettingsHome() + kSettingsFolder; }
    std::string SettingsFile(const std::string& name = "Zemtor.INI") const { return SettingsDir() + kSeparator + name; }
#ifndef _WIN32
    // What XDG_CONFIG_DIRS names: the system's folder (not created), and
    // the system's settings file in it.
    std::string SystemHome() const { return root_ + "/system"; }
    std::string SystemFile() const { return SystemHome() + "/zemtor/Zemtor.INI"; }
#endif
    std::string root_;

private:
    std::optional<std::string> saved_, savedHome_, savedSystem_;
};

}  // namespace zemtor::test
