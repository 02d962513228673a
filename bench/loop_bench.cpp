// The loop's own costs: a timer message, showing six 1920x50 bands (against
// a plain memory copy of them), a scene-like frame, and the CPU an idle loop
// or a loop with six 1 ms timers uses in real time.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Timer.h"
#include "platform/backend/headless/HeadlessBackend.h"

using namespace zemtor;

namespace {

constexpr int kW = 1920, kH = 1080, kBandH = 50;

TRect Band(int k) { return Bounds(0, 1 + 100 * k, kW, kBandH); }

struct HeadlessRun {
    HeadlessRun() {
        auto b = std::make_unique<THeadlessBackend>(TSize{kW, kH});
        backend = b.get();
        app = std::make_unique<TApplication>(std::move(b));
    }
    THeadlessBackend* backend;
    std::unique_ptr<TApplication> app;
};

// An opaque band drawing a picture composed once, moved one pixel a step.
class TBand : public TGraphicControl {
public:
    TBand(TComponent* owner, const TBitmap* pic) : TGraphicControl(owner), pic_(pic) { SetOpaque(true); }
    int pos = 0;

protected:
    void Paint() override {
        TCanvas& c = Canvas();
        c.Brush.Color = clBlack;
        c.FillRect(ClientRect());
        c.Draw(Width() - pos % (Width() + pic_->Width()), 0, *pic_);
    }

private:
    const TBitmap* pic_;
};

}  // namespace

// One WM_TIMER taken, filtered and dispatched to an empty handler.
static void BM_TimerMessage(benchmark::State& state) {
    HeadlessRun run;
    const int n = static_cast<int>(state.range(0));
    int fired = 0;
    for (int i = 0; i < n; ++i) {
        auto* t = run.app->Make<TTimer>();
        t->SetInterval(1);
        t->SetOnTimer([&fired](TObject*) { ++fired; });
    }
    run.app->OnMessage = [](TMsg&, bool&) {};
    for (auto _ : state) {
        run.backend->AdvanceUs(TApplication::TimerTickUs);
        run.app->ProcessMessages();
    }
    state.SetItemsProcessed(fired);
    state.counters["ns_per_msg"] = benchmark::Counter(static_cast<double>(fired),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TimerMessage)->Arg(1)->Arg(6);

// The baseline: six bands copied row by row with memcpy. The buffers are a
// little longer than a screen: with two allocations of exactly 1920x1080
// pixels, glibc's memcpy on this machine (AMD EPYC, rep movsb) sometimes
// lands on a slow path that costs ten times as much, which would measure the
// allocator's placement rather than the copy.
static void BM_MemcpySixBands(benchmark::State& state) {
    const size_t n = static_cast<size_t>(kW) * kH + 64;
    std::vector<uint32_t> src(n, clRed), dst(n, clBlue);
    // Known only at run time, so that this is the library's memcpy (a
    // constant size lets the compiler inline a slower string move).
    const size_t rowBytes = static_cast<size_t>(state.range(0)) * 4;
    for (auto _ : state) {
        for (int k = 0; k < 6; ++k) {
            const TRect r = Band(k);
            for (int y = r.Top; y < r.Bottom; ++y)
                std::memcpy(&dst[static_cast<size_t>(y) * kW], &src[static_cast<size_t>(y) * kW], rowBytes);
        }
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 6 * kW * kBandH * 4);
}
BENCHMARK(BM_MemcpySixBands)->Arg(kW);

// The headless driver showing the same six bands of a full-screen window.
static void BM_HeadlessPresentSixBands(benchmark::State& state) {
    HeadlessRun run;
    auto* form = run.app->CreateForm<TForm>();
    form->SetBorderStyle(bsNone);
    form->SetBounds(0, 0, kW, kH);
    form->Show();
    run.app->ProcessMessages();
    const TRect bands[6] = {Band(0), Band(1), Band(2), Band(3), Band(4), Band(5)};
    for (auto _ : state) {
        run.backend->PresentRegions(form->BackendWindow(), form->Surface(), bands, 6);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(run.backend->PresentedPixels()) * 4);
}
BENCHMARK(BM_HeadlessPresentSixBands);

// A whole scene-like frame: six opaque bands each repainted by its own 1 ms
// timer (fill, draw the train picture), then shown by the loop in one go.
static void BM_SixBandFrame(benchmark::State& state) {
    HeadlessRun run;
    TBitmap train(3000, kBandH);
    train.FillRect({0, 0, 3000, kBandH}, clRed);
    auto* form = run.app->CreateForm<TForm>();
    form->SetBorderStyle(bsNone);
    form->SetColor(clBlack);
    form->SetBounds(0, 0, kW, kH);
    for (int k = 0; k < 6; ++k) {
        auto* band = form->Make<TBand>(&train);
        band->SetParent(form);
        band->SetBounds(0, Band(k).Top, kW, kBandH);
        auto* t = band->Make<TTimer>();
        t->SetInterval(1);
        t->SetOnTimer([band](TObject*) {
            band->pos += 1;
            band->Repaint();
        });
    }
    form->Show();
    run.app->ProcessMessages();
    for (auto _ : state) {
        run.backend->AdvanceUs(TApplication::TimerTickUs);
        run.app->ProcessMessages();
    }
    state.SetItemsProcessed(state.iterations());  // frames
}
BENCHMARK(BM_SixBandFrame);

// ---------------------------------------------------------------- real time

namespace {

// The headless screen with a real clock and a real wait, as a display
// driver waits: blocked until an event comes or the deadline passes.
class TBlockingBackend : public THeadlessBackend {
public:
    TBlockingBackend() : THeadlessBackend({kW, kH}), start_(std::chrono::steady_clock::now()) {}
    uint64_t NowUs() override {
        return static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_).count());
    }
    bool PollEvent(TBackendEvent& out) override {
        {
            std::lock_guard<std::mutex> lock(m_);
            if (!posted_.empty()) {
                out = posted_.front();
                posted_.pop_front();
                return true;
            }
        }
        return THeadlessBackend::PollEvent(out);
    }
    void WaitEvent(std::optional<uint64_t> deadlineUs) override {
        ++wakeups;
        std::unique_lock<std::mutex> lock(m_);
        if (HasPendingEvents()) return;
        auto ready = [this] { return !posted_.empty(); };
        if (deadlineUs) cv_.wait_until(lock, start_ + std::chrono::microseconds(*deadlineUs), ready);
        else cv_.wait(lock, ready);
    }
    // From another thread.
    void PostQuit() {
        {
            std::lock_guard<std::mutex> lock(m_);
            TBackendEvent e;
            e.kind = TBackendEvent::Quit;
            posted_.push_back(e);
        }
        cv_.notify_all();
    }
    int wakeups = 0;

private:
    std::chrono::steady_clock::time_point start_;
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<TBackendEvent> posted_;
};

double ProcessCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Runs the loop with a shown form for `seconds` of real time.
void RealTimeRun(benchmark::State& state, int timers) {
    const double seconds = 2.0;
    for (auto _ : state) {
        auto b = std::make_unique<TBlockingBackend>();
        TBlockingBackend* backend = b.get();
        TApplication app(std::move(b));
        auto* form = app.CreateForm<TForm>();
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, kW, kH);
        int ticks = 0;
        for (int i = 0; i < timers; ++i) {
            auto* t = form->Make<TTimer>();
            t->SetInterval(1);
            t->SetOnTimer([&ticks](TObject*) { ++ticks; });
        }
        std::thread stopper([backend, seconds] {
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
            backend->PostQuit();
        });
        form->Show();
        app.ProcessMessages();
        const double cpu0 = ProcessCpuSeconds();
        const int wake0 = backend->wakeups;
        app.Run();
        const double cpu = ProcessCpuSeconds() - cpu0;
        stopper.join();
        state.counters["cpu_s_per_s"] = cpu / seconds;
        state.counters["wakeups_per_s"] = (backend->wakeups - wake0) / seconds;
        state.counters["ticks_per_s"] = ticks / seconds;
    }
}

}  // namespace

static void BM_IdleLoopCpu(benchmark::State& state) { RealTimeRun(state, 0); }
BENCHMARK(BM_IdleLoopCpu)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_SixTimerLoopCpu(benchmark::State& state) { RealTimeRun(state, 6); }
BENCHMARK(BM_SixTimerLoopCpu)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
