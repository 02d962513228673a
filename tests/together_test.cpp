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
#include <string>

#include "tests/support/Settings.h"
#include "dialog/UConfig.h"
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
    std::printf("%d scenes read while the dialog saved %d times; trains seen: %d of one set, %d of the other\n", scenes,
                saved, sawA, sawB);
    EXPECT_GE(saved, 20) << "the dialog hardly saved: the test proves little";
    EXPECT_GT(sawA, 0);
    EXPECT_GT(sawB, 0);
}
