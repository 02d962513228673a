// The built-in pictures: a vehicle copy should cost about a copy of its
// pixels (the decode happens once), and a whole train of all 21 vehicles is
// built vehicle by vehicle in linear time.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/graphics/Bmp.h"
#include "resources/Embedded.h"
#include "settings/BuiltInBitmaps.h"
#include "settings/VehicleCatalogue.h"

using namespace zemtor;

namespace {

constexpr int64_t kEuromedBytes = int64_t{2134} * 50 * 4;

void BM_LoadVehicleBitmapEuromed(benchmark::State& state) {
    benchmark::DoNotOptimize(LoadVehicleBitmap("EUROMED"));  // first use decodes the store
    for (auto _ : state) {
        TBitmap b = LoadVehicleBitmap("EUROMED");
        benchmark::DoNotOptimize(b.ScanLine(0));
    }
    state.SetBytesProcessed(state.iterations() * kEuromedBytes);
}
BENCHMARK(BM_LoadVehicleBitmapEuromed);

// The floor: allocating and copying the same pixels by hand.
void BM_MemcpyEuromedPixels(benchmark::State& state) {
    const std::vector<uint32_t> src(size_t{2134} * 50, 0x123456);
    for (auto _ : state) {
        std::vector<uint32_t> dst(src.size());
        std::memcpy(dst.data(), src.data(), src.size() * 4);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetBytesProcessed(state.iterations() * kEuromedBytes);
}
BENCHMARK(BM_MemcpyEuromedPixels);

// What every copy would cost without the cache: decoding the BMP file.
void BM_DecodeEuromedBmp(benchmark::State& state) {
    const resources::Blob* blob = resources::Find("vehicles/EUROMED.bmp");
    for (auto _ : state) {
        TBitmap b = LoadBmp(blob->data, blob->size);
        benchmark::DoNotOptimize(b.ScanLine(0));
    }
    state.SetBytesProcessed(state.iterations() * kEuromedBytes);
}
BENCHMARK(BM_DecodeEuromedBmp);

// A train of all 21 vehicles, joined one after another into one picture 50
// pixels high, the way the scene assembles its trains.
void BM_TrainOfAll21Vehicles(benchmark::State& state) {
    std::vector<std::string> names;
    for (int c = 0; c < VehicleCatalogue::Count(); ++c)
        for (std::string_view n : VehicleCatalogue::Names(c)) names.emplace_back(n);
    int64_t width = 0;
    for (auto _ : state) {
        TBitmap train;
        train.SetHeight(50);
        for (const std::string& name : names) {
            const TBitmap v = LoadVehicleBitmap(name);
            const int x = train.Width();
            train.SetWidth(x + v.Width());
            train.CopyRect(x, 0, v, {0, 0, v.Width(), v.Height()});
        }
        width = train.Width();
        benchmark::DoNotOptimize(train.ScanLine(0));
    }
    state.counters["train_width"] = static_cast<double>(width);
    state.SetBytesProcessed(state.iterations() * width * 50 * 4);
}
BENCHMARK(BM_TrainOfAll21Vehicles);

}  // namespace
