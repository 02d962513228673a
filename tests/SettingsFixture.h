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

namespace zemtor::testing {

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
        std::string tmpl = (std::filesystem::temp_directory_path() / "zemtor-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved_ = old;
        if (const char* home = std::getenv("HOME")) savedHome_ = home;
        setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
    }
    void TearDown() override {
        if (saved_) setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
        if (savedHome_) setenv("HOME", savedHome_->c_str(), 1);
        else unsetenv("HOME");
        std::error_code ec;
        std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(root_, ec);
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

}  // namespace zemtor::testing
