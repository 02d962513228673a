// What drawing our pixels at another size costs, per frame of the scene:
// the six train bands that change every tick, and a whole frame (after a
// resize or an exposure), for the settings program's preview pane (averaged
// down), a scale of 2 on a 3840 by 2160 screen (blocks), and scale 2 fitted
// into 1080 rows (averaged up).
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/backend/Viewport.h"

using namespace zemtor;

namespace {

TBitmap Scene(TSize s) {
    TBitmap b(s.cx, s.cy);
    for (int y = 0; y < s.cy; ++y)
        for (int x = 0; x < s.cx; ++x) b.SetPixel(x, y, RGB(x * 5 + y, y * 3, x ^ y));
    return b;
}

void Frame(benchmark::State& state, TSize physical, int scale, bool bandsOnly) {
    const TViewport v = MakeViewport(physical, scale, 558);
    const TBitmap src = Scene(v.Logical);
    TPixelScaler scaler;
    scaler.SetViewport(v);
    std::vector<uint32_t> display(static_cast<size_t>(physical.cx) * static_cast<size_t>(physical.cy));
    std::vector<TRect> rects;
    if (bandsOnly) {
        for (int k = 0; k < 6; ++k) rects.push_back(ToPhysical(v, {0, 100 * k + 1, v.Logical.cx, 100 * k + 51}));
    } else {
        rects.push_back({0, 0, physical.cx, physical.cy});
    }
    int64_t pixels = 0;
    for (auto _ : state) {
        for (const TRect& r : rects) {
            scaler.Draw(src, r, display.data(), static_cast<size_t>(physical.cx));
            pixels += int64_t{r.Width()} * r.Height();
        }
        benchmark::ClobberMemory();
    }
    state.counters["display_px/s"] = benchmark::Counter(static_cast<double>(pixels), benchmark::Counter::kIsRate);
}

void BM_PreviewBands(benchmark::State& s) { Frame(s, {320, 200}, 1, true); }
void BM_PreviewWhole(benchmark::State& s) { Frame(s, {320, 200}, 1, false); }
void BM_Scale2Bands(benchmark::State& s) { Frame(s, {3840, 2160}, 2, true); }
void BM_Scale2Whole(benchmark::State& s) { Frame(s, {3840, 2160}, 2, false); }
void BM_Scale2FittedBands(benchmark::State& s) { Frame(s, {1920, 1080}, 2, true); }

}  // namespace

BENCHMARK(BM_PreviewBands)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PreviewWhole)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Scale2Bands)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Scale2Whole)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Scale2FittedBands)->Unit(benchmark::kMicrosecond);
