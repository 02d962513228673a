// Saves of the six slots under fault. Every step of a save is failed in turn
// through the file-system seam, directly and under the dialog's OK; then the
// failures a real disk gives (a read-only file, folder and mount, a folder
// that cannot be made, a full disk, a file size limit); then saves killed at
// every step and at random moments, and many saves at the same moment.
// Whatever goes wrong, the caller hears "Unable to write to Zemtor.INI"
// (with the file and the reason) and the old file is there byte for byte,
// alone, with its mode, owner and link. On Windows the seam's cases run as
// they are (without links, which need rights a user rarely has); the real
// disk's and the killed saves need POSIX processes and mounts.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <share.h>
#else
#include <grp.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <map>
#include <set>

#include "tests/support/Settings.h"
#include "dialog/UConfig.h"
#include "platform/files/FileSystem.h"
#include "settings/TrainSettings.h"
#include "tests/support/Headless.h"
#ifdef _WIN32
// After the program's headers, whose names its macros would take (the
// build defines WIN32_LEAN_AND_MEAN and NOMINMAX).
#include <windows.h>
#endif

using namespace zemtor;
using zemtor::test::ReadFileBytes;
using zemtor::test::ShownPath;
using zemtor::test::WriteFileBytes;
namespace fs = std::filesystem;

namespace {

using Dir = TTrainDirection;

const char* const kWriteError = "Unable to write to Zemtor.INI";

#ifdef _WIN32
// Windows' one permission: a writable file reads back as 0666.
constexpr mode_t kOldMode = 0666;
#else
constexpr mode_t kOldMode = 0640;
#endif

// A file as people leave it: written by the dialog, then edited by hand.
const char* const kOldFile =
    "; my trains\r\n[Other]\r\nkeep=1\r\n"
    "[Tren1]\r\nTitular=269\r\nDT=269\r\nComposicion=9000,9001,\r\nDireccion=Izquierda\r\nVelocidad=3\r\n"
    "[Tren3]\r\nTitular=444\r\nExtra=yes\r\nVelocidad=0x5\r\n";

TTrainSlots NewSlots(const std::string& lead = "311") {
    TTrainSlots s;
    s[0] = {lead, "", {"TOLVA", "TOLVA", "J"}, Dir::Right, 2};
    s[2] = {"EUROMED", "", {}, Dir::Left, 5};
    s[5] = {"269-200", "269", {"X", "J", "X"}, Dir::Right, 4};
    return s;
}

// What a save of `slots` makes of `old` (computed on the real disk once).
std::string BytesAfterSave(const std::string& dir, const std::string& old, const TTrainSlots& slots) {
    const std::string path = dir + "/expected.ini";
    if (!old.empty()) WriteFileBytes(path, old);
    TIniFile ini(path);
    WriteTrainSlots(ini, slots);
    std::string bytes = ReadFileBytes(path);
    fs::remove(path);
    return bytes;
}

// Entries of a folder other than `keep`: temporary files left behind.
std::vector<std::string> Strays(const std::string& dir, const std::string& keep = "Zemtor.INI") {
    std::vector<std::string> v;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.path().filename() != keep) v.push_back(e.path().filename().string());
    return v;
}

// The message of the error f raises ("" for none), and its detail.
std::string ErrorOf(const std::function<void()>& f, std::string* detail = nullptr) {
    try {
        f();
    } catch (const Exception& e) {
        if (detail) *detail = e.Detail();
        return e.Message();
    }
    return "";
}

// A file system that records every step a save takes and fails one of them,
// as SQLite's test VFS does.
class TFaultFs : public TFileSystem {
public:
    enum class TPartial { None, OneByte, AllButOne };
    int failAt = -1;  // index into steps of the step to fail; -1: none
    int failErrno = EIO;
    TPartial partial = TPartial::None;  // how much a failed write gets out first
    bool kill = false;                  // the failing step kills the process instead (after a partial write)
    // A disk that starts to fail: from step failFrom on, every step named in
    // failKinds fails with EIO. And steps that always fail, with their errno.
    int failFrom = -1;
    std::set<std::string> failKinds;
    std::map<std::string, int> alwaysFail;
    std::vector<std::string> steps;

    bool Writable(const std::string& path) override { return !Hit("writable") && TFileSystem::Writable(path); }
    int Open(const std::string& path, TOpenFor how) override {
        const bool temp = how == TOpenFor::NewFile, dir = how == TOpenFor::Folder;
        // Where the platform has one, the legacy file is read while the
        // user has none.
        const std::string legacy = LegacySettingsFolder(BaseName(path));
        const bool old = !legacy.empty() && DirName(path) == legacy;
        if (Hit(temp ? "open temp" : dir ? "open dir" : old ? "open legacy" : "open")) return -1;
        const int fd = TFileSystem::Open(path, how);
        if (fd >= 0) kind_[fd] = temp ? "temp" : dir ? "dir" : "read";
        return fd;
    }
    ssize_t Read(int fd, char* buffer, size_t size) override {
        return Hit("read") ? -1 : TFileSystem::Read(fd, buffer, size);
    }
    bool Write(int fd, const char* data, size_t size) override {
        if (!Hit("write")) return TFileSystem::Write(fd, data, size);
        const size_t out = partial == TPartial::None      ? 0
                           : partial == TPartial::OneByte ? std::min<size_t>(1, size)
                                                          : size - std::min<size_t>(1, size);
        TFileSystem::Write(fd, data, out);
        if (kill) Die();
        errno = failErrno;
        return false;
    }
    bool SetMode(int fd, mode_t mode) override { return !Hit("mode") && TFileSystem::SetMode(fd, mode); }
    bool SetOwner(int fd, uint32_t owner, uint32_t group) override {
        return !Hit("owner") && TFileSystem::SetOwner(fd, owner, group);
    }
    bool Sync(int fd) override { return !Hit("sync") && TFileSystem::Sync(fd); }
    bool Close(int fd) override {
        const std::string kind = kind_[fd];
        kind_.erase(fd);
        const bool ok = TFileSystem::Close(fd);  // the descriptor goes either way
        return !Hit("close " + kind) && ok;
    }
    bool Rename(const std::string& from, const std::string& to) override {
        return !Hit("rename") && TFileSystem::Rename(from, to);
    }
    bool Link(const std::string& from, const std::string& to) override {
        return !Hit("link") && TFileSystem::Link(from, to);
    }
    bool SyncDir(const std::string& dir) override { return !Hit("syncdir") && TFileSystem::SyncDir(dir); }
    bool Remove(const std::string& path) override { return !Hit("remove") && TFileSystem::Remove(path); }
    bool MakeDir(const std::string& path, mode_t mode) override {
        return !Hit("mkdir") && TFileSystem::MakeDir(path, mode);
    }

private:
    bool Hit(const std::string& step) {
        steps.push_back(step);
        const int at = static_cast<int>(steps.size()) - 1;
        if (const auto a = alwaysFail.find(step); a != alwaysFail.end()) {
            errno = a->second;
            return true;
        }
        if (failFrom >= 0 && at >= failFrom && failKinds.count(step)) {
            errno = EIO;
            return true;
        }
        if (at != failAt) return false;
        if (kill && step != "write") Die();
        errno = failErrno;
        return true;
    }
    std::map<int, std::string> kind_;
    static void Die() {
#ifdef _WIN32
        std::_Exit(9);
#else
        raise(SIGKILL);
#endif
    }
};

class SaveFaultsTest : public zemtor::test::SettingsDirTest {
protected:
    // Where the settings file starts from.
    enum class TStart { OldFile, NoFile, Link };
#ifdef _WIN32
    const std::vector<TStart> starts_ = {TStart::OldFile, TStart::NoFile};
#else
    const std::vector<TStart> starts_ = {TStart::OldFile, TStart::NoFile, TStart::Link};
#endif

    // The file the save replaces: the link's target for TStart::Link.
    std::string Target(TStart start) const {
        return start == TStart::Link ? root_ + "/dotfiles/zemtor.ini" : SettingsFile();
    }
    void Prepare(TStart start) {
        std::error_code ec;
        fs::remove_all(root_ + "/config", ec);
        fs::remove_all(root_ + "/dotfiles", ec);
        if (start == TStart::NoFile) return;
        WriteFileBytes(Target(start), kOldFile);
        ASSERT_EQ(chmod(Target(start).c_str(), kOldMode), 0);
        if (start == TStart::Link) {
            fs::create_directories(SettingsDir());
            fs::create_symlink("../../dotfiles/zemtor.ini", SettingsFile());
        }
    }
    // The old state is there exactly as Prepare left it, and nothing else.
    void ExpectUntouched(TStart start, const std::string& what) {
        SCOPED_TRACE(what);
        if (start == TStart::NoFile) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(SettingsFile()))) << "a file appeared";
        } else {
            EXPECT_EQ(ReadFileBytes(Target(start)), kOldFile);
            struct stat st;
            ASSERT_EQ(stat(Target(start).c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, kOldMode) << "mode changed";
        }
        if (start == TStart::Link) {
            EXPECT_TRUE(fs::is_symlink(SettingsFile())) << "the link was replaced";
            EXPECT_EQ(Strays(root_ + "/dotfiles", "zemtor.ini"), std::vector<std::string>());
        }
        EXPECT_EQ(Strays(SettingsDir()), std::vector<std::string>());
    }
};

const char* StartName(int s) { return s == 0 ? "old file" : s == 1 ? "no file" : "link"; }

}  // namespace

// Each step of a save, failed alone: the error reaches the caller and the
// old file is as it was. The steps are found by recording a save that works.
TEST_F(SaveFaultsTest, EveryStepFailedInTurn) {
    const TTrainSlots slots = NewSlots();
    fs::create_directories(root_ + "/expect");
    const std::string expected = BytesAfterSave(root_ + "/expect", kOldFile, slots);
    const std::string expectedNew = BytesAfterSave(root_ + "/expect", "", slots);

    for (const TStart start : starts_) {
        const std::string name = StartName(static_cast<int>(start));
        Prepare(start);
        TFaultFs record;
        TIniFile recIni(kSettingsFileName, &record);
        WriteTrainSlots(recIni, slots);
        ASSERT_EQ(ReadFileBytes(Target(start)), start == TStart::NoFile ? expectedNew : expected) << name;
        if (start != TStart::NoFile) {
            struct stat st;
            ASSERT_EQ(stat(Target(start).c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, kOldMode) << name << ": the save did not keep the mode";
        }
        if (start == TStart::Link) {
            EXPECT_TRUE(fs::is_symlink(SettingsFile())) << "the save replaced the link";
        }
        // A save reads the file once and replaces it once: every step named.
        for (const char* step : {"open temp", "write", "sync", "close temp", "rename", "syncdir"})
            EXPECT_NE(std::find(record.steps.begin(), record.steps.end(), step), record.steps.end())
                << name << ": no " << step;
        if (start != TStart::NoFile) {
            for (const char* step : {"owner", "mode", "link", "remove"})
                EXPECT_NE(std::find(record.steps.begin(), record.steps.end(), step), record.steps.end())
                    << name << ": no " << step << " of the old file's, or of its second name";
        }

        for (size_t i = 0; i < record.steps.size(); ++i) {
            const std::string step = record.steps[i];
            std::vector<TFaultFs::TPartial> partials = {TFaultFs::TPartial::None};
            if (step == "write")
                partials = {TFaultFs::TPartial::None, TFaultFs::TPartial::OneByte, TFaultFs::TPartial::AllButOne};
            for (const auto partial : partials) {
                const std::string what = name + ", failing step " + std::to_string(i) + " (" + step + "), partial " +
                                         std::to_string(static_cast<int>(partial));
                Prepare(start);
                TFaultFs faulty;
                faulty.failAt = static_cast<int>(i);
                faulty.partial = partial;
                faulty.failErrno = step == "write" ? ENOSPC : EIO;
                TIniFile ini(kSettingsFileName, &faulty);
                std::string detail;
                const std::string error = ErrorOf([&] { WriteTrainSlots(ini, slots); }, &detail);
                if (step == "close read") {
                    // Closing what was only read loses nothing: the save may go on.
                    if (error.empty()) {
                        EXPECT_EQ(ReadFileBytes(Target(start)), expected) << what;
                        continue;
                    }
                }
                if (step == "open legacy") {
                    // A legacy file that cannot be read counts as none.
                    EXPECT_EQ(error, "") << what;
                    EXPECT_EQ(ReadFileBytes(Target(start)), expectedNew) << what;
                    continue;
                }
                if (step == "link" || step == "remove") {
                    // The old file's second name is only needed when the folder
                    // sync fails; one left behind is cleared by the next save.
                    EXPECT_EQ(error, "") << what;
                    EXPECT_EQ(ReadFileBytes(Target(start)), expected) << what;
                    TIniFile again(kSettingsFileName);
                    WriteTrainSlots(again, NewSlots("333"));
                    EXPECT_EQ(Strays(SettingsDir()), std::vector<std::string>()) << what;
                    if (start == TStart::Link) {
                        EXPECT_EQ(Strays(root_ + "/dotfiles", "zemtor.ini"), std::vector<std::string>()) << what;
                    }
                    continue;
                }
                EXPECT_EQ(error, kWriteError) << what;
                // The file it is about, and the failed step's own reason.
                EXPECT_EQ(detail, ShownPath(Target(start)) + "\n" + strerror(faulty.failErrno)) << what;
                ExpectUntouched(start, what);
            }
        }
    }
}

// The same through the dialog, where the user meets it: OK with each step
// failing shows "Unable to write to Zemtor.INI." in the program's error box
// and leaves the dialog open on the file as it was.
TEST_F(SaveFaultsTest, EveryStepFailedUnderTheDialogsOk) {
    TFaultFs record;
    {
        Prepare(TStart::OldFile);
        zemtor::test::HeadlessApp ui({1024, 768});
        auto* d = ui.App().CreateForm<TConfiguracion>();
        ui.Show(d);
        d->ShowSlot(1, {"311", "", {"J"}, Dir::Right, 5});
        d->SettingsFileSystem = &record;
        d->SpeedButton1Click(d->SpeedButton1);
        ui.Process();
        ASSERT_TRUE(ui.App().Terminated()) << "OK did not save";
        ASSERT_NE(ReadFileBytes(SettingsFile()), kOldFile);
    }
    for (size_t i = 0; i < record.steps.size(); ++i) {
        const std::string what = "OK failing step " + std::to_string(i) + " (" + record.steps[i] + ")";
        // Harmless: see EveryStepFailedInTurn.
        if (record.steps[i] == "close read" || record.steps[i] == "link" || record.steps[i] == "remove") continue;
        Prepare(TStart::OldFile);
        zemtor::test::HeadlessApp ui({1024, 768});
        auto* d = ui.App().CreateForm<TConfiguracion>();
        ui.Show(d);
        d->ShowSlot(1, {"311", "", {"J"}, Dir::Right, 5});
        TFaultFs faulty;
        faulty.failAt = static_cast<int>(i);
        d->SettingsFileSystem = &faulty;
        d->SpeedButton1Click(d->SpeedButton1);
        ui.Process();
        ASSERT_EQ(ui.MessageBoxes().size(), 1u) << what;
        EXPECT_EQ(ui.MessageBoxes()[0].Text,
                  std::string(kWriteError) + ".\n" + ShownPath(SettingsFile()) + "\n" + strerror(EIO))
            << what;
        EXPECT_EQ(ui.MessageBoxes()[0].Caption, "Zemtor11_32") << what;
        EXPECT_FALSE(ui.App().Terminated()) << what;
        EXPECT_EQ(d->SlotOfTab(1).Titular, "311") << what << ": the dialog lost what it held";
        ExpectUntouched(TStart::OldFile, what);
    }
}

// The folder sync fails, and the disk keeps failing after it (a disk that
// answers EIO to every fsync, or to every call). Putting the old file back
// is a rename of its second name, which needs no sync: then the error is
// raised and the old file is there. Where it cannot be put back, the new
// file stays whole and no error claims the old one.
TEST_F(SaveFaultsTest, FolderSyncFailsAndTheDiskKeepsFailing) {
    const TTrainSlots slots = NewSlots();
    fs::create_directories(root_ + "/expect");
    const std::string saved = BytesAfterSave(root_ + "/expect", kOldFile, slots);
    const std::string savedNew = BytesAfterSave(root_ + "/expect", "", slots);
    enum class TLeft { Old, New };
    struct Case {
        const char* what;
        std::set<std::string> failing;  // from the folder sync on
        bool noHardLinks;               // the file system gives no second name
        TLeft left;                     // with an old file to start from
        TLeft leftWithoutFile;          // with none
    };
    const Case cases[] = {
        {"every sync fails", {"sync", "syncdir"}, false, TLeft::Old, TLeft::Old},
        {"every sync and rename fails", {"sync", "syncdir", "rename", "remove"}, false, TLeft::New, TLeft::New},
        {"the folder sync fails once, no hard links", {"syncdir"}, true, TLeft::Old, TLeft::Old},
        {"every sync fails, no hard links", {"sync", "syncdir"}, true, TLeft::New, TLeft::Old},
    };
    for (const Case& c : cases) {
        for (const TStart start : starts_) {
            const std::string what = std::string(c.what) + ", " + StartName(static_cast<int>(start));
            Prepare(start);
            TFaultFs record;
            TIniFile recIni(kSettingsFileName, &record);
            WriteTrainSlots(recIni, slots);
            const auto syncdir = std::find(record.steps.begin(), record.steps.end(), "syncdir");
            ASSERT_NE(syncdir, record.steps.end()) << what;

            Prepare(start);
            TFaultFs disk;
            disk.failFrom = static_cast<int>(syncdir - record.steps.begin());
            disk.failKinds = c.failing;
            if (c.noHardLinks) disk.alwaysFail["link"] = EPERM;
            TIniFile ini(kSettingsFileName, &disk);
            const std::string error = ErrorOf([&] { WriteTrainSlots(ini, slots); });
            const TLeft left = start == TStart::NoFile ? c.leftWithoutFile : c.left;
            if (left == TLeft::Old) {
                EXPECT_EQ(error, kWriteError) << what;
                ExpectUntouched(start, what);
                continue;
            }
            EXPECT_EQ(error, "") << what << ": the error claims the old file, but the new one is there";
            EXPECT_EQ(ReadFileBytes(Target(start)), start == TStart::NoFile ? savedNew : saved) << what;
            if (start != TStart::NoFile) {
                struct stat st;
                ASSERT_EQ(stat(Target(start).c_str(), &st), 0);
                EXPECT_EQ(st.st_mode & 07777, kOldMode) << what;
            }
            if (start == TStart::Link) {
                EXPECT_TRUE(fs::is_symlink(SettingsFile())) << what;
            }
            // What a disk that refuses to remove leaves, the next save clears away.
            TIniFile again(kSettingsFileName);
            WriteTrainSlots(again, NewSlots("333"));
            EXPECT_EQ(Strays(SettingsDir()), std::vector<std::string>()) << what;
            if (start == TStart::Link) {
                EXPECT_EQ(Strays(root_ + "/dotfiles", "zemtor.ini"), std::vector<std::string>()) << what;
            }
        }
    }
}

// Failures that are no loss: a name taken by another save is tried again, a
// folder whose file system cannot be synced does not undo a finished save,
// an owner we may not give (not root, an id the user namespace lacks) stays ours.
TEST_F(SaveFaultsTest, HarmlessFailuresStillSave) {
    const TTrainSlots slots = NewSlots();
    fs::create_directories(root_ + "/expect");
    const std::string expected = BytesAfterSave(root_ + "/expect", kOldFile, slots);
    struct Case {
        const char* step;
        int err;
    } cases[] = {{"open temp", EEXIST}, {"syncdir", EINVAL}, {"open dir", EACCES},
                 {"link", EPERM},       {"owner", EPERM},    {"owner", EINVAL}};
    for (const Case& c : cases) {
#ifdef _WIN32
        if (std::string(c.step) == "open dir") continue;  // Windows syncs no folder
#endif
        Prepare(TStart::OldFile);
        TFaultFs record;
        TIniFile recIni(kSettingsFileName, &record);
        WriteTrainSlots(recIni, slots);
        const auto at = std::find(record.steps.begin(), record.steps.end(), c.step);
        ASSERT_NE(at, record.steps.end()) << c.step;
        Prepare(TStart::OldFile);
        TFaultFs faulty;
        faulty.failAt = static_cast<int>(at - record.steps.begin());
        faulty.failErrno = c.err;
        TIniFile ini(kSettingsFileName, &faulty);
        EXPECT_EQ(ErrorOf([&] { WriteTrainSlots(ini, slots); }), "") << c.step << " failing with " << strerror(c.err);
        EXPECT_EQ(ReadFileBytes(SettingsFile()), expected) << c.step;
        EXPECT_EQ(Strays(SettingsDir()), std::vector<std::string>()) << c.step;
    }
}

// A save killed part-way leaves its temporary file; the next save clears
// away such files, but none while another save lives beside it (whose files
// they may be), and nothing else that lies beside the settings file.
TEST_F(SaveFaultsTest, NextSaveClearsWhatKilledSavesLeft) {
    Prepare(TStart::OldFile);
    const std::string dead = SettingsDir() + "/.Zemtor.INI.k3j9x0aa";
    const std::string alive = SettingsDir() + "/.Zemtor.INI.a1b2c3d4";
    const std::vector<std::string> others = {".Zemtor.INI.keep", ".Zemtor.INI.k3j9x0aaa", "notes.txt",
                                             ".Other.ini.k3j9x0aa"};
    for (const std::string& p : {dead, alive}) WriteFileBytes(p, "[Tren1]\nDT=half");
    for (const std::string& o : others) WriteFileBytes(SettingsDir() + "/" + o, "mine");
    const auto left = [&] {
        std::vector<std::string> got = Strays(SettingsDir());
        std::sort(got.begin(), got.end());
        return got;
    };
    const auto plus = [&](std::vector<std::string> names) {
        names.insert(names.end(), others.begin(), others.end());
        std::sort(names.begin(), names.end());
        return names;
    };
    TIniFile ini(kSettingsFileName);
#ifdef _WIN32
    // A file a save writes is open for it alone: held so, it stays.
    int held = -1;
    ASSERT_EQ(_wsopen_s(&held, zemtor::test::WideOf(alive).c_str(), _O_RDONLY, _SH_DENYRW, 0), 0);
    WriteTrainSlots(ini, NewSlots());
    close(held);
    EXPECT_EQ(left(), plus({".Zemtor.INI.a1b2c3d4"}));
#else
    // Another save living, as a save marks itself: its folder held shared.
    const int living = open(SettingsDir().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(living, 0);
    ASSERT_EQ(::flock(living, LOCK_SH), 0);
    WriteTrainSlots(ini, NewSlots());
    EXPECT_EQ(left(), plus({".Zemtor.INI.a1b2c3d4", ".Zemtor.INI.k3j9x0aa"})) << "a living save's file went";
    close(living);
    WriteTrainSlots(ini, NewSlots("333"));
    EXPECT_EQ(left(), plus({})) << "what dead saves left stays";
#endif
}

namespace {

// A save of NewSlots() that dies at its step `at` (after `partial` of its
// write, when that is the step), in a process of its own.
#ifdef _WIN32
// This program again: started with ZEMTOR_DIE_AT set, it makes that one
// save before any test runs, and dies as TFaultFs kills.
const bool kSaveAndDie = [] {
    const char* at = std::getenv("ZEMTOR_DIE_AT");
    if (!at) return false;
    TFaultFs killer;
    killer.failAt = std::atoi(at);
    killer.kill = true;
    killer.partial = static_cast<TFaultFs::TPartial>(std::atoi(std::getenv("ZEMTOR_DIE_PARTIAL")));
    TIniFile ini(kSettingsFileName, &killer);
    WriteTrainSlots(ini, NewSlots());
    std::_Exit(0);
}();

void KillASaveAt(int at, TFaultFs::TPartial partial) {
    ASSERT_FALSE(kSaveAndDie);
    const zemtor::test::TEnv dieAt("ZEMTOR_DIE_AT", std::to_string(at).c_str());
    const zemtor::test::TEnv dieAfter("ZEMTOR_DIE_PARTIAL", std::to_string(static_cast<int>(partial)).c_str());
    const char* self = _pgmptr;  // this program's path, as the C runtime has it
    ASSERT_NE(self, nullptr);
    const std::string quoted = "\"" + std::string(self) + "\"";  // spawn joins the words unquoted
    const char* argv[] = {quoted.c_str(), nullptr};
    ASSERT_EQ(_spawnv(_P_WAIT, self, argv), 9) << "the save did not die at its step";
}
#else
// The settings file after a save killed with SIGKILL: what `kill` does in a
// child that saves; the child must die by the signal.
void KillASave(const std::function<void(pid_t)>& kill, const std::function<void()>& save) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        save();
        _exit(0);
    }
    kill(pid);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
}

void KillASaveAt(int at, TFaultFs::TPartial partial) {
    KillASave([](pid_t) {},
              [&] {
                  TFaultFs killer;
                  killer.failAt = at;
                  killer.kill = true;
                  killer.partial = partial;
                  TIniFile ini(kSettingsFileName, &killer);
                  WriteTrainSlots(ini, NewSlots());
              });
}
#endif

}  // namespace

// A save killed before each of its steps, and in the middle of its write,
// leaves the old file or the new one; the next save leaves nothing else.
TEST_F(SaveFaultsTest, KilledAtEveryStep) {
    const TTrainSlots slots = NewSlots();
    fs::create_directories(root_ + "/expect");
    for (const TStart start : starts_) {
        const std::string name = StartName(static_cast<int>(start));
        const std::string old = start == TStart::NoFile ? "" : kOldFile;
        const std::string saved = BytesAfterSave(root_ + "/expect", old, slots);
        Prepare(start);
        TFaultFs record;
        TIniFile recIni(kSettingsFileName, &record);
        WriteTrainSlots(recIni, slots);

        for (size_t i = 0; i < record.steps.size(); ++i) {
            for (const auto partial : {TFaultFs::TPartial::OneByte, TFaultFs::TPartial::AllButOne}) {
                if (partial == TFaultFs::TPartial::AllButOne && record.steps[i] != "write") continue;
                const std::string what = name + ", killed at step " + std::to_string(i) + " (" + record.steps[i] + ")";
                Prepare(start);
                KillASaveAt(static_cast<int>(i), partial);
                if (::testing::Test::HasFatalFailure()) return;
                const bool present = fs::exists(Target(start));
                const std::string now = present ? ReadFileBytes(Target(start)) : "";
                EXPECT_TRUE(now == old || now == saved) << what << ": the file holds\n" << now;
                if (start == TStart::Link) {
                    EXPECT_TRUE(fs::is_symlink(SettingsFile())) << what;
                }
                // Another save, with other slots, clears what the killed one left.
                TIniFile ini(kSettingsFileName);
                WriteTrainSlots(ini, NewSlots("333"));
                EXPECT_EQ(Strays(SettingsDir()), std::vector<std::string>()) << what;
                if (start == TStart::Link) {
                    EXPECT_EQ(Strays(root_ + "/dotfiles", "zemtor.ini"), std::vector<std::string>()) << what;
                }
            }
        }
    }
}

namespace {

// Several savers at once, as two dialogs' OK at the same moment or a script
// saving in a loop: each saves its own two sets of trains in turn, so that
// every whole file tells whose save it is.
constexpr int kSavers = 8, kSavesEach = 300;

TTrainSlots SaverSlots(int who, int turn) {
    TTrainSlots s = NewSlots(turn % 2 ? "333" : "311");
    s[1] = {"269", "saver " + std::to_string(who), {"J"}, Dir::Left, 1 + who % 5};
    return s;
}

// One saver's saves through the settings' own save, as the dialog makes
// them; how many failed (the first one's message on stderr).
int SaveInARow(int who) {
    int failed = 0;
    for (int turn = 0; turn < kSavesEach; ++turn) {
        try {
            TIniFile ini(kSettingsFileName);
            WriteTrainSlots(ini, SaverSlots(who, turn));
        } catch (const Exception& e) {
            if (failed++ == 0)
                std::fprintf(stderr, "saver %d, save %d: %s (%s)\n", who, turn, e.what(), e.Detail().c_str());
        }
    }
    return std::min(failed, 100);
}

#ifdef _WIN32
// This program again, as saver ZEMTOR_SAVER: it waits for the event
// ZEMTOR_SAVERS_GO, makes its saves before any test runs and ends with the
// number that failed.
const bool kSaver = [] {
    const char* who = std::getenv("ZEMTOR_SAVER");
    if (!who) return false;
    if (const HANDLE go = OpenEventA(SYNCHRONIZE, FALSE, std::getenv("ZEMTOR_SAVERS_GO"))) {
        WaitForSingleObject(go, INFINITE);
        CloseHandle(go);
    }
    std::_Exit(SaveInARow(std::atoi(who)));
}();
#endif

}  // namespace

// The savers all at once while this process reads the file again and again:
// every save succeeds (none takes another's temporary file for a dead
// save's), and every read finds one whole save, never a torn or missing file.
TEST_F(SaveFaultsTest, ManySavesAtOnce) {
    // Each possible file, made beside the real one: a save erases the six
    // slots and writes them anew after the other sections, so its bytes
    // depend on its trains only, whichever save came before.
    std::set<std::string> whole;
    const std::string scratch = root_ + zemtor::test::kSeparator + "scratch.ini";
    for (int who = 0; who < kSavers; ++who)
        for (int turn = 0; turn < 2; ++turn) {
            std::string bytes[2];
            for (int before = 0; before < 2; ++before) {
                WriteFileBytes(scratch, kOldFile);
                TIniFile ini(scratch);
                WriteTrainSlots(ini, SaverSlots((who + 1 + before) % kSavers, turn + 1));
                WriteTrainSlots(ini, SaverSlots(who, turn));
                bytes[before] = ReadFileBytes(scratch);
            }
            ASSERT_EQ(bytes[0], bytes[1]);
            whole.insert(bytes[0]);
        }
    ASSERT_EQ(whole.size(), 2u * kSavers);
    WriteFileBytes(SettingsFile(), *whole.begin());

    // The savers, started together; `running` tells whether any still is,
    // and `failures` then sums what they report.
    int failures = 0;
#ifdef _WIN32
    ASSERT_FALSE(kSaver);
    const std::string goName = "zemtor-savers-" + std::to_string(GetCurrentProcessId());
    const HANDLE go = CreateEventA(nullptr, TRUE, FALSE, goName.c_str());
    ASSERT_NE(go, nullptr);
    const zemtor::test::TEnv goEnv("ZEMTOR_SAVERS_GO", goName.c_str());
    std::vector<HANDLE> savers;
    for (int who = 0; who < kSavers; ++who) {
        const zemtor::test::TEnv saver("ZEMTOR_SAVER", std::to_string(who).c_str());
        const std::string quoted = "\"" + std::string(_pgmptr) + "\"";
        const char* argv[] = {quoted.c_str(), nullptr};
        const intptr_t h = _spawnv(_P_NOWAIT, _pgmptr, argv);
        ASSERT_NE(h, -1);
        savers.push_back(reinterpret_cast<HANDLE>(h));
    }
    SetEvent(go);
    const auto running = [&] {
        return WaitForMultipleObjects(static_cast<DWORD>(savers.size()), savers.data(), TRUE, 0) == WAIT_TIMEOUT;
    };
#else
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    int left = 0;
    for (int who = 0; who < kSavers; ++who) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(start[1]);
            char c;
            while (read(start[0], &c, 1) < 0 && errno == EINTR) {
            }  // until the other end closes
            _exit(SaveInARow(who));
        }
        ++left;
    }
    close(start[0]);
    close(start[1]);
    const auto running = [&] {
        int status;
        for (pid_t pid; left > 0 && (pid = waitpid(-1, &status, WNOHANG)) != 0; --left) {
            if (pid < 0) return false;
            EXPECT_TRUE(WIFEXITED(status)) << "a saver died, status " << status;
            failures += WIFEXITED(status) ? WEXITSTATUS(status) : 1;
        }
        return left > 0;
    };
#endif
    const auto t0 = std::chrono::steady_clock::now();
    int reads = 0, bad = 0;
    std::string badBytes;
    // Read as the program reads its settings (shared with a rename).
    const auto read = [&] {
        TFileSystem& fs = TFileSystem::Native();
        const int fd = fs.Open(SettingsFile(), TOpenFor::Reading);
        if (fd < 0) return "cannot open: " + std::string(strerror(errno));
        std::string bytes;
        char buf[4096];
        for (ssize_t n; (n = fs.Read(fd, buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<size_t>(n));
        fs.Close(fd);
        return bytes;
    };
    while (running()) {
        const std::string now = read();
        ++reads;
        if (!whole.count(now) && bad++ == 0) badBytes = now;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
#ifdef _WIN32
    for (const HANDLE h : savers) {
        DWORD code = 1;
        GetExitCodeProcess(h, &code);
        failures += static_cast<int>(code);
        CloseHandle(h);
    }
    CloseHandle(go);
#endif
    std::printf("%d processes x %d saves at once: %d failed, in %.2f s; %d reads, %d not a whole save\n", kSavers,
                kSavesEach, failures, seconds, reads, bad);
    EXPECT_EQ(failures, 0) << "saves failed (the first of each saver above)";
    EXPECT_EQ(bad, 0) << "a read found no whole save, the first:\n" << badBytes;
    EXPECT_EQ(whole.count(ReadFileBytes(SettingsFile())), 1u);
    EXPECT_EQ(Strays(SettingsDir()), std::vector<std::string>()) << "left beside the file";
}

#ifndef _WIN32
namespace {

// Runs f in a child process and gives back the text it returned: for what
// the test's own process must not do (change its user, mount, limit itself).
std::string InChild(const std::function<std::string()>& f) {
    int p[2];
    if (pipe(p) != 0) return "pipe failed";
    const pid_t pid = fork();
    if (pid < 0) return "fork failed";
    if (pid == 0) {
        close(p[0]);
        std::string r;
        try {
            r = f();
        } catch (const std::exception& e) {
            r = std::string("exception: ") + e.what();
        }
        for (size_t off = 0; off < r.size();) {
            const ssize_t n = write(p[1], r.data() + off, r.size() - off);
            if (n <= 0) break;
            off += static_cast<size_t>(n);
        }
        _exit(0);
    }
    close(p[1]);
    std::string r;
    char buf[512];
    for (ssize_t n; (n = read(p[0], buf, sizeof buf)) > 0;) r.append(buf, static_cast<size_t>(n));
    close(p[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status)) return "child died with signal " + std::to_string(WTERMSIG(status));
    return r;
}

constexpr uid_t kNobody = 65534;

// In a child: become an ordinary user, for whom file modes count (root
// writes into read-only files and folders regardless).
std::string BecomeUnprivileged() {
    if (geteuid() != 0) return "";
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
        return std::string("SKIP: cannot become an unprivileged user: ") + strerror(errno);
    return "";
}

// In a child: a private mount namespace with a tmpfs of `size` at `dir`.
std::string MountTmpfs(const std::string& dir, const std::string& size) {
    if (unshare(CLONE_NEWNS) != 0) {
        // Without the right to mount, a user namespace may still give it.
        const uid_t uid = geteuid();
        const gid_t gid = getegid();
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return std::string("SKIP: no private mount namespace here: ") + strerror(errno);
        WriteFileBytes("/proc/self/setgroups", "deny");
        WriteFileBytes("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
        WriteFileBytes("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", dir.c_str(), "tmpfs", 0, ("size=" + size + ",mode=0755").c_str()) != 0)
        return std::string("SKIP: cannot mount a tmpfs here: ") + strerror(errno);
    return "";
}

std::string Check(bool ok, const std::string& what) { return ok ? "" : what + "; "; }

}  // namespace

// Read-only file, read-only folder and a folder that cannot be made, for an
// ordinary user: the error, the old file as it was, nothing left beside it.
TEST_F(SaveFaultsTest, PermissionsOfAnOrdinaryUser) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::string check;  // the folder that must stay empty of strays
    };
    const std::string locked = root_ + "/locked";
    const std::vector<Case> cases = {
        {"read-only file", [&] { ASSERT_EQ(chmod(SettingsFile().c_str(), 0444), 0); }, SettingsDir()},
        {"read-only folder", [&] { ASSERT_EQ(chmod(SettingsDir().c_str(), 0555), 0); }, SettingsDir()},
        {"folder that cannot be made",
         [&] {
             fs::create_directories(locked);
             ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
             setenv("XDG_CONFIG_HOME", (locked + "/config").c_str(), 1);
         },
         locked},
    };
    for (const Case& c : cases) {
        setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
        std::error_code ec;
        fs::permissions(SettingsDir(), fs::perms::owner_all, ec);
        Prepare(TStart::OldFile);
        ASSERT_EQ(lchown(root_.c_str(), kNobody, kNobody), 0);
        for (const auto& e : fs::recursive_directory_iterator(root_))
            ASSERT_EQ(lchown(e.path().c_str(), kNobody, kNobody), 0);
        c.prepare();
        struct stat before;
        ASSERT_EQ(stat(SettingsFile().c_str(), &before), 0);
        const std::string got = InChild([] {
            std::string skip = BecomeUnprivileged();
            if (!skip.empty()) return skip;
            TIniFile ini(kSettingsFileName);
            std::string detail;
            const std::string error = ErrorOf([&] { WriteTrainSlots(ini, NewSlots()); }, &detail);
            return error + "\n" + detail;
        });
        if (got.starts_with("SKIP")) GTEST_SKIP() << got;
        const std::string file = c.check == locked ? locked + "/config/zemtor/Zemtor.INI" : SettingsFile();
        EXPECT_EQ(got, std::string(kWriteError) + "\n" + ShownPath(file) + "\nPermission denied") << c.name;
        EXPECT_EQ(ReadFileBytes(SettingsFile()), kOldFile) << c.name;
        struct stat after;
        ASSERT_EQ(stat(SettingsFile().c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode) << c.name;
        EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
        EXPECT_EQ(Strays(c.check, c.check == locked ? "" : "Zemtor.INI"), std::vector<std::string>()) << c.name;
    }
}

// A read-only mount stops root as well; a full disk stops a save at its
// write. Both on a tmpfs in a private mount namespace, where one can be had.
TEST_F(SaveFaultsTest, ReadOnlyMountAndFullDisk) {
    const std::string mnt = root_ + "/mnt";
    fs::create_directories(mnt);
    const std::string got = InChild([&]() -> std::string {
        std::string r = MountTmpfs(mnt, "64k");
        if (!r.empty()) return r;
        setenv("XDG_CONFIG_HOME", (mnt + "/config").c_str(), 1);
        const std::string dir = mnt + "/config/zemtor", file = dir + "/Zemtor.INI";
        WriteFileBytes(file, kOldFile);

        // Full: fill every block, then save.
        {
            const int fd = open((mnt + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
            const std::string block(4096, 'x');
            while (write(fd, block.data(), block.size()) > 0) {
            }
            while (write(fd, block.data(), 1) > 0) {
            }
            close(fd);
        }
        TIniFile ini(kSettingsFileName);
        std::string detail;
        r += Check(ErrorOf([&] { WriteTrainSlots(ini, NewSlots()); }, &detail) == kWriteError, "full disk: no error");
        r += Check(detail == ShownPath(file) + "\nNo space left on device", "full disk: the box says " + detail);
        r += Check(ReadFileBytes(file) == kOldFile, "full disk: old file changed");
        r += Check(Strays(dir).empty(), "full disk: temporary file left");
        fs::remove(mnt + "/filler");
        r += Check(ErrorOf([&] { WriteTrainSlots(ini, NewSlots()); }).empty(), "room again: the save fails");
        r += Check(ReadFileBytes(file) != kOldFile, "room again: nothing saved");

        // Read-only: even root cannot write.
        WriteFileBytes(file, kOldFile);
        if (mount(nullptr, mnt.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            return r + "cannot remount read-only: " + strerror(errno);
        r += Check(ErrorOf([&] { WriteTrainSlots(ini, NewSlots()); }, &detail) == kWriteError,
                   "read-only mount: no error");
        r += Check(detail == ShownPath(file) + "\nRead-only file system", "read-only mount: the box says " + detail);
        r += Check(ReadFileBytes(file) == kOldFile, "read-only mount: old file changed");
        r += Check(Strays(dir).empty(), "read-only mount: temporary file left");
        // A settings folder that does not exist cannot be made there either.
        setenv("XDG_CONFIG_HOME", (mnt + "/other").c_str(), 1);
        TIniFile elsewhere(kSettingsFileName);
        r += Check(ErrorOf([&] { WriteTrainSlots(elsewhere, NewSlots()); }) == kWriteError,
                   "read-only mount: no error for a folder it cannot make");
        r += Check(!fs::exists(mnt + "/other"), "read-only mount: a folder appeared");
        return r;
    });
    if (got.starts_with("SKIP")) GTEST_SKIP() << got;
    EXPECT_EQ(got, "");
}

// A save keeps the file's owner and group, as an editor does: root saving a
// user's file, directly or through a link, leaves it the user's; a user
// saving another's file of a group they share keeps the group; a user who
// may not give the file its group saves all the same, in a group of theirs.
TEST_F(SaveFaultsTest, OwnerAndGroupKept) {
    if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    constexpr gid_t kShared = 4343;  // a group of no name, which the ordinary user is given
    struct Case {
        const char* what;
        TStart start;
        uid_t owner;
        gid_t group;  // the old file's
        mode_t mode;
        bool byUser;  // saved by nobody, in the group kShared, not by root
        uid_t ownerAfter;
        gid_t groupAfter;
    };
    const Case cases[] = {
        {"root saves a user's file", TStart::OldFile, kNobody, kNobody, kOldMode, false, kNobody, kNobody},
        {"root saves it through a link", TStart::Link, kNobody, kNobody, kOldMode, false, kNobody, kNobody},
        {"root saves a file of ids without names", TStart::OldFile, 4242, kShared, kOldMode, false, 4242, kShared},
        {"a user saves another's file of a group they share", TStart::OldFile, 4242, kShared, 0660, true, kNobody,
         kShared},
        {"a user saves their file of root's group", TStart::OldFile, kNobody, 0, kOldMode, true, kNobody, kNobody},
    };
    fs::create_directories(root_ + "/expect");
    const std::string saved = BytesAfterSave(root_ + "/expect", kOldFile, NewSlots());
    fs::remove_all(root_ + "/expect");
    for (const Case& c : cases) {
        Prepare(c.start);
        if (c.byUser) {
            ASSERT_EQ(lchown(root_.c_str(), kNobody, kNobody), 0);
            for (const auto& e : fs::recursive_directory_iterator(root_))
                ASSERT_EQ(lchown(e.path().c_str(), kNobody, kNobody), 0);
        }
        ASSERT_EQ(chown(Target(c.start).c_str(), c.owner, c.group), 0);
        ASSERT_EQ(chmod(Target(c.start).c_str(), c.mode), 0);
        const auto save = [] {
            TIniFile ini(kSettingsFileName);
            return ErrorOf([&] { WriteTrainSlots(ini, NewSlots()); });
        };
        const std::string error = !c.byUser ? save() : InChild([&]() -> std::string {
            const gid_t groups[] = {kShared};
            if (setgroups(1, groups) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
                return std::string("SKIP: cannot become an unprivileged user: ") + strerror(errno);
            return save();
        });
        if (error.starts_with("SKIP")) GTEST_SKIP() << error;
        EXPECT_EQ(error, "") << c.what;
        EXPECT_EQ(ReadFileBytes(Target(c.start)), saved) << c.what;
        struct stat st;
        ASSERT_EQ(stat(Target(c.start).c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, c.ownerAfter) << c.what;
        EXPECT_EQ(st.st_gid, c.groupAfter) << c.what;
        EXPECT_EQ(st.st_mode & 07777, c.mode) << c.what;
        if (c.start == TStart::Link) {
            EXPECT_TRUE(fs::is_symlink(SettingsFile())) << c.what;
        }
        EXPECT_EQ(Strays(SettingsDir()), std::vector<std::string>()) << c.what;
    }
}

// What stands where the file should be, in the words the error box gives
// under its first line: a folder, a loop of links, a file that will not open.
TEST_F(SaveFaultsTest, WhatStandsInTheWayIsNamed) {
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::string reason;
    };
    const Case cases[] = {
        {"a folder", [&] { fs::create_directories(SettingsFile()); }, "Not a regular file"},
        {"a loop of links",
         [&] {
             fs::create_directories(SettingsDir());
             fs::create_symlink("Zemtor.INI", SettingsFile());
         },
         "Too many levels of symbolic links"},
        {"a file under a file",
         [&] {
             WriteFileBytes(root_ + "/plain", "x");
             setenv("XDG_CONFIG_HOME", (root_ + "/plain").c_str(), 1);
         },
         "Not a directory"},
    };
    for (const Case& c : cases) {
        setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
        std::error_code ec;
        fs::remove_all(root_ + "/config", ec);
        c.prepare();
        TIniFile ini(kSettingsFileName);
        std::string detail;
        EXPECT_EQ(ErrorOf([&] { WriteTrainSlots(ini, NewSlots()); }, &detail), kWriteError) << c.what;
        EXPECT_EQ(detail, ShownPath(ini.Path()) + "\n" + c.reason) << c.what;
    }
}

// A file size limit fails the write for root too, on any machine.
TEST_F(SaveFaultsTest, FileSizeLimit) {
    Prepare(TStart::OldFile);
    const std::string got = InChild([] {
        signal(SIGXFSZ, SIG_IGN);  // the write then fails with EFBIG instead of killing us
        const rlimit limit{64, 64};
        setrlimit(RLIMIT_FSIZE, &limit);
        TIniFile ini(kSettingsFileName);
        return ErrorOf([&] { WriteTrainSlots(ini, NewSlots()); });
    });
    EXPECT_EQ(got, kWriteError);
    ExpectUntouched(TStart::OldFile, "file size limit");
}

// Saves killed at random moments, again and again: the file is always one
// whole save or the other. ZEMTOR_SAVE_KILLS sets how many (the long run
// asks for thousands).
TEST_F(SaveFaultsTest, KilledAtRandomMoments) {
    int kills = 100;
    if (const char* n = std::getenv("ZEMTOR_SAVE_KILLS")) kills = std::max(1, std::atoi(n));
    const TTrainSlots a = NewSlots("311"), b = NewSlots("333");
    TIniFile ini(kSettingsFileName);
    // How long a save takes here, so the kills fall all over the saves.
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i) WriteTrainSlots(ini, i % 2 ? a : b);
    const auto perSave = (std::chrono::steady_clock::now() - t0) / 10;
    const std::string bytesA = ReadFileBytes(SettingsFile());
    WriteTrainSlots(ini, b);
    const std::string bytesB = ReadFileBytes(SettingsFile());
    WriteTrainSlots(ini, a);
    ASSERT_NE(bytesA, bytesB);

    std::mt19937 random(20240611);
    const auto longest = std::chrono::duration_cast<std::chrono::microseconds>(perSave * 4).count() + 200;
    std::uniform_int_distribution<long> delay(0, longest);
    int sawA = 0, sawB = 0, midSave = 0;  // midSave: kills that left a temporary file
    std::set<std::string> temps;
    for (int k = 0; k < kills; ++k) {
        KillASave(
            [&](pid_t pid) {
                const timespec ts{0, delay(random) * 1000};
                nanosleep(&ts, nullptr);
                kill(pid, SIGKILL);
            },
            [&] {
                TIniFile mine(kSettingsFileName);
                for (;;) {
                    WriteTrainSlots(mine, b);
                    WriteTrainSlots(mine, a);
                }
            });
        if (::testing::Test::HasFatalFailure()) return;
        const std::string now = ReadFileBytes(SettingsFile());
        if (now == bytesA) ++sawA;
        else if (now == bytesB) ++sawB;
        else {
            ADD_FAILURE() << "kill " << k << " left\n" << now;
            return;
        }
        for (const std::string& t : Strays(SettingsDir())) midSave += temps.insert(t).second;
    }
    WriteTrainSlots(ini, NewSlots("444"));  // a save that changes nothing would not write
    EXPECT_EQ(Strays(SettingsDir()), std::vector<std::string>());
    std::printf("%d kills: %d left the one save, %d the other, %d fell inside a save\n", kills, sawA, sawB, midSave);
    if (kills >= 100) {
        EXPECT_GT(midSave, 0) << "no kill fell inside a save: the test proves nothing";
    }
}
#endif
