// The text engine: measuring a text in a font that was used before (the
// banner and the dialog's labels measure again and again), and drawing one.
#include <benchmark/benchmark.h>

#include "platform/graphics/Graphics.h"
#include "platform/graphics/TextEngine.h"

using namespace zemtor;

namespace {

TFont DialogFont() {
    TFont f;
    f.Name = "MS Sans Serif";
    f.Height = 11;
    return f;
}

void BM_ExtentCached(benchmark::State& state) {
    const TFont f = DialogFont();
    text::Extent(f, "Ayuda sobre la configuración");  // faces and glyphs loaded once
    for (auto _ : state) benchmark::DoNotOptimize(text::Extent(f, "Ayuda sobre la configuración"));
}
BENCHMARK(BM_ExtentCached);

// Two fonts in turn: the face cache, not only the last-used shortcut.
void BM_ExtentTwoFonts(benchmark::State& state) {
    const TFont a = DialogFont();
    TFont b = a;
    b.Height = 13;
    b.Style = fsBold;
    for (auto _ : state) {
        benchmark::DoNotOptimize(text::Extent(a, "Vagones:"));
        benchmark::DoNotOptimize(text::Extent(b, "Vagones:"));
    }
}
BENCHMARK(BM_ExtentTwoFonts);

void BM_DrawLine(benchmark::State& state) {
    const TFont f = DialogFont();
    TBitmap b(300, 20);
    const TColor bg = clBtnFace;
    for (auto _ : state) text::Draw(b, {0, 0, 300, 20}, 2, 2, f, "Ayuda sobre la configuración", &bg);
}
BENCHMARK(BM_DrawLine);

}  // namespace
