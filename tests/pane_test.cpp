// The scene in a preview pane: a window that shows it at less than half its
// size composes what it shows at its own size, the trains' rows from their
// pictures averaged down once, and shows at every tick the pixels that
// scaling the whole frame down shows; and the loop wakes at the pane's rate,
// the trains moving the ticks they owe.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/Settings.h"
#include "banner/Banner.h"
#include "platform/backend/Viewport.h"
#include "scene/USalva.h"
#include "tests/support/Headless.h"

using namespace zemtor;
using zemtor::test::HeadlessApp;
using zemtor::test::WriteFileBytes;

namespace {

// A headless screen of our size standing for a pane of view.Physical, as the
// display's driver tells of a preview pane; with a frame every `every` ticks
// it also holds frames back between them, as that driver does.
class TPaneBackend : public THeadlessBackend {
public:
    explicit TPaneBackend(const TViewport& view, int every = 1)
        : THeadlessBackend(view.Logical), view_(view), every_(every) {}
    std::optional<TViewport> PaneViewport(TWindowId) override {
        return 2 * view_.Num < view_.Den ? std::optional<TViewport>(view_) : std::nullopt;
    }
    // The pane resized by its owner: the form hears of it as from a window
    // manager.
    void Resize(const TViewport& view, TWindowId id) {
        view_ = view;
        TBackendEvent e;
        e.kind = TBackendEvent::Resized;
        e.window = id;
        e.X = view.Logical.cx;
        e.Y = view.Logical.cy;
        Inject(e);
    }
    std::optional<uint64_t> HeldUntilUs(TWindowId) override {
        if (every_ <= 1 || !shown_) return std::nullopt;
        // Shown again from a little before its next frame is due.
        const uint64_t until = *shown_ + every_ * TApplication::TimerTickUs - 4000;
        if (NowUs() >= until) return std::nullopt;
        return until;
    }
    void PresentRegions(TWindowId id, const TBitmap& surface, const TRect* regions, int count) override {
        presented_ = &surface;
        shown_ = NowUs();
        frames_.push_back(NowUs());
        THeadlessBackend::PresentRegions(id, surface, regions, count);
    }
    const TBitmap* Presented() const { return presented_; }
    const std::vector<uint64_t>& Frames() const { return frames_; }

private:
    TViewport view_;
    int every_;
    std::optional<uint64_t> shown_;
    const TBitmap* presented_ = nullptr;
    std::vector<uint64_t> frames_;
};

// Six trains of lengths from one vehicle to a dozen, both directions, every
// speed: one wraps round within the first 300 ticks of a pane 893 wide.
const std::string kTrains =
    "[Tren1]\nTitular=269\nDT=269\nComposicion=9000,9001,9002,9004,\nDireccion=Izquierda\nVelocidad=3\n"
    "[Tren2]\nTitular=333\nComposicion=TOLVA,TOLVA,J,X,CON1,CON2,\nDireccion=Derecha\nVelocidad=2\n"
    "[Tren3]\nTitular=EUROMED\nDireccion=Izquierda\nVelocidad=5\n"
    "[Tren4]\nTitular=311\nComposicion=CIS1,CIS2,J,X,J,X,J,X,\nDireccion=Derecha\nVelocidad=1\n"
    "[Tren5]\nTitular=470\nDireccion=Izquierda\nVelocidad=4\n"
    "[Tren6]\nTitular=Ttaller\nDireccion=Derecha\nVelocidad=5\n";

// The whole frame of ours as the banners' positions make it, from a model
// of gap mode (not the banner's painters): the frame the scene started
// with, every band black with its train's picture where its position puts
// it.
TBitmap ModelFrame(const TSalvapantallas& scene, const TBitmap& start, const std::vector<TBitmap>& trains) {
    TBitmap frame = start;
    for (int k = 1; k <= 6; ++k) {
        const TBanner& b = *scene.TrackBanner(k);
        const TBitmap& pic = trains[static_cast<size_t>(k - 1)];
        const int w = b.Width(), p = b.ScrollPosition();
        const int origin = b.ScrollDirection() == sdRightToLeft ? w - p : p - pic.Width();
        frame.FillRect(Bounds(0, b.Top(), w, b.Height()), clBlack);
        for (int y = 0; y < std::min(pic.Height(), b.Height()); ++y)
            for (int x = std::max(origin, 0); x < std::min(origin + pic.Width(), w); ++x)
                frame.SetPixel(x, b.Top() + y, pic.Pixel(x - origin, y));
    }
    return frame;
}

TBitmap ScaledDown(const TBitmap& frame, const TViewport& view) {
    TPixelScaler scaler;
    scaler.SetViewport(view);
    TBitmap out(view.Physical.cx, view.Physical.cy);
    out.FillRect({0, 0, out.Width(), out.Height()}, clBlack);
    scaler.Draw(frame, {0, 0, out.Width(), out.Height()}, out.ScanLine(0), static_cast<size_t>(out.Stride()));
    return out;
}

// The first pixel where the two differ, or nothing.
std::optional<std::string> FirstDifference(const TBitmap& got, const TBitmap& want) {
    if (got.Width() != want.Width() || got.Height() != want.Height())
        return "size " + std::to_string(got.Width()) + "x" + std::to_string(got.Height()) + ", expected " +
               std::to_string(want.Width()) + "x" + std::to_string(want.Height());
    for (int y = 0; y < want.Height(); ++y)
        for (int x = 0; x < want.Width(); ++x)
            if (got.Pixel(x, y) != want.Pixel(x, y))
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                       HeadlessApp::Hex(got.Pixel(x, y)) + ", expected " + HeadlessApp::Hex(want.Pixel(x, y));
    return std::nullopt;
}

class PaneTest : public zemtor::test::SettingsDirTest {
protected:
    void SetUp() override {
        SettingsDirTest::SetUp();
        WriteFileBytes(SettingsFile(), kTrains);
    }
};

}  // namespace

// Every tick of a cycle (all the places a train of speed 1 can stand at on
// the pane's pixels, and a pass that ends and starts again), for panes of
// several shapes: the pane's pixels are the whole frame scaled down.
TEST_F(PaneTest, EveryTickShowsTheWholeFrameScaledDown) {
    const struct {
        TSize pane;
        int ticks;
    } cases[] = {
        {{320, 200}, 300},  // xscreensaver's preview: 100/279 of our size
        {{160, 93}, 300},   // a sixth
        {{400, 270}, 300},  // 15/31: at most three of ours per pane pixel
        {{250, 150}, 300},  // 25/93
        {{97, 61}, 120},    // a width that is no multiple of anything
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.pane.cx) + "x" + std::to_string(c.pane.cy));
        const TViewport view = MakeViewport(c.pane, 1, TSalvapantallas::kSceneRows);
        ASSERT_LT(2 * view.Num, view.Den) << "not a pane";
        auto owned = std::make_unique<TPaneBackend>(view);
        TPaneBackend& backend = *owned;
        HeadlessApp ui(std::move(owned));
        auto* scene = ui.App().CreateForm<TSalvapantallas>();
        ui.Show(scene);
        ASSERT_NE(scene->Pane(), nullptr);
        std::vector<TBitmap> trains;
        for (int k = 1; k <= 6; ++k) trains.push_back(*scene->TrackBanner(k)->Bitmap());
        // What the scene painted at its start, at our size: the lines, the
        // rails and the trains where they start.
        const TBitmap start = scene->Surface();
        ASSERT_EQ(FirstDifference(*backend.Presented(), ScaledDown(start, view)).value_or("same"), "same");
        for (int tick = 1; tick <= c.ticks; ++tick) {
            ui.Ticks(1);
            ASSERT_EQ(backend.Presented(), &scene->PresentedSurface());
            const auto diff = FirstDifference(*backend.Presented(),
                                              ScaledDown(ModelFrame(*scene, start, trains), view));
            ASSERT_FALSE(diff) << "tick " << tick << ": " << *diff;
        }
        // Drawn at the pane's size alone: the rows in the middle of each band
        // on our surface still hold the frame the scene started with.
        for (int k = 1; k <= 6; ++k) {
            const int y = scene->TrackBanner(k)->Top() + 25;
            bool same = true;
            for (int x = 0; x < start.Width() && same; ++x) same = scene->Surface().Pixel(x, y) == start.Pixel(x, y);
            EXPECT_TRUE(same) << "row " << y << " was composed at our size";
        }
    }
}

namespace {

// One run of the scene for a second of the clock, the loop waking only for
// what it waits for: how often it woke, and at each frame the pane showed,
// the time, the trains' positions and the pane's pixels.
struct TRun {
    int wakes = 0;
    struct Frame {
        uint64_t us;
        std::vector<uint16_t> positions;
        TBitmap pane;
    };
    std::vector<Frame> frames;
};

TRun RunFor(const TViewport& view, int every, uint64_t us) {
    auto owned = std::make_unique<TPaneBackend>(view, every);
    TPaneBackend& backend = *owned;
    HeadlessApp ui(std::move(owned));
    auto* scene = ui.App().CreateForm<TSalvapantallas>();
    ui.Show(scene);
    TRun run;
    size_t seen = backend.Frames().size();
    for (;;) {
        ui.App().ProcessMessages();
        if (backend.Frames().size() != seen) {
            seen = backend.Frames().size();
            TRun::Frame f{backend.NowUs(), {}, *backend.Presented()};
            for (int k = 1; k <= 6; ++k) f.positions.push_back(scene->TrackBanner(k)->ScrollPosition());
            run.frames.push_back(std::move(f));
        }
        const auto next = ui.App().NextDeadlineUs();
        if (!next || *next > us) break;
        backend.SetNowUs(std::max(*next, backend.NowUs()));
        ++run.wakes;
    }
    return run;
}

}  // namespace

// A pane that shows every other tick (or every third) wakes the loop that
// often, and each frame it shows is the one the scene has at that tick at
// the full rate: the trains moved every tick they owed.
TEST_F(PaneTest, TheLoopWakesAtThePanesRateAndTheTrainsMoveEveryTick) {
    const TViewport view = MakeViewport({320, 200}, 1, TSalvapantallas::kSceneRows);
    const TRun full = RunFor(view, 1, 1'000'000);
    EXPECT_EQ(full.wakes, 64);
    for (const int every : {2, 3}) {
        SCOPED_TRACE("a frame every " + std::to_string(every) + " ticks");
        const TRun pane = RunFor(view, every, 1'000'000);
        EXPECT_EQ(pane.wakes, 64 / every);
        // Each frame at a tick of the grid, every `every` ticks, and as the
        // full rate has it then.
        ASSERT_GE(pane.frames.size(), static_cast<size_t>(64 / every));
        for (size_t i = 1; i < pane.frames.size(); ++i) {
            const TRun::Frame& f = pane.frames[i];
            EXPECT_EQ(f.us - pane.frames[i - 1].us, every * TApplication::TimerTickUs) << "frame " << i;
            const auto same = std::find_if(full.frames.begin(), full.frames.end(),
                                           [&](const TRun::Frame& g) { return g.us == f.us; });
            ASSERT_NE(same, full.frames.end()) << "frame " << i << " at " << f.us << " us, off the ticks";
            EXPECT_EQ(f.positions, same->positions) << "frame " << i;
            const auto diff = FirstDifference(f.pane, same->pane);
            EXPECT_FALSE(diff) << "frame " << i << ": " << diff.value_or("");
        }
    }
}

// A loop that comes late misses ticks as every late timer does: a pane's
// trains then move the ticks of one of its frames, not all those missed.
TEST_F(PaneTest, ALateLoopSkipsTheTicksItMissed) {
    const TViewport view = MakeViewport({320, 200}, 1, TSalvapantallas::kSceneRows);
    auto owned = std::make_unique<TPaneBackend>(view, 2);
    TPaneBackend& backend = *owned;
    HeadlessApp ui(std::move(owned));
    auto* scene = ui.App().CreateForm<TSalvapantallas>();
    ui.Show(scene);
    ui.Ticks(8);
    const TBanner& b = *scene->TrackBanner(4);  // speed 1, a long pass
    const uint16_t before = b.ScrollPosition();
    // Past its next frame and ten ticks more before the loop runs again.
    backend.AdvanceUs(12 * TApplication::TimerTickUs);
    ui.Process();
    EXPECT_GE(b.ScrollPosition() - before, 1);
    EXPECT_LE(b.ScrollPosition() - before, 2);
}

// A pane resized to another pane, then to a window that shows the scene at
// our size: each frame is the whole frame scaled down at the size of the
// time (at the new size the banners no longer span the window, and are
// scaled down from our surface), and the last is ours as it is.
TEST_F(PaneTest, AResizedPaneShowsTheFrameAtItsNewSize) {
    const TViewport first = MakeViewport({320, 200}, 1, TSalvapantallas::kSceneRows);
    auto owned = std::make_unique<TPaneBackend>(first);
    TPaneBackend& backend = *owned;
    HeadlessApp ui(std::move(owned));
    auto* scene = ui.App().CreateForm<TSalvapantallas>();
    ui.Show(scene);
    std::vector<TBitmap> trains;
    for (int k = 1; k <= 6; ++k) trains.push_back(*scene->TrackBanner(k)->Bitmap());
    ui.Ticks(5);
    for (const TSize size : {TSize{160, 93}, TSize{1000, 600}}) {
        SCOPED_TRACE(std::to_string(size.cx) + "x" + std::to_string(size.cy));
        const TViewport view = MakeViewport(size, 1, TSalvapantallas::kSceneRows);
        backend.Resize(view, scene->BackendWindow());
        ui.Process();
        ASSERT_EQ(scene->Width(), view.Logical.cx);
        EXPECT_EQ(scene->Pane() != nullptr, 2 * view.Num < view.Den);
        const TBitmap start = ModelFrame(*scene, scene->Surface(), trains);
        for (int tick = 1; tick <= 40; ++tick) {
            ui.Ticks(1);
            const TBitmap want = scene->Pane() ? ScaledDown(ModelFrame(*scene, start, trains), view)
                                               : ModelFrame(*scene, start, trains);
            const auto diff = FirstDifference(scene->PresentedSurface(), want);
            ASSERT_FALSE(diff) << "tick " << tick << ": " << *diff;
        }
    }
}

// One banner across a pane, its direction, its mode and its colour changed
// as it runs: each tick's pane is what scaling our whole frame, painted as
// the banner paints it, down gives (drawn where the picture moved only, or
// scaled down from our surface while the banner runs up or down).
TEST_F(PaneTest, ABannerChangingItsWayInAPaneShowsWhatItsFrameScaledDownShows) {
    const TViewport view = MakeViewport({320, 200}, 1, TSalvapantallas::kSceneRows);
    HeadlessApp ui(std::make_unique<TPaneBackend>(view));
    TForm* form = ui.App().CreateForm<TForm>();
    form->SetBorderStyle(bsNone);
    form->SetColor(RGB(20, 60, 20));
    form->SetBounds(0, 0, view.Logical.cx, view.Logical.cy);
    auto* banner = form->Make<TBanner>();
    banner->SetParent(form);
    banner->SetBounds(0, 150, view.Logical.cx, 50);
    banner->SetColor(RGB(0, 0, 90));
    banner->SetParentColor(false);
    banner->SetScrollInterval(1);
    banner->SetScrollPixels(7);
    TBitmap picture(301, 44);
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) picture.SetPixel(x, y, RGB(x * 7 + y, y * 5, x ^ (y * 3)));
    banner->SetBitmap(picture);
    ui.Show(form);
    ASSERT_NE(form->Pane(), nullptr);
    const struct {
        const char* what;
        std::function<void()> change;
    } steps[] = {
        {"right to left", [] {}},
        {"left to right", [&] { banner->SetScrollDirection(sdLeftToRight); }},
        {"top to bottom", [&] { banner->SetScrollDirection(sdTopToBottom); }},
        {"right to left again", [&] { banner->SetScrollDirection(sdRightToLeft); }},
        {"without a gap", [&] { banner->SetNoGap(true); }},
        {"another colour", [&] { banner->SetColor(RGB(90, 0, 0)); }},
        {"with a gap", [&] { banner->SetNoGap(false); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        for (int tick = 1; tick <= 12; ++tick) {
            ui.Ticks(1);
            const TBitmap got = form->PresentedSurface();
            form->PaintRegion({0, 0, form->Width(), form->Height()});
            const auto diff = FirstDifference(got, ScaledDown(form->Surface(), view));
            ASSERT_FALSE(diff) << "tick " << tick << ", position " << banner->ScrollPosition() << ": " << *diff;
            ui.Process();  // that paint shown too
        }
    }
}
