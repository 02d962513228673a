// Whole files written in one go: each step of the write failed in turn
// through the file-system seam, and a folder where the file would go.
// Whatever fails, the reason is given, the old file is there byte for byte
// with its mode, and nothing is left beside it.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/files/WholeFile.h"
#include "tests/support/Settings.h"

using namespace zemtor;
using zemtor::test::ReadFileBytes;
using zemtor::test::WriteFileBytes;

namespace {

#ifdef _WIN32
constexpr mode_t kOldMode = 0666;  // Windows' one permission: a writable file reads back so
#else
constexpr mode_t kOldMode = 0640;
#endif

// Fails the step named `failing` with `error`, once it is reached.
struct TFailingFs : TFileSystem {
    std::string failing;
    int error = 0;
    bool Fails(const char* step) {
        if (failing != step) return false;
        errno = error;
        return true;
    }
    bool Writable(const std::string& p) override { return !Fails("Writable") && TFileSystem::Writable(p); }
    int Open(const std::string& p, TOpenFor how) override { return Fails("Open") ? -1 : TFileSystem::Open(p, how); }
    bool SetMode(int fd, mode_t m) override { return !Fails("SetMode") && TFileSystem::SetMode(fd, m); }
    bool Write(int fd, const char* d, size_t n) override { return !Fails("Write") && TFileSystem::Write(fd, d, n); }
    bool Sync(int fd) override { return !Fails("Sync") && TFileSystem::Sync(fd); }
    bool Close(int fd) override {
        const bool closed = TFileSystem::Close(fd);  // gone either way, as close(2) leaves it
        return !Fails("Close") && closed;
    }
    bool Rename(const std::string& a, const std::string& b) override {
        return !Fails("Rename") && TFileSystem::Rename(a, b);
    }
};

mode_t ModeOf(const std::string& path, TFileSystem& fs) {
    const int fd = fs.Open(path, TOpenFor::Reading);
    TFileInfo info;
    const bool known = fd >= 0 && fs.Info(fd, info);
    if (fd >= 0) fs.Close(fd);
    return known ? info.Mode : 0;
}

class WholeFileTest : public zemtor::test::SettingsDirTest {};

}  // namespace

TEST_F(WholeFileTest, EachFailedStepLeavesTheOldFile) {
    struct Case {
        const char* step;
        int error;
    };
    // Writable: a file we may not write (read-only, as another user's) stays
    // as it is, though the rename would need only its folder.
    const Case cases[] = {{"", 0},           {"Writable", EACCES}, {"Open", EACCES}, {"SetMode", EPERM},
                          {"Write", ENOSPC}, {"Sync", EIO},        {"Close", EIO},   {"Rename", EXDEV}};
    const std::string file = root_ + zemtor::test::kSeparator + "shot.png";
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.step ? c.step : "no failure");
        WriteFileBytes(file, "the old picture");
        std::filesystem::permissions(zemtor::test::PathOf(file), std::filesystem::perms(kOldMode));
        TFailingFs fs;
        fs.failing = c.step;
        fs.error = c.error;
        std::string why;
        const bool ok = files::WriteWholeFile(file, "the new picture", &why, fs);
        fs.failing.clear();
        if (c.error == 0) {
            EXPECT_TRUE(ok) << why;
            EXPECT_EQ(ReadFileBytes(file), "the new picture");
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(why, file + ": " + std::error_code(c.error, std::generic_category()).message());
            EXPECT_EQ(ReadFileBytes(file), "the old picture");
        }
        EXPECT_EQ(ModeOf(file, fs), kOldMode);
        EXPECT_EQ(zemtor::test::OtherEntries(root_, "shot.png"), 0) << "a temporary file is left";
    }
}

// A folder is refused, and left as it was; a missing folder says so.
TEST_F(WholeFileTest, AFolderOrAMissingFolder) {
    const char sep = zemtor::test::kSeparator;
    const std::string folder = root_ + sep + "shot.png";
    WriteFileBytes(folder + sep + "inside", "kept");
    std::string why;
    EXPECT_EQ(files::WholeFileTarget(folder, &why), "");
    EXPECT_EQ(why, folder + " is a folder, not a file");
    why.clear();
    EXPECT_FALSE(files::WriteWholeFile(folder, "the new picture", &why));
    EXPECT_EQ(why, folder + " is a folder, not a file");
    EXPECT_EQ(ReadFileBytes(folder + sep + "inside"), "kept");
    EXPECT_EQ(zemtor::test::OtherEntries(root_, "shot.png"), 0);
    EXPECT_EQ(zemtor::test::OtherEntries(folder, "inside"), 0);

    const std::string missing = root_ + sep + "no" + sep + "shot.png";
    EXPECT_EQ(files::WholeFileTarget(missing, &why), missing);
    EXPECT_FALSE(files::WriteWholeFile(missing, "the new picture", &why));
    EXPECT_EQ(why, missing + ": " + std::error_code(ENOENT, std::generic_category()).message());
}
