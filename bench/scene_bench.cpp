// The scene's costs: building a train picture from the settings file (once
// per run, and linear in the train's length), and one step of the animation
// of six trains on a 1920 by 1080 screen and in a preview pane (what every
// tick costs us before the display takes over).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "banner/Banner.h"
#include "platform/ui/Application.h"
#include "platform/files/IniFile.h"
#include "platform/backend/Viewport.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "scene/TrainAssembly.h"
#include "scene/USalva.h"
#include "tests/support/TempDir.h"

using namespace zemtor;

namespace {

// A settings file of its own in a temporary folder, for the run's lifetime.
class TempSettings {
public:
    TempSettings() {
        std::filesystem::create_directories(dir_ / "zemtor");
        setenv("XDG_CONFIG_HOME", dir_.Path().c_str(), 1);
    }
    void Write(const std::string& text) { std::ofstream(dir_ / "zemtor/Zemtor.INI", std::ios::binary) << text; }

private:
    zemtor::test::TTempDir dir_{"zemtor-bench"};
};

// 200 wagons of short and long names alike, in under 1023 characters.
std::string TwoHundredWagons() {
    const char* const names[] = {"J", "X", "311", "9000", "TOLVA", "CIS1", "444", "CON2", "EUROMED", "470"};
    std::string list;
    for (int i = 0; i < 200; ++i) list += std::string(names[i % 10]) + ",";
    return list;
}

// The longest wagon list a value can hold (1023 characters) of the widest
// vehicle: 127 EUROMED, 271 018 pixels.
std::string LongestWagonList() {
    std::string list;
    while (list.size() + 8 <= 1023) list += "EUROMED,";
    return list;
}

void BuildSlot(benchmark::State& state, const std::string& wagons) {
    TempSettings settings;
    settings.Write("[Tren1]\nTitular=269\nDT=269\nComposicion=" + wagons + "\nDireccion=Derecha\nVelocidad=3\n");
    const TIniFile ini("Zemtor.INI");
    TBanner banner(nullptr);
    int64_t pixels = 0;
    for (auto _ : state) {
        TBitmap train = BuildTrainPicture(ini, 1, banner);
        pixels = train.Width();
        benchmark::DoNotOptimize(train.ScanLine(0));
    }
    state.counters["width"] = static_cast<double>(pixels);
    state.SetBytesProcessed(state.iterations() * pixels * kTrainHeight * 4);
}

void BM_BuildTrainPicture200Vehicles(benchmark::State& state) { BuildSlot(state, TwoHundredWagons()); }
BENCHMARK(BM_BuildTrainPicture200Vehicles)->Unit(benchmark::kMillisecond);

void BM_BuildTrainPictureLongestWagonList(benchmark::State& state) { BuildSlot(state, LongestWagonList()); }
BENCHMARK(BM_BuildTrainPictureLongestWagonList)->Unit(benchmark::kMillisecond);

// Growth with the number of vehicles: it must be linear, so the time per
// vehicle stays flat and the fitted complexity is O(N). Doubling N keeps the
// same place on the storage's doubling steps, so the sizes compare alike.
void BM_AssembleTrainOfN(benchmark::State& state) {
    const std::vector<std::string> list(static_cast<size_t>(state.range(0)), "9000");
    for (auto _ : state) {
        TBitmap train = AssembleTrain(list);
        benchmark::DoNotOptimize(train.ScanLine(0));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_AssembleTrainOfN)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Arg(400)
    ->Arg(800)
    ->Arg(1600)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// One tick of the running scene: six banners 1920 wide step and redraw,
// and the frame reaches the (headless) screen.
void BM_SceneStep1920(benchmark::State& state) {
    TempSettings settings;
    std::string ini;
    for (int k = 1; k <= 6; ++k)
        ini += "[Tren" + std::to_string(k) + "]\nTitular=269\nDT=269\nComposicion=" + TwoHundredWagons() +
               "\nDireccion=" + (k % 2 ? "Izquierda" : "Derecha") + "\nVelocidad=" + std::to_string(k % 5 + 1) + "\n";
    settings.Write(ini);
    auto backend = std::make_unique<THeadlessBackend>(TSize{1920, 1080});
    THeadlessBackend* screen = backend.get();
    TApplication app(std::move(backend));
    auto* form = app.CreateForm<TSalvapantallas>();
    form->Show();
    app.ProcessMessages();
    for (auto _ : state) {
        screen->AdvanceUs(TApplication::TimerTickUs);
        app.ProcessMessages();
    }
    state.counters["ticks/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SceneStep1920)->Unit(benchmark::kMicrosecond);

// The same step for xscreensaver's 320 by 200 preview pane (our 893 by 558,
// scaled down), two ways: the scene composed at our size and each frame's
// regions scaled down as the display's driver did it, and the scene
// composing at the pane's own size (the driver telling the form of the
// pane). The frames are the same pixels (tests/pane_test.cpp).
class TPreviewBackend : public THeadlessBackend {
public:
    TPreviewBackend(const TViewport& view, bool toldOfPane)
        : THeadlessBackend(view.Logical), view_(view), told_(toldOfPane), pane_(view.Physical.cx, view.Physical.cy) {
        scaler_.SetViewport(view);
    }
    std::optional<TViewport> PaneViewport(TWindowId) override {
        return told_ ? std::optional<TViewport>(view_) : std::nullopt;
    }
    void PresentRegions(TWindowId, const TBitmap& surface, const TRect* regions, int count) override {
        for (int i = 0; i < count; ++i) {
            if (told_) {
                // The pane's pixels already: copied as they are.
                pane_.CopyRect(regions[i].Left, regions[i].Top, surface, regions[i]);
                continue;
            }
            scaler_.Draw(surface, ToPhysical(view_, regions[i]), pane_.ScanLine(0),
                         static_cast<size_t>(pane_.Stride()));
        }
    }

private:
    TViewport view_;
    bool told_;
    TPixelScaler scaler_;
    TBitmap pane_;
};

void PreviewStep(benchmark::State& state, bool toldOfPane) {
    TempSettings settings;
    std::string ini;
    for (int k = 1; k <= 6; ++k)
        ini += "[Tren" + std::to_string(k) + "]\nTitular=269\nDT=269\nComposicion=" + TwoHundredWagons() +
               "\nDireccion=" + (k % 2 ? "Izquierda" : "Derecha") + "\nVelocidad=" + std::to_string(k % 5 + 1) + "\n";
    settings.Write(ini);
    const TViewport view = MakeViewport({320, 200}, 1, TSalvapantallas::kSceneRows);
    auto backend = std::make_unique<TPreviewBackend>(view, toldOfPane);
    THeadlessBackend* screen = backend.get();
    TApplication app(std::move(backend));
    auto* form = app.CreateForm<TSalvapantallas>();
    form->Show();
    app.ProcessMessages();
    for (auto _ : state) {
        screen->AdvanceUs(TApplication::TimerTickUs);
        app.ProcessMessages();
    }
    state.counters["ticks/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}
void BM_PreviewStepScaledDown(benchmark::State& state) { PreviewStep(state, false); }
BENCHMARK(BM_PreviewStepScaledDown)->Unit(benchmark::kMicrosecond);
void BM_PreviewStepComposedInPane(benchmark::State& state) { PreviewStep(state, true); }
BENCHMARK(BM_PreviewStepComposedInPane)->Unit(benchmark::kMicrosecond);

}  // namespace
