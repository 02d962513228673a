// The scene left running, on the virtual clock: six long trains, two of them
// longer than the 16-bit scroll position can count, tick after tick. At the
// end every banner stands where the scroll rules put it, the screen shows
// each train there, and the heap holds what it held after the first minute.
// ZEMTOR_SOAK_TICKS sets the ticks; the long run asks for 8 hours' worth
// (1 843 200 at 64 a second).
#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator keeps its own count (gcc ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "tests/support/Settings.h"
#include "scene/USalva.h"
#include "settings/TrainSettings.h"
#include "tests/support/Headless.h"

using namespace zemtor;
using zemtor::test::HeadlessApp;
using zemtor::test::WriteFileBytes;

namespace {

// Bytes the program holds on its heap now.
size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#elif defined(_WIN32)
    // The C runtime's heap, block by block.
    _HEAPINFO info{};
    size_t used = 0;
    while (_heapwalk(&info) == _HEAPOK)
        if (info._useflag == _USEDENTRY) used += info._size;
    return used;
#else
    return mallinfo2().uordblks;
#endif
}

std::string Repeat(const std::string& names, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += names;
    return s;
}

// One banner as the rules move it: the position advances by the speed each
// tick, modulo 65536, and a pass that goes beyond picture plus banner starts
// again at 0 (gap mode, never only once).
struct TModel {
    uint32_t position, speed, extent;  // extent: picture width + banner width
    void Tick() {
        position = (position + speed) & 0xFFFF;
        if (extent < position) position = 0;
    }
};

// The frame the banner shows at `position` (gap mode): the train's leading
// copy at W - P running left, at P - PW running right, on black.
TBitmap ExpectedBand(const TBitmap& train, int width, uint16_t position, TScrollDirection d) {
    TBitmap band(width, 50);
    band.FillRect({0, 0, width, 50}, clBlack);
    const int x = d == sdRightToLeft ? width - position : position - train.Width();
    band.Draw(x, 0, train);
    return band;
}

}  // namespace

class SoakTest : public zemtor::test::SettingsDirTest {};

TEST_F(SoakTest, SixLongTrainsForHours) {
    uint64_t ticks = 20000;  // past the wrap of the fastest long train
    if (const char* t = std::getenv("ZEMTOR_SOAK_TICKS")) ticks = std::strtoull(t, nullptr, 10);
    const uint64_t minute = uint64_t{64} * 60;

    // 31 EUROMED (66 154 pixels) are more than the position can count: those
    // trains never end a pass, the position wraps at 65 536.
    const std::string euromed = Repeat("EUROMED,", 31);
    WriteFileBytes(SettingsFile(), "[Tren1]\nTitular=EUROMED\nComposicion=" + euromed +
                                       "\nDireccion=Izquierda\nVelocidad=5\n"
                                       "[Tren2]\nTitular=269\nDT=269\nComposicion=" +
                                       Repeat("9000,9001,9002,9004,", 12) +
                                       "\nDireccion=Derecha\nVelocidad=3\n"
                                       "[Tren3]\nTitular=311\nComposicion=" +
                                       Repeat("TOLVA,", 60) +
                                       "\nDireccion=Izquierda\nVelocidad=1\n"
                                       "[Tren4]\nTitular=333\nComposicion=" +
                                       Repeat("CIS1,CON1,CON2,CIS2,", 10) +
                                       "\nDireccion=Derecha\nVelocidad=65540\n"
                                       "[Tren5]\nComposicion=" +
                                       euromed +
                                       "\nDireccion=Derecha\nVelocidad=2\n"
                                       "[Tren6]\nTitular=Ttaller\nComposicion=" +
                                       Repeat("432,444,593-2,470,", 8) + "\nDireccion=Izquierda\nVelocidad=0x3\n");

    const int width = 320;
    HeadlessApp ui({width, 600});
    ui.Backend().MoveMouse(100, 100);
    auto* scene = ui.App().CreateForm<TSalvapantallas>();
    ui.Show(scene);

    std::vector<TModel> model;
    std::vector<TBitmap> trains;
    for (int k = 1; k <= kTrainSlotCount; ++k) {
        TBanner* b = scene->TrackBanner(k);
        ASSERT_TRUE(b->Bitmap() && b->Enabled()) << "track " << k;
        trains.push_back(*b->Bitmap());
        model.push_back({b->ScrollPosition(), b->ScrollPixels(), static_cast<uint32_t>(b->Bitmap()->Width() + width)});
    }
    ASSERT_GT(model[0].extent, 65535u);
    ASSERT_GT(model[4].extent, 65535u);

    size_t heapAfterAMinute = 0;
    for (uint64_t done = 0; done < ticks;) {
        const uint64_t step = std::min<uint64_t>(ticks - done, done < minute ? minute - done : uint64_t{64} * 600);
        ui.Ticks(static_cast<int>(step));
        for (uint64_t i = 0; i < step; ++i)
            for (TModel& m : model) m.Tick();
        done += step;
        if (done == minute) heapAfterAMinute = HeapInUse();
        ASSERT_TRUE(ui.App().MainForm() == scene && scene->Visible()) << "the scene ended after " << done << " ticks";
    }

    const size_t heapAtTheEnd = HeapInUse();

    for (int k = 1; k <= kTrainSlotCount; ++k) {
        SCOPED_TRACE("track " + std::to_string(k));
        TBanner* b = scene->TrackBanner(k);
        EXPECT_EQ(b->ScrollPosition(), model[k - 1].position);
        const TBitmap want = ExpectedBand(trains[k - 1], width, b->ScrollPosition(), b->ScrollDirection());
        const int top = 100 * (k - 1) + 1;
        for (int y = 0; y < 50; y += 7)
            for (int x = 0; x < width; ++x)
                if (ui.Pixel(x, top + y) != want.Pixel(x, y)) {
                    ADD_FAILURE() << "screen (" << x << ", " << top + y << ") is "
                                  << HeadlessApp::Hex(ui.Pixel(x, top + y)) << ", the train there is "
                                  << HeadlessApp::Hex(want.Pixel(x, y));
                    y = 50;
                    break;
                }
    }
    if (ticks >= 2 * minute) {
        EXPECT_EQ(heapAtTheEnd, heapAfterAMinute) << "the heap changed after the first minute";
    }
    std::printf("%llu ticks; heap %zu bytes after the first minute, %zu at the end\n",
                static_cast<unsigned long long>(ticks), heapAfterAMinute, heapAtTheEnd);
}
