#pragma once
// A private settings directory per test: XDG_CONFIG_HOME points into a fresh
// temporary folder while the test runs, and the folder is removed after it.
// Also small whole-file helpers.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "tests/support/TempDir.h"

namespace zemtor::test {

inline std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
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

// Everything in a folder but the given name: left-over temporary files.
inline int OtherEntries(const std::string& dir, const std::string& name) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename() != name) ++n;
    return n;
}

class SettingsDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = MakeTempDir();
        ASSERT_FALSE(root_.empty()) << "no temporary folder";
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved_ = old;
        if (const char* home = std::getenv("HOME")) savedHome_ = home;
        setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
    }
    void TearDown() override {
        if (saved_) setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
        if (savedHome_) setenv("HOME", savedHome_->c_str(), 1);
        else unsetenv("HOME");
        RemoveTempDir(root_);
    }
    // The settings directory of this test (not created).
    std::string SettingsDir() const { return root_ + "/config/zemtor"; }
    std::string SettingsFile(const std::string& name = "Zemtor.INI") const {
        return SettingsDir() + "/" + name;
    }
    std::string root_;

private:
    std::optional<std::string> saved_, savedHome_;
};

}  // namespace zemtor::test
