// The configuration dialog from nothing to its first frame on the headless
// driver: the form built, shown, activated (the six slots loaded from a
// typical settings file) and painted whole. The program's own part of the
// time from start to the dialog on screen; the display's part is measured
// end to end on Xvfb (tests/e2e/dialog.sh).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "dialog/UConfig.h"
#include "platform/Application.h"
#include "platform/backend/headless/HeadlessBackend.h"

using namespace zemtor;

namespace {

// A settings folder of our own with a typical file, removed at exit.
struct SettingsDir {
    std::string path;
    SettingsDir() {
        std::string t = (std::filesystem::temp_directory_path() / "zemtor-bench-XXXXXX").string();
        if (!mkdtemp(t.data())) std::abort();
        path = t;
        std::filesystem::create_directories(path + "/zemtor");
        std::ofstream(path + "/zemtor/Zemtor.INI")
            << "[Tren1]\nTitular=269\nDT=269\nComposicion=9000,9001,9002,9004,\nDireccion=Izquierda\nVelocidad=3\n"
               "[Tren2]\nTitular=311\nComposicion=TOLVA,TOLVA,TOLVA,TOLVA,\nDireccion=Derecha\nVelocidad=2\n"
               "[Tren3]\nTitular=444\nDireccion=Izquierda\nVelocidad=5\n"
               "[Tren4]\nTitular=333\nComposicion=CIS1,CON1,CON2,CIS2,\nDireccion=Derecha\nVelocidad=1\n"
               "[Tren6]\nTitular=269-200\nComposicion=J,X,J,X,\nDireccion=Derecha\nVelocidad=4\n";
        setenv("XDG_CONFIG_HOME", path.c_str(), 1);
    }
    ~SettingsDir() { std::filesystem::remove_all(path); }
};

void BM_DialogToFirstFrame(benchmark::State& state) {
    static SettingsDir dir;
    for (auto _ : state) {
        TApplication app(std::make_unique<THeadlessBackend>(TSize{1024, 768}));
        auto* d = app.CreateForm<TConfiguracion>();
        d->Show();
        app.ProcessMessages();
        benchmark::DoNotOptimize(d->Surface().Pixel(300, 300));
    }
}
BENCHMARK(BM_DialogToFirstFrame)->Unit(benchmark::kMillisecond);

// Painting the whole dialog again (an expose after being covered).
void BM_DialogRepaintAll(benchmark::State& state) {
    static SettingsDir dir;
    TApplication app(std::make_unique<THeadlessBackend>(TSize{1024, 768}));
    auto* d = app.CreateForm<TConfiguracion>();
    d->Show();
    app.ProcessMessages();
    for (auto _ : state) {
        d->InvalidateAll();
        app.ProcessMessages();
    }
}
BENCHMARK(BM_DialogRepaintAll)->Unit(benchmark::kMillisecond);

}  // namespace
