// The SDL driver's present path under Xvfb at 1920 by 1080: six bands of
// 1920 by 50 per tick against a plain copy of the same bands, and the CPU
// that the program and the X server together use to move six bands at 62.5
// steps a second.
//
// Runs its own Xvfb; with ZEMTOR_BENCH_DISPLAY=:N it uses that server instead
// (its CPU is counted when /tmp/.XN-lock names its process).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "tests/support/Xvfb.h"
#include "platform/ui/Application.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Timer.h"
#include "platform/backend/sdl/SdlBackend.h"

using namespace zemtor;

namespace {

constexpr int kW = 1920, kH = 1080, kBands = 6, kBandH = 50, kPitch = 100;

TRect Band(int i) { return {0, kPitch + i * kPitch, kW, kPitch + i * kPitch + kBandH}; }

struct Screen {
    zemtor::test::TXvfb server;
    pid_t serverPid = 0;
    std::string why;
    bool ok = false;

    Screen() {
        std::string display;
        if (const char* d = getenv("ZEMTOR_BENCH_DISPLAY"); d && *d) {
            display = d;
            std::ifstream lock("/tmp/.X" + display.substr(display.find(':') + 1) + "-lock");
            lock >> serverPid;
        } else {
            if (!server.Start(kW, kH, 24, &why)) return;
            display = server.Display();
            serverPid = server.Pid();
        }
        setenv("DISPLAY", display.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        ok = true;
    }
};

Screen& TheScreen() {
    static Screen s;
    return s;
}

// utime + stime of a process in seconds.
double CpuSeconds(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(f)), {});
    const size_t close = all.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(all.substr(close + 2));
    std::string field;
    unsigned long long ut = 0, st = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) ut = std::stoull(field);
        if (i == 15) st = std::stoull(field);
    }
    return double(ut + st) / sysconf(_SC_CLK_TCK);
}

struct Scene {
    std::unique_ptr<TBackend> backend;
    TWindowId id = 0;
    TBitmap surface{kW, kH};

    bool Open(benchmark::State& state) {
        if (!TheScreen().ok) {
            state.SkipWithError(("no X server: " + TheScreen().why).c_str());
            return false;
        }
        std::string why;
        backend = CreateSdlBackend(&why);
        if (!backend) {
            state.SkipWithError(why.c_str());
            return false;
        }
        TWindowParams p;
        p.Caption = "bench";
        p.Bounds = {0, 0, kW, kH};
        p.Borderless = true;
        p.Fullscreen = true;
        id = backend->CreateWindow(p);
        backend->ShowWindow(id, true);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) surface.SetPixel(x, y, RGB(x, y, x ^ y));
        backend->Present(id, surface, {0, 0, kW, kH});
        Drain();
        return true;
    }
    void Drain() {
        TBackendEvent e;
        while (backend->PollEvent(e)) {
        }
    }
    // One step: every band moves one pixel (its rows rotate), as a train does.
    void Step() {
        for (int i = 0; i < kBands; ++i) {
            const TRect b = Band(i);
            for (int y = b.Top; y < b.Bottom; ++y) {
                uint32_t* row = surface.ScanLine(y);
                const uint32_t first = row[0];
                std::memmove(row, row + 1, (kW - 1) * sizeof(uint32_t));
                row[kW - 1] = first;
            }
        }
    }
};

// Six band presents and the flush that sends them to the server.
void BM_SdlPresentSixBands(benchmark::State& state) {
    Scene s;
    if (!s.Open(state)) return;
    for (auto _ : state) {
        for (int i = 0; i < kBands; ++i) s.backend->Present(s.id, s.surface, Band(i));
        s.Drain();  // the rectangles go out together at the next poll
    }
    state.SetBytesProcessed(state.iterations() * kBands * kW * kBandH * 4);
}
BENCHMARK(BM_SdlPresentSixBands)->Unit(benchmark::kMicrosecond);

// The same bands copied from one picture to another: the floor.
void BM_MemcpySixBands(benchmark::State& state) {
    TBitmap src(kW, kH), dst(kW, kH);
    for (auto _ : state) {
        for (int i = 0; i < kBands; ++i) {
            const TRect b = Band(i);
            for (int y = b.Top; y < b.Bottom; ++y) std::memcpy(dst.ScanLine(y), src.ScanLine(y), kW * sizeof(uint32_t));
        }
        benchmark::DoNotOptimize(dst.ScanLine(kPitch));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kBands * kW * kBandH * 4);
}
BENCHMARK(BM_MemcpySixBands)->Unit(benchmark::kMicrosecond);

// The scene's load: one step of all six bands every 16 ms for a few seconds,
// waiting between steps as the loop does. Reports CPU seconds per second of
// this program, of the X server, and of both.
void BM_SdlSixBandsAt62_5Hz(benchmark::State& state) {
    Scene s;
    if (!s.Open(state)) return;
    const double seconds = 5;
    const uint64_t stepUs = 16000;
    double self = 0, server = 0, wall = 0;
    for (auto _ : state) {
        const pid_t sp = TheScreen().serverPid;
        const double c0 = CpuSeconds(getpid()), x0 = sp ? CpuSeconds(sp) : 0;
        const uint64_t t0 = s.backend->NowUs();
        uint64_t next = t0;
        while (s.backend->NowUs() - t0 < seconds * 1e6) {
            s.Step();
            for (int i = 0; i < kBands; ++i) s.backend->Present(s.id, s.surface, Band(i));
            next += stepUs;
            s.Drain();
            while (s.backend->NowUs() < next) s.backend->WaitEvent(next);
        }
        wall += (s.backend->NowUs() - t0) / 1e6;
        self += CpuSeconds(getpid()) - c0;
        server += sp ? CpuSeconds(sp) - x0 : 0;
    }
    state.counters["cpu_program_per_s"] = self / wall;
    state.counters["cpu_xserver_per_s"] = server / wall;
    state.counters["cpu_total_per_s"] = (self + server) / wall;
}
BENCHMARK(BM_SdlSixBandsAt62_5Hz)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Nothing to do: the driver's wait must cost nothing.
void BM_SdlIdleWait(benchmark::State& state) {
    Scene s;
    if (!s.Open(state)) return;
    double self = 0, wall = 0;
    for (auto _ : state) {
        const double c0 = CpuSeconds(getpid());
        const uint64_t t0 = s.backend->NowUs();
        while (s.backend->NowUs() - t0 < 2'000'000) s.backend->WaitEvent(t0 + 2'000'000);
        wall += (s.backend->NowUs() - t0) / 1e6;
        self += CpuSeconds(getpid()) - c0;
    }
    state.counters["cpu_program_per_s"] = self / wall;
}
BENCHMARK(BM_SdlIdleWait)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A train: a 1920 by 50 band that its own 1 ms timer moves by a pixel and
// repaints at once, as the banner does.
class TBand : public TGraphicControl {
public:
    TBand(TComponent* owner, TWinControl* parent, int top) : TGraphicControl(owner), pixels_(kW, kBandH) {
        SetOpaque(true);
        SetParent(parent);
        SetBounds(0, top, kW, kBandH);
        for (int y = 0; y < kBandH; ++y)
            for (int x = 0; x < kW; ++x) pixels_.SetPixel(x, y, RGB(x, y * 5, top));
        auto* t = Make<TTimer>();
        t->SetInterval(1);
        t->SetOnTimer([this](TObject*) {
            offset_ = (offset_ + 1) % kW;
            ++steps;
            Repaint();
        });
    }
    long steps = 0;

protected:
    void Paint() override {
        Canvas().CopyRect(Bounds(0, 0, kW - offset_, kBandH), pixels_, Bounds(offset_, 0, kW - offset_, kBandH));
        Canvas().CopyRect(Bounds(kW - offset_, 0, offset_, kBandH), pixels_, Bounds(0, 0, offset_, kBandH));
    }

private:
    TBitmap pixels_;
    int offset_ = 0;
};

// The same load through the application: six band controls with their own
// timers on a maximised borderless form, the loop waiting between ticks.
void BM_AppSixBandsOnSdl(benchmark::State& state) {
    if (!TheScreen().ok) return state.SkipWithError(("no X server: " + TheScreen().why).c_str());
    std::string why;
    auto backend = CreateSdlBackend(&why);
    if (!backend) return state.SkipWithError(why.c_str());
    TApplication app(std::move(backend));
    auto* form = app.CreateForm<TForm>();
    form->SetBorderStyle(bsNone);
    form->SetColor(clBlack);
    form->SetWindowState(wsMaximized);
    std::vector<TBand*> bands;
    bands.reserve(kBands);
    for (int i = 0; i < kBands; ++i) bands.push_back(form->Make<TBand>(form, Band(i).Top));
    const auto stepsNow = [&] {
        long n = 0;
        for (TBand* b : bands) n += b->steps;
        return n;
    };
    double self = 0, server = 0, wall = 0;
    long steps = 0;
    for (auto _ : state) {
        const pid_t sp = TheScreen().serverPid;
        // Measured from half a second in, once the window is up and running,
        // for five seconds.
        double c0 = 0, x0 = 0;
        uint64_t t0 = 0;
        long s0 = 0;
        auto* begin = form->Make<TTimer>();
        begin->SetInterval(500);
        begin->SetOnTimer([&](TObject*) {
            begin->SetEnabled(false);
            c0 = CpuSeconds(getpid()), x0 = sp ? CpuSeconds(sp) : 0, t0 = app.NowUs(), s0 = stepsNow();
        });
        auto* stop = form->Make<TTimer>();
        stop->SetInterval(5500);
        stop->SetOnTimer([&](TObject*) {
            wall += (app.NowUs() - t0) / 1e6;
            self += CpuSeconds(getpid()) - c0;
            server += sp ? CpuSeconds(sp) - x0 : 0;
            steps += stepsNow() - s0;
            form->Close();
        });
        app.Run();
    }
    state.counters["steps_per_s_per_band"] = static_cast<double>(steps) / kBands / wall;
    state.counters["cpu_program_per_s"] = self / wall;
    state.counters["cpu_xserver_per_s"] = server / wall;
    state.counters["cpu_total_per_s"] = (self + server) / wall;
}
BENCHMARK(BM_AppSixBandsOnSdl)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
