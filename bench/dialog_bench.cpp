// The configuration dialog on the headless driver: from nothing to its first
// frame (the form built, shown, activated with the six slots loaded from a
// typical settings file, and painted whole), the whole window painted again,
// and the steps of browsing and composing as the user makes them, each from
// the injected input to the frame shown: a category click to the refilled
// vehicle list, a vehicle click to the drawn preview, one pointer movement
// of a drag. The display's part is measured end to end on Xvfb
// (tests/e2e/dialog.sh, tests/e2e/compose.sh).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "dialog/UConfig.h"
#include "platform/ui/Application.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "tests/support/TempDir.h"

using namespace zemtor;

namespace {

// A settings folder of our own with a typical file, removed at exit.
struct SettingsDir {
    zemtor::test::TTempDir tmp{"zemtor-bench"};
    const std::string& path = tmp.Path();
    SettingsDir() {
        std::filesystem::create_directories(path + "/zemtor");
        std::ofstream(path + "/zemtor/Zemtor.INI")
            << "[Tren1]\nTitular=269\nDT=269\nComposicion=9000,9001,9002,9004,\nDireccion=Izquierda\nVelocidad=3\n"
               "[Tren2]\nTitular=311\nComposicion=TOLVA,TOLVA,TOLVA,TOLVA,\nDireccion=Derecha\nVelocidad=2\n"
               "[Tren3]\nTitular=444\nDireccion=Izquierda\nVelocidad=5\n"
               "[Tren4]\nTitular=333\nComposicion=CIS1,CON1,CON2,CIS2,\nDireccion=Derecha\nVelocidad=1\n"
               "[Tren6]\nTitular=269-200\nComposicion=J,X,J,X,\nDireccion=Derecha\nVelocidad=4\n";
        setenv("XDG_CONFIG_HOME", path.c_str(), 1);
    }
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

// A dialog on the screen with input at hand.
struct OpenDialog {
    THeadlessBackend* backend;
    TApplication app;
    TConfiguracion* d;
    OpenDialog()
        : backend(new THeadlessBackend(TSize{1024, 768})),
          app(std::unique_ptr<TBackend>(backend)),
          d(app.CreateForm<TConfiguracion>()) {
        d->Show();
        app.ProcessMessages();
    }
    void Click(const TListBox* l, int item) {
        const TRect r = l->ItemRect(item);
        const TPoint p = l->ClientToScreen({r.Left + 10, (r.Top + r.Bottom) / 2});
        backend->MoveMouse(p.x, p.y);
        backend->PressButton(1);
        backend->ReleaseButton(1);
        app.ProcessMessages();
    }
};

// A click on a category until the new vehicle list is drawn; two categories
// in turn, so that each click refills the list.
void BM_CategoryClickToRefilledList(benchmark::State& state) {
    static SettingsDir dir;
    OpenDialog o;
    int category = 1;
    for (auto _ : state) {
        o.Click(o.d->ListBox1, category);
        category = 3 - category;  // "Vagones" and "Automotores"
    }
    if (o.d->ListBox2->Items().Count() == 0) state.SkipWithError("the vehicle list stayed empty");
}
BENCHMARK(BM_CategoryClickToRefilledList)->Unit(benchmark::kMicrosecond);

// A click on a vehicle until its preview is drawn: a short wagon and
// "EUROMED", the widest picture, in turn.
void BM_VehicleClickToDrawnPreview(benchmark::State& state) {
    static SettingsDir dir;
    OpenDialog o;
    o.Click(o.d->ListBox1, 2);  // "Automotores"
    int vehicle = 0;
    for (auto _ : state) {
        o.Click(o.d->ListBox2, vehicle);
        vehicle = 3 - vehicle;  // "432" and "EUROMED"
    }
    if (!o.d->Image1->HasPicture()) state.SkipWithError("no preview");
}
BENCHMARK(BM_VehicleClickToDrawnPreview)->Unit(benchmark::kMicrosecond);

// One pointer movement while a wagon is dragged over the page: the drop test
// asked, the cursor set, nothing drawn.
void BM_DragMove(benchmark::State& state) {
    static SettingsDir dir;
    OpenDialog o;
    o.Click(o.d->ListBox1, 1);
    const TRect r = o.d->ListBox2->ItemRect(0);
    const TPoint from = o.d->ListBox2->ClientToScreen({r.Left + 10, r.Top + 5});
    o.backend->MoveMouse(from.x, from.y);
    o.backend->PressButton(1);
    o.backend->MoveMouse(from.x + 10, from.y);
    o.app.ProcessMessages();
    const TPoint over = o.d->ListBox4->ClientToScreen({20, 20});
    const uint64_t presentsBefore = o.backend->PresentCalls();
    // Counts the drop tests asked, to be sure each movement reaches one.
    int asked = 0;
    auto test = o.d->ListBox4->OnDragOver;
    o.d->ListBox4->OnDragOver = [&](TObject* s, TObject* src, int x, int y, TDragState st, bool& accept) {
        ++asked;
        test(s, src, x, y, st, accept);
    };
    int i = 0;
    for (auto _ : state) {
        o.backend->MoveMouse(over.x + i % 80, over.y + i % 50);
        o.app.ProcessMessages();
        ++i;
    }
    if (!o.d->ListBox2->Dragging()) state.SkipWithError("no drag");
    o.d->ListBox4->OnDragOver = test;  // the drag is asked once more as the dialog goes
    state.counters["drop_tests"] = benchmark::Counter(asked, benchmark::Counter::kAvgIterations);
    // Frames shown per movement: none, only the cursor changes.
    const auto presents = static_cast<double>(o.backend->PresentCalls() - presentsBefore);
    state.counters["presents"] = benchmark::Counter(presents, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DragMove)->Unit(benchmark::kMicrosecond);

}  // namespace
