// The scene and the dialog at once, as when someone composes trains while
// the screensaver keeps starting: a dialog process saves again and again,
// each time with the other of two sets of trains, while scenes start and
// read the file. Every read must see a whole file: each train is one of the
// two saved ones, never the defaults of a file that was missing or cut.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "tests/support/Settings.h"
#include "dialog/UConfig.h"
#include "platform/core/Core.h"
#include "scene/USalva.h"
#include "settings/BuiltInBitmaps.h"
#include "settings/TrainSettings.h"
#include "tests/support/Headless.h"

using namespace zemtor;
using zemtor::test::HeadlessApp;

namespace {

// Two sets of six trains that differ in every key a scene can tell apart:
// the leading vehicle (the picture's width) and the speed. Both run left,
// which a missing key would turn to the right.
const char* const kLeadA[] = {"311", "269", "333", "444", "470", "9000"};
const char* const kLeadB[] = {"432", "EUROMED", "J", "X", "TOLVA", "CIS1"};
constexpr int kSpeedA = 2, kSpeedB = 4;

TTrainSlots Set(bool b) {
    TTrainSlots s;
    for (int k = 0; k < kTrainSlotCount; ++k)
        s[static_cast<size_t>(k)] = {b ? kLeadB[k] : kLeadA[k], "", {}, TTrainDirection::Left, b ? kSpeedB : kSpeedA};
    return s;
}

int WidthOf(const char* name) { return LoadVehicleBitmap(name).Width(); }

}  // namespace

class TogetherTest : public zemtor::test::SettingsDirTest {};

TEST_F(TogetherTest, ScenesReadWholeFilesWhileTheDialogSaves) {
    {
        TIniFile ini(kSettingsFileName);
        WriteTrainSlots(ini, Set(false));
    }
    // The dialog's saves so far, counted where both processes see it.
    auto* saves = static_cast<std::atomic<int>*>(
        mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(saves, MAP_FAILED);
    new (saves) std::atomic<int>(0);

    const pid_t dialog = fork();
    ASSERT_GE(dialog, 0);
    if (dialog == 0) {
        // The dialog as a person uses it: opened (it loads the six pages),
        // the pages composed, OK (the save, and the dialog closes).
        for (int n = 1;; ++n) {
            HeadlessApp ui({1024, 768});
            auto* d = ui.App().CreateForm<TConfiguracion>();
            ui.Show(d);
            const TTrainSlots slots = Set(n % 2 == 1);
            for (int page = 0; page < kTrainSlotCount; ++page) d->ShowSlot(page, slots[static_cast<size_t>(page)]);
            d->SpeedButton1Click(d->SpeedButton1);
            ui.Process();
            saves->fetch_add(1);
        }
    }

    int scenes = 0, sawA = 0, sawB = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    while ((std::chrono::steady_clock::now() < end || saves->load() < 20) && !HasFailure()) {
        HeadlessApp ui({640, 600});
        auto* scene = ui.App().CreateForm<TSalvapantallas>();
        ++scenes;
        for (int k = 1; k <= kTrainSlotCount; ++k) {
            const TBanner* b = scene->TrackBanner(k);
            const int w = b->Bitmap() ? b->Bitmap()->Width() : -1;
            const bool a = w == WidthOf(kLeadA[k - 1]), bb = w == WidthOf(kLeadB[k - 1]);
            EXPECT_TRUE(a || bb) << "scene " << scenes << ", track " << k << ": a train " << w << " wide";
            EXPECT_TRUE(b->ScrollPixels() == kSpeedA || b->ScrollPixels() == kSpeedB)
                << "scene " << scenes << ", track " << k << ": speed " << b->ScrollPixels();
            EXPECT_EQ(b->ScrollDirection(), sdRightToLeft) << "scene " << scenes << ", track " << k;
            sawA += a;
            sawB += bb;
        }
        if (std::chrono::steady_clock::now() > end + std::chrono::seconds(60)) break;  // a stuck dialog
    }
    kill(dialog, SIGKILL);
    waitpid(dialog, nullptr, 0);
    const int saved = saves->load();
    munmap(saves, sizeof(std::atomic<int>));
    std::printf("%d scenes read while the dialog saved %d times; trains seen: %d of one set, %d of the other\n",
                scenes, saved, sawA, sawB);
    EXPECT_GE(saved, 20) << "the dialog hardly saved: the test proves little";
    EXPECT_GT(sawA, 0);
    EXPECT_GT(sawB, 0);
}

namespace {

// The trains saver `who` saves on its turn `turn`: each of them has two sets
// of its own, so that every whole file tells whose save it is.
TTrainSlots SetOf(int who, int turn) {
    TTrainSlots s = Set(turn % 2 == 1);
    s[0].DT = "saver " + std::to_string(who);
    s[1].Composicion = {kLeadA[who % kTrainSlotCount], kLeadB[turn % 2]};
    return s;
}

}  // namespace

// Several dialogs' OK at the same moment, as when two are open, or a script
// saves in a loop: 8 processes save 300 times each through the settings' own
// save, all at once, while this one reads the file again and again. Every
// save succeeds (a save's temporary file is never taken for a dead one's),
// and every read finds one whole save: never a torn or a missing file.
TEST_F(TogetherTest, ManySavesAtOnceAllSucceedAndEveryReadIsWhole) {
    constexpr int kSavers = 8, kSaves = 300;
    const std::string keep = "[Other]\nkeep=1\n";
    // The bytes of each possible save, made beside the real file: a save
    // erases the six slots and writes them anew after the other sections, so
    // its bytes depend on its trains only, whichever save came before.
    std::set<std::string> whole;
    const std::string scratch = root_ + "/scratch.ini";
    for (int who = 0; who < kSavers; ++who)
        for (int turn = 0; turn < 2; ++turn) {
            std::string bytes[2];
            for (int before = 0; before < 2; ++before) {
                zemtor::test::WriteFileBytes(scratch, keep);
                TIniFile ini(scratch);
                WriteTrainSlots(ini, SetOf((who + 1 + before) % kSavers, turn + 1));
                WriteTrainSlots(ini, SetOf(who, turn));
                bytes[before] = zemtor::test::ReadFileBytes(scratch);
            }
            ASSERT_EQ(bytes[0], bytes[1]);
            whole.insert(bytes[0]);
        }
    ASSERT_EQ(whole.size(), 2u * kSavers);
    zemtor::test::WriteFileBytes(SettingsFile(), *whole.begin());

    struct Shared {
        std::atomic<int> failures, finished;
        char firstError[256];
    };
    auto* shared = static_cast<Shared*>(
        mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(shared, MAP_FAILED);
    new (shared) Shared{{0}, {0}, {}};
    // The savers start together: each waits until this end of the pipe closes.
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    std::vector<pid_t> savers;
    for (int who = 0; who < kSavers; ++who) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(start[1]);
            char c;
            while (read(start[0], &c, 1) < 0 && errno == EINTR) {}
            for (int turn = 0; turn < kSaves; ++turn) {
                try {
                    TIniFile ini(kSettingsFileName);
                    WriteTrainSlots(ini, SetOf(who, turn));
                } catch (const Exception& e) {
                    if (shared->failures.fetch_add(1) == 0)
                        std::snprintf(shared->firstError, sizeof shared->firstError, "saver %d, save %d: %s",
                                      who, turn, e.what());
                }
            }
            shared->finished.fetch_add(1);
            _exit(0);
        }
        savers.push_back(pid);
    }
    close(start[0]);
    const auto t0 = std::chrono::steady_clock::now();
    close(start[1]);
    int reads = 0, bad = 0;
    std::string badBytes;
    while (shared->finished.load() < kSavers) {
        const std::string now = zemtor::test::ReadFileBytes(SettingsFile());
        ++reads;
        if (!whole.count(now) && bad++ == 0) badBytes = now;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    for (const pid_t pid : savers) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a saver ended with status " << status;
    }
    const int failures = shared->failures.load();
    const std::string firstError = shared->firstError;
    munmap(shared, sizeof(Shared));
    std::printf("%d processes x %d saves at once: %d failed, in %.2f s; %d reads, %d not a whole save\n", kSavers,
                kSaves, failures, seconds, reads, bad);
    EXPECT_EQ(failures, 0) << "the first: " << firstError;
    EXPECT_EQ(bad, 0) << "the first read that was no whole save:\n" << badBytes;
    EXPECT_TRUE(whole.count(zemtor::test::ReadFileBytes(SettingsFile())));
    // Nothing of theirs stays beside the file.
    EXPECT_EQ(zemtor::test::OtherEntries(SettingsDir(), "Zemtor.INI"), 0);
}
