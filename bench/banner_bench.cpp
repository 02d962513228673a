// The banner's frame: one paint of a 1920x50 banner holding a 2134-pixel
// train picture, in both modes and all four directions, against a plain
// fill and copy of the same band (the least a frame can cost), and one tick.
// A banner paints straight into the form's surface; a descendant (and a
// banner partly hidden) through its own buffer, measured apart.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "banner/Banner.h"
#include "platform/ui/Application.h"
#include "platform/graphics/Bmp.h"
#include "platform/ui/Forms.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "resources/Embedded.h"

using namespace zemtor;

namespace {

constexpr int kW = 1920, kH = 50, kPicture = 2134;

// A descendant: its paints go through the buffer.
class TBenchBanner : public TBanner {
public:
    using TBanner::TBanner;
    using TBanner::Paint;
};

// The longest built-in vehicle is exactly that long.
TBitmap TrainPicture() {
    const resources::Blob* blob = resources::Find("vehicles/EUROMED.bmp");
    if (!blob) throw Exception("no EUROMED picture");
    TBitmap b = LoadBmp(blob->data, blob->size);
    if (b.Width() != kPicture || b.Height() != kH) throw Exception("EUROMED picture of another size");
    return b;
}

// One application with a shown 1920x50 form and a banner filling it.
struct Stage {
    std::unique_ptr<TApplication> app;
    TForm* form = nullptr;
    TBanner* banner = nullptr;

    Stage(bool noGap, TScrollDirection d, int at = -1, bool buffered = false) {
        app = std::make_unique<TApplication>(std::make_unique<THeadlessBackend>(TSize{kW, kH}));
        form = app->CreateForm<TForm>();
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, kW, kH);
        form->SetColor(clBlack);
        banner = buffered ? form->Make<TBenchBanner>() : form->Make<TBanner>();
        banner->SetParent(form);
        banner->SetBounds(0, 0, kW, kH);
        banner->SetColor(clBlack);
        banner->SetParentColor(false);
        banner->SetScrollInterval(1);
        banner->SetNoGap(noGap);
        banner->SetScrollDirection(d);
        const TBitmap pic = TrainPicture();
        banner->SetBitmap(pic);
        form->Show();
        app->ProcessMessages();
        // A position where the picture covers the whole band: one copy in
        // gap mode, two in no-gap mode (horizontal); wholly inside (vertical).
        const int want = at >= 0 ? at : IsHorizontal(d) ? (noGap ? 1000 : 2000) : kH;
        banner->SetScrollPixels(static_cast<uint16_t>((want - banner->ScrollPosition() + 65536) % 65536));
        banner->ScrollTick();
        banner->SetEnabled(false);
        app->FlushPresents();
    }
};

void BM_FillAndCopyBand(benchmark::State& state) {
    Stage stage(false, sdRightToLeft);
    TBitmap band(kW, kH);
    TBitmap& surface = stage.form->MutableSurface();
    TColor c = 0;
    for (auto _ : state) {
        band.FillRect({0, 0, kW, kH}, c++);
        surface.CopyRect(0, 0, band, {0, 0, kW, kH});
        benchmark::DoNotOptimize(surface.ScanLine(0));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kW} * kH * 4);
}
BENCHMARK(BM_FillAndCopyBand);

// The same with the C library's memset and memcpy (a black band).
void BM_MemsetAndMemcpyBand(benchmark::State& state) {
    Stage stage(false, sdRightToLeft);
    TBitmap band(kW, kH);
    TBitmap& surface = stage.form->MutableSurface();
    for (auto _ : state) {
        std::memset(band.ScanLine(0), 0, size_t{kW} * kH * 4);
        std::memcpy(surface.ScanLine(0), band.ScanLine(0), size_t{kW} * kH * 4);
        benchmark::DoNotOptimize(surface.ScanLine(0));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kW} * kH * 4);
}
BENCHMARK(BM_MemsetAndMemcpyBand);

// As a tick paints: Repaint, which paints the banner alone.
void BM_Paint(benchmark::State& state) {
    const bool noGap = state.range(0) != 0;
    const auto d = static_cast<TScrollDirection>(state.range(1));
    Stage stage(noGap, d);
    for (auto _ : state) {
        stage.banner->Repaint();
        benchmark::DoNotOptimize(stage.form->Surface().ScanLine(0));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kW} * kH * 4);
    static const char* names[] = {"RightToLeft", "LeftToRight", "TopToBottom", "BottomToTop"};
    state.SetLabel(std::string(noGap ? "no-gap " : "gap ") + names[d]);
}
BENCHMARK(BM_Paint)->ArgsProduct({{0, 1}, {0, 1, 2, 3}});

// A descendant's paint, composed in the buffer and copied.
void BM_PaintBuffered(benchmark::State& state) {
    const bool noGap = state.range(0) != 0;
    Stage stage(noGap, sdRightToLeft, -1, true);
    for (auto _ : state) {
        static_cast<TBenchBanner*>(stage.banner)->Paint();
        benchmark::DoNotOptimize(stage.form->Surface().ScanLine(0));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kW} * kH * 4);
    state.SetLabel(noGap ? "no-gap RightToLeft" : "gap RightToLeft");
}
BENCHMARK(BM_PaintBuffered)->Arg(0)->Arg(1);

// Gap mode while the picture comes in: mostly background.
void BM_PaintEntering(benchmark::State& state) {
    Stage stage(false, sdRightToLeft, 100);
    for (auto _ : state) {
        stage.banner->Repaint();
        benchmark::DoNotOptimize(stage.form->Surface().ScanLine(0));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kW} * kH * 4);
    state.SetLabel("gap RightToLeft at 100");
}
BENCHMARK(BM_PaintEntering);

// One timer event as the loop runs it: advance, repaint, present the band.
void BM_Tick(benchmark::State& state) {
    Stage stage(state.range(0) != 0, sdRightToLeft);
    stage.banner->SetScrollPixels(3);
    for (auto _ : state) {
        stage.banner->ScrollTick();
        stage.app->FlushPresents();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kW} * kH * 4);
    state.SetLabel(state.range(0) ? "no-gap" : "gap");
}
BENCHMARK(BM_Tick)->Arg(0)->Arg(1);

}  // namespace
