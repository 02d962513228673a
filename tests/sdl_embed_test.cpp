// The SDL driver embedded in another program's X window, as xscreensaver
// runs a hack: the test makes the window itself on a private Xvfb, reads its
// pixels back with XGetImage and watches what happens to it.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <functional>
#include <sstream>
#include <thread>

#include "tests/support/Settings.h"
#include "app/EndSignals.h"
#include "dialog/UConfig.h"
#include "platform/dialogs/MessageForm.h"
#include "platform/ui/Application.h"
#include "platform/files/FileSystem.h"
#include "platform/ui/Timer.h"
#include "platform/backend/Viewport.h"
#include "platform/backend/sdl/SdlBackend.h"
#include "scene/USalva.h"
#include "settings/BuiltInBitmaps.h"

#include "tests/support/SdlLeaks.h"
#include "tests/support/XServer.h"  // last: Xlib's macros

using namespace zemtor;
using zemtor::test::TXServer;

namespace {

class EmbedTest : public zemtor::test::SettingsDirTest {
protected:
    void SetUp() override {
        SettingsDirTest::SetUp();
        ZEMTOR_REQUIRE_X_SERVER();
        x = TXServer::Get().X();
        // Any X error on the test's own connection fails the test instead of
        // ending the program.
        TXServer::CountErrors();
    }
    void TearDown() override {
        backend.reset();
        if (x && window) {
            XDestroyWindow(x, window);
            XSync(x, False);
        }
        SettingsDirTest::TearDown();
    }

    // A mapped black window as xscreensaver makes one; the test hears of
    // every change to it.
    Window MakeWindow(int w, int h) {
        XSetWindowAttributes a{};
        a.background_pixel = BlackPixel(x, DefaultScreen(x));
        a.override_redirect = True;
        window = XCreateWindow(x, DefaultRootWindow(x), 10, 20, static_cast<unsigned>(w), static_cast<unsigned>(h), 0,
                               CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect, &a);
        XStoreName(x, window, "host window");
        XMapRaised(x, window);
        XSelectInput(x, window, StructureNotifyMask);
        XSync(x, False);
        Changes();  // its own mapping
        return window;
    }
    std::unique_ptr<TBackend> Embed(int scale = 1, int fitRows = 0) {
        TDisplayOptions o;
        o.Embed = true;
        o.EmbedWindow = window;
        o.Scale = scale;
        o.FitRows = fitRows;
        std::string why;
        auto b = CreateSdlBackend(&why, o);
        EXPECT_NE(b, nullptr) << why;
        return b;
    }
    // What happened to the window since the last look, made by anyone.
    std::string Changes() {
        XSync(x, False);
        std::string s;
        while (XPending(x)) {
            XEvent e;
            XNextEvent(x, &e);
            if (e.type == ConfigureNotify)
                s += "configure " + std::to_string(e.xconfigure.width) + "x" + std::to_string(e.xconfigure.height) +
                     "; ";
            if (e.type == MapNotify) s += "map; ";
            if (e.type == UnmapNotify) s += "unmap; ";
            if (e.type == ReparentNotify) s += "reparent; ";
        }
        return s;
    }
    bool WaitFor(const std::function<bool(const TBackendEvent&)>& pred, uint64_t withinUs = 5'000'000) {
        const uint64_t end = backend->NowUs() + withinUs;
        while (backend->NowUs() < end) {
            TBackendEvent e;
            while (backend->PollEvent(e)) {
                seen << int(e.kind) << "(" << e.X << "," << e.Y << ") ";
                if (pred(e)) return true;
            }
            backend->WaitEvent(backend->NowUs() + 50'000);
        }
        return false;
    }
    void Show() {
        TBackendEvent e;
        while (backend->PollEvent(e)) seen << int(e.kind) << " ";
        XSync(x, False);
    }
    TBitmap Pixels(int w, int h) {
        TBitmap out(w, h);
        XImage* img = XGetImage(x, window, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes,
                                ZPixmap);
        if (!img) return out;
        for (int py = 0; py < h; ++py)
            for (int px = 0; px < w; ++px) out.SetPixel(px, py, static_cast<TColor>(XGetPixel(img, px, py) & 0xFFFFFF));
        XDestroyImage(img);
        return out;
    }
    // A wait ends early on any event: waited out, then what is due is shown.
    void PastThePanesNextFrame() {
        for (const uint64_t end = backend->NowUs() + 40'000; backend->NowUs() < end;) backend->WaitEvent(end);
        Show();
    }
    TWindowId FormWindow() {
        TWindowParams p;
        p.Caption = "Salvapantallas";
        p.Bounds = Bounds(191, 99, 475, 367);
        p.Borderless = true;
        const TWindowId id = backend->CreateWindow(p);
        EXPECT_NE(id, 0u);
        return id;
    }

    Display* x = nullptr;
    Window window = 0;
    std::unique_ptr<TBackend> backend;
    std::ostringstream seen;
};

TBitmap Pattern(int w, int h) {
    TBitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int px = 0; px < w; ++px) b.SetPixel(px, y, RGB(px * 255 / w, y * 255 / h, (px ^ y) & 255));
    return b;
}

}  // namespace

TEST_F(EmbedTest, DrawsIntoTheWindowAtItsSizeAndLeavesEverythingElseAlone) {
    MakeWindow(300, 200);
    backend = Embed();
    ASSERT_NE(backend, nullptr);
    EXPECT_EQ(backend->ScreenSize(), (TSize{300, 200})) << "the window is the screen";

    // Everything a full-screen form does to its window.
    const TWindowId id = FormWindow();
    ASSERT_TRUE(WaitFor([&](const TBackendEvent& e) {
        return e.kind == TBackendEvent::Resized && e.window == id && e.X == 300 && e.Y == 200;
    })) << "the form learns the window's size: "
        << seen.str();
    backend->SetCaption(id, "Salvapantallas");
    backend->ShowWindow(id, true);
    backend->SetWindowBounds(id, Bounds(0, 0, 1024, 768));
    backend->SetFullscreen(id, true);
    backend->SetCursorVisible(false);
    backend->SetCursorShape(TBackend::CursorShape::Drag);
    backend->MinimizeWindow(id);
    const TBitmap pic = Pattern(300, 200);
    backend->Present(id, pic, {0, 0, 300, 200});
    Show();
    const TBitmap got = Pixels(300, 200);
    EXPECT_TRUE(got.SamePixels(pic)) << "the presented picture is in the window";

    // Nothing was mapped, raised, moved, resized or renamed...
    EXPECT_EQ(Changes(), "");
    char* name = nullptr;
    ASSERT_TRUE(XFetchName(x, window, &name));
    EXPECT_STREQ(name, "host window");
    XFree(name);
    // ... no property was added (SDL marks its windows as drop targets) ...
    int n = 0;
    Atom* props = XListProperties(x, window, &n);
    std::string names;
    for (int i = 0; i < n; ++i) {
        char* p = XGetAtomName(x, props[i]);
        names += std::string(p) + " ";
        XFree(p);
    }
    if (props) XFree(props);
    EXPECT_EQ(names, "WM_NAME ");
    // ... and the window's input is not asked for: only its size, its end and
    // its exposures (besides the test's own watch).
    XWindowAttributes a{};
    XGetWindowAttributes(x, window, &a);
    EXPECT_EQ(a.all_event_masks, StructureNotifyMask | ExposureMask);
    EXPECT_EQ(TXServer::Errors(), 0);

    // Going away leaves the window as it is.
    backend->DestroyWindow(id);
    backend.reset();
    EXPECT_EQ(Changes(), "");
    XGetWindowAttributes(x, window, &a);
    EXPECT_EQ(a.map_state, IsViewable);
}

// A form as large as the window draws straight into the window's memory, as
// a full-screen form does into its own: nothing is copied. Memory of another
// size, or of a pane (drawn through the scaler), is not lent.
TEST_F(EmbedTest, AFormOfTheWindowsSizeDrawsInItsMemory) {
    MakeWindow(300, 200);
    backend = Embed();
    ASSERT_NE(backend, nullptr);
    const TWindowId id = FormWindow();
    int stride = 0;
    EXPECT_EQ(backend->SurfaceMemory(id, {475, 367}, stride), nullptr) << "the form's stored size";
    // Shown at a size of its own first: copied into the window's memory.
    TBitmap small(100, 50);
    small.FillRect({0, 0, 100, 50}, clWhite);
    backend->Present(id, small, {0, 0, 100, 50});
    Show();
    uint32_t* m = backend->SurfaceMemory(id, {300, 200}, stride);
    ASSERT_NE(m, nullptr) << "the window's size";
    // Black for certain, as it says: where the copy went too.
    ASSERT_TRUE(backend->SurfaceMemoryBlack(id));
    for (int y = 0; y < 200; ++y)
        for (int px = 0; px < 300; ++px) ASSERT_EQ(m[y * stride + px] & 0xFFFFFF, 0u) << "at " << px << "," << y;
    // Drawn there, presented: on the screen.
    const TBitmap pic = Pattern(300, 200);
    TBitmap held(300, 200);
    held.UseMemory(m, stride, true);
    for (int y = 0; y < 200; ++y)
        for (int px = 0; px < 300; ++px) held.SetPixel(px, y, pic.Pixel(px, y));
    ASSERT_EQ(held.ScanLine(0), m) << "drawn in the window's memory";
    backend->Present(id, held, {0, 0, 300, 200});
    // The size it learns at adoption it has already, with the memory: told
    // again, the form would ask again and copy every row back.
    TBackendEvent e;
    while (backend->PollEvent(e)) EXPECT_NE(e.kind, TBackendEvent::Resized) << e.X << "x" << e.Y;
    XSync(x, False);
    EXPECT_TRUE(Pixels(300, 200).SamePixels(pic));
    held.UseOwnMemory();

    // The owner resizes the window: new memory, at the new size only.
    XResizeWindow(x, window, 320, 240);
    XSync(x, False);
    ASSERT_TRUE(WaitFor([&](const TBackendEvent& e) {
        return e.kind == TBackendEvent::Resized && e.window == id && e.X == 320 && e.Y == 240;
    })) << seen.str();
    EXPECT_EQ(backend->SurfaceMemory(id, {300, 200}, stride), nullptr);
    m = backend->SurfaceMemory(id, {320, 240}, stride);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(backend->SurfaceMemoryBlack(id));
    backend->DestroyWindow(id);
    backend.reset();

    // A pane shows our pixels averaged down: they stay ours.
    backend = Embed(1, TSalvapantallas::kSceneRows);
    ASSERT_NE(backend, nullptr);
    const TWindowId pane = FormWindow();
    const TSize ours = backend->ScreenSize();
    EXPECT_EQ(backend->SurfaceMemory(pane, ours, stride), nullptr);
    EXPECT_EQ(backend->SurfaceMemory(pane, {320, 240}, stride), nullptr);
    EXPECT_EQ(TXServer::Errors(), 0);
}

TEST_F(EmbedTest, APreviewPaneShowsTheWholeScene) {
    MakeWindow(320, 200);
    backend = Embed(1, TSalvapantallas::kSceneRows);
    ASSERT_NE(backend, nullptr);
    const TSize ours = backend->ScreenSize();
    EXPECT_EQ(ours, (TSize{893, 558}));
    const TWindowId id = FormWindow();
    // Black, with a white first row, a white last row of the six tracks and
    // a white last column: all three reach the preview's edges.
    TBitmap pic(ours.cx, ours.cy);
    pic.FillRect({0, 0, ours.cx, ours.cy}, clBlack);
    pic.FillRect({0, 0, ours.cx, 1}, clWhite);
    pic.FillRect({0, ours.cy - 1, ours.cx, ours.cy}, clWhite);
    pic.FillRect({ours.cx - 1, 0, ours.cx, ours.cy}, clWhite);
    backend->Present(id, pic, {0, 0, ours.cx, ours.cy});
    Show();
    const TBitmap got = Pixels(320, 200);
    EXPECT_GT(got.Pixel(160, 0) & 0xFF, 40u) << "first row";
    EXPECT_GT(got.Pixel(160, 199) & 0xFF, 40u) << "last row";
    EXPECT_GT(got.Pixel(319, 100) & 0xFF, 40u) << "last column";
    EXPECT_EQ(got.Pixel(160, 100), clBlack);
    EXPECT_EQ(TXServer::Errors(), 0);
}

// A preview pane is shown every other tick; a frame held back is shown all
// the same, also when nothing else comes and the loop waits for nothing.
TEST_F(EmbedTest, APreviewPaneShowsItsLastFrame) {
    MakeWindow(320, 200);
    backend = Embed(1, TSalvapantallas::kSceneRows);
    ASSERT_NE(backend, nullptr);
    const TWindowId id = FormWindow();
    const TSize ours = backend->ScreenSize();
    const TRect all{0, 0, ours.cx, ours.cy};
    TBitmap black(ours.cx, ours.cy), white(ours.cx, ours.cy);
    black.FillRect(all, clBlack);
    white.FillRect(all, clWhite);
    backend->PresentRegions(id, black, &all, 1);
    Show();
    EXPECT_EQ(Pixels(320, 200).Pixel(100, 100), clBlack);
    backend->PresentRegions(id, white, &all, 1);  // right after: held back
    // Unless the machine was so slow that the next frame was due already:
    // then it went out at once, and nothing would end a wait for nothing.
    if (Pixels(320, 200).Pixel(100, 100) == clBlack) backend->WaitEvent(std::nullopt);  // ends when it is due
    Show();
    EXPECT_EQ(Pixels(320, 200).Pixel(100, 100), clWhite);
}

// Trains moving over ticks the pane holds back, their places overlapping
// and meeting on the pane's rows: what it shows at last is the last frame
// scaled down whole.
TEST_F(EmbedTest, APreviewPaneAfterMovesShowsTheFrameAsAWholeRescaleDoes) {
    MakeWindow(320, 200);
    backend = Embed(1, TSalvapantallas::kSceneRows);
    ASSERT_NE(backend, nullptr);
    const TWindowId id = FormWindow();
    const TSize ours = backend->ScreenSize();
    const TRect all{0, 0, ours.cx, ours.cy};
    TBitmap frame = Pattern(ours.cx, ours.cy);
    backend->PresentRegions(id, frame, &all, 1);
    Show();
    // Three bands: two apart, the third right below the second, so that
    // their rows meet on the pane.
    const TBitmap train = Pattern(151, 50);
    const int tops[] = {1, 101, 151};
    int x = 13;
    for (int tick = 0; tick < 9; ++tick, x += 7) {
        std::vector<TRect> changed;
        for (const int top : tops) {
            const TRect before = Bounds(x, top, train.Width(), train.Height());
            const TRect after = before.Offset(7, 0);
            frame.FillRect(before, RGB(0, 0, 90));
            frame.CopyRect(after.Left, after.Top, train, {0, 0, train.Width(), train.Height()});
            changed.push_back(before.Union(after));
        }
        backend->PresentRegions(id, frame, changed.data(), static_cast<int>(changed.size()));
        if (tick == 4) PastThePanesNextFrame();  // one pane shown in between, the rest held back
    }
    PastThePanesNextFrame();

    TPixelScaler scaler;
    scaler.SetViewport(MakeViewport({320, 200}, 1, TSalvapantallas::kSceneRows));
    TBitmap want(320, 200);
    scaler.Draw(frame, {0, 0, 320, 200}, want.ScanLine(0), static_cast<size_t>(want.Stride()));
    const TBitmap got = Pixels(320, 200);
    for (int py = 0; py < 200; ++py)
        for (int px = 0; px < 320; ++px) ASSERT_EQ(got.Pixel(px, py), want.Pixel(px, py)) << "at " << px << "," << py;
    EXPECT_EQ(TXServer::Errors(), 0);
}

namespace {

// A banner that counts its paints.
class TCountingBanner : public TBanner {
public:
    using TBanner::TBanner;
    int paints = 0;

protected:
    void Paint() override {
        ++paints;
        TBanner::Paint();
    }
};

}  // namespace

// Banners moving under a pane that shows every other tick: the ticks it
// does not show are painted once, before it shows, and what it shows is
// the frame of the last tick, as a paint of everything would draw it.
TEST_F(EmbedTest, APreviewPanePaintsBannersOnlyForTheFramesItShows) {
    MakeWindow(320, 200);
    auto b = Embed(1, TSalvapantallas::kSceneRows);
    ASSERT_NE(b, nullptr);
    const TSize ours = b->ScreenSize();
    TApplication app(std::move(b));
    TForm* form = app.CreateForm<TForm>();
    form->SetBorderStyle(bsNone);
    form->SetColor(clBlack);
    form->SetBounds(0, 0, ours.cx, ours.cy);
    struct Track {
        TScrollDirection dir;
        bool noGap;
        int step;
    };
    // Steps that are odd and larger than a pane pixel, so that a frame
    // missed or drawn at the wrong place shows.
    const Track tracks[] = {{sdRightToLeft, false, 7}, {sdLeftToRight, false, 5}, {sdRightToLeft, true, 3}};
    std::vector<TCountingBanner*> banners;
    std::vector<int> ticks;
    int top = 20;
    for (const Track& t : tracks) {
        auto* banner = form->Make<TCountingBanner>();
        banner->SetParent(form);
        banner->SetBounds(0, top, ours.cx, 50);
        banner->SetColor(RGB(0, 0, 90));
        banner->SetParentColor(false);
        banner->SetScrollDirection(t.dir);
        banner->SetNoGap(t.noGap);
        banner->SetScrollInterval(1);
        banner->SetScrollPixels(static_cast<uint16_t>(t.step));
        banner->SetBitmap(Pattern(151, 50));
        const size_t k = banners.size();
        banner->OnScroll = [&ticks, k](TObject*) { ++ticks[k]; };
        banners.push_back(banner);
        ticks.push_back(0);
        top += 180;
    }
    form->Show();
    for (TCountingBanner* banner : banners) banner->SetEnabled(true);
    const auto run = [&](int ms) {
        const uint64_t end = app.NowUs() + static_cast<uint64_t>(ms) * 1000;
        while (app.NowUs() < end) {
            app.ProcessMessages();
            app.Backend().WaitEvent(app.NowUs() + 10'000);
        }
    };
    run(400);
    for (TCountingBanner* banner : banners) banner->SetEnabled(false);
    // The last tick's paint may still wait: the loop wakes for it by
    // itself, long before this timer would wake it.
    bool rescued = false;
    auto* rescue = form->Make<TTimer>();
    rescue->SetInterval(3000);
    rescue->SetOnTimer([&](TObject*) { rescued = true; });
    while (form->OwesPaint() && !rescued) app.HandleMessage();
    EXPECT_FALSE(rescued);
    rescue->SetEnabled(false);
    run(100);
    for (size_t k = 0; k < banners.size(); ++k) {
        EXPECT_GT(ticks[k], 10) << k;
        EXPECT_LT(banners[k]->paints, ticks[k]) << k;
    }

    const TRect all{0, 0, ours.cx, ours.cy};
    const TBitmap drawn = form->Surface();
    form->PaintRegion(all);  // everything from the banners' state
    for (int py = 0; py < ours.cy; ++py)
        for (int px = 0; px < ours.cx; ++px)
            ASSERT_EQ(drawn.Pixel(px, py), form->Surface().Pixel(px, py)) << "surface at " << px << "," << py;
    TPixelScaler scaler;
    scaler.SetViewport(MakeViewport({320, 200}, 1, TSalvapantallas::kSceneRows));
    TBitmap want(320, 200);
    scaler.Draw(form->Surface(), {0, 0, 320, 200}, want.ScanLine(0), static_cast<size_t>(want.Stride()));
    XSync(x, False);
    const TBitmap got = Pixels(320, 200);
    for (int py = 0; py < 200; ++py)
        for (int px = 0; px < 320; ++px)
            ASSERT_EQ(got.Pixel(px, py), want.Pixel(px, py)) << "pane at " << px << "," << py;
    EXPECT_EQ(TXServer::Errors(), 0);
}

TEST_F(EmbedTest, AScaleDrawsBlocks) {
    MakeWindow(400, 300);
    // 300 rows are too few for the six tracks at 2: they are fitted in.
    backend = Embed(2, TSalvapantallas::kSceneRows);
    ASSERT_NE(backend, nullptr);
    EXPECT_EQ(backend->ScreenSize(), (TSize{744, 558}));
    backend.reset();

    backend = Embed(2);
    ASSERT_NE(backend, nullptr);
    EXPECT_EQ(backend->ScreenSize(), (TSize{200, 150}));
    const TWindowId id = FormWindow();
    const TBitmap pic = Pattern(200, 150);
    backend->Present(id, pic, {0, 0, 200, 150});
    Show();
    const TBitmap got = Pixels(400, 300);
    for (int y = 0; y < got.Height(); ++y)
        for (int px = 0; px < got.Width(); ++px)
            ASSERT_EQ(got.Pixel(px, y), pic.Pixel(px / 2, y / 2)) << "at " << px << "," << y;
}

// The host's window is the screen: auto takes the scale from its height.
TEST_F(EmbedTest, AnAutomaticScaleFollowsTheWindowsHeight) {
    const struct {
        int w, h;
        TSize ours;
    } cases[] = {{320, 2160, {160, 1080}}, {300, 1440, {300, 1440}}, {200, 100, {200, 100}}};
    for (const auto& c : cases) {
        MakeWindow(c.w, c.h);
        backend = Embed(kAutoScale);
        ASSERT_NE(backend, nullptr);
        EXPECT_EQ(backend->ScreenSize(), c.ours) << c.w << "x" << c.h;
        backend.reset();
        XDestroyWindow(x, window);
        window = 0;
    }
}

TEST_F(EmbedTest, FollowsTheWindowsSize) {
    MakeWindow(320, 200);
    backend = Embed(1, TSalvapantallas::kSceneRows);
    ASSERT_NE(backend, nullptr);
    const TWindowId id = FormWindow();
    ASSERT_TRUE(WaitFor([](const TBackendEvent& e) { return e.kind == TBackendEvent::Resized; }));

    // Taller than the scene: 1:1 at the new size.
    XResizeWindow(x, window, 700, 600);
    XSync(x, False);
    seen.str("");
    ASSERT_TRUE(WaitFor([&](const TBackendEvent& e) {
        return e.kind == TBackendEvent::Resized && e.window == id && e.X == 700 && e.Y == 600;
    })) << seen.str();
    EXPECT_EQ(backend->ScreenSize(), (TSize{700, 600}));
    const TBitmap pic = Pattern(700, 600);
    backend->Present(id, pic, {0, 0, 700, 600});
    Show();
    EXPECT_TRUE(Pixels(700, 600).SamePixels(pic));

    // The same shape twice as large: our size stays, the picture must be
    // drawn again all the same.
    XResizeWindow(x, window, 320, 200);
    XSync(x, False);
    ASSERT_TRUE(WaitFor([&](const TBackendEvent& e) { return e.kind == TBackendEvent::Resized && e.X == 893; }));
    XResizeWindow(x, window, 640, 400);
    XSync(x, False);
    seen.str("");
    ASSERT_TRUE(WaitFor([&](const TBackendEvent& e) { return e.kind == TBackendEvent::Exposed && e.window == id; }))
        << seen.str();
    EXPECT_EQ(backend->ScreenSize(), (TSize{893, 558}));
    EXPECT_EQ(Changes(), "configure 700x600; configure 320x200; configure 640x400; ") << "only the test's own";
}

TEST_F(EmbedTest, EndsWhenTheWindowGoesAway) {
    MakeWindow(200, 100);
    backend = Embed();
    ASSERT_NE(backend, nullptr);
    const TWindowId id = FormWindow();
    const TBitmap pic = Pattern(200, 100);
    backend->Present(id, pic, {0, 0, 200, 100});
    Show();
    XDestroyWindow(x, window);
    XSync(x, False);
    window = 0;
    // Drawing on goes nowhere, without ending the process.
    for (int i = 0; i < 5; ++i) backend->PresentRegions(id, pic, std::array<TRect, 1>{{{0, 0, 200, 100}}}.data(), 1);
    EXPECT_TRUE(WaitFor([](const TBackendEvent& e) { return e.kind == TBackendEvent::Quit; })) << seen.str();
    backend->Present(id, pic, {0, 0, 200, 100});
    backend->DestroyWindow(id);
    backend.reset();
}

TEST_F(EmbedTest, AWindowThatIsNotThereIsAnAnswer) {
    TDisplayOptions o;
    o.Embed = true;
    o.EmbedWindow = 0x7fffff0;
    std::string why;
    EXPECT_EQ(CreateSdlBackend(&why, o), nullptr);
    EXPECT_EQ(why, "there is no window 0x7fffff0 on the X display");
    // An input-only window cannot be drawn on.
    window = XCreateWindow(x, DefaultRootWindow(x), 0, 0, 10, 10, 0, 0, InputOnly, CopyFromParent, 0, nullptr);
    XSync(x, False);
    o.EmbedWindow = window;
    EXPECT_EQ(CreateSdlBackend(&why, o), nullptr);
    EXPECT_NE(why.find("input-only"), std::string::npos) << why;
}

TEST_F(EmbedTest, TheRootWindowWithoutAnId) {
    TDisplayOptions o;
    o.Embed = true;  // EmbedWindow 0: the root window
    std::string why;
    backend = CreateSdlBackend(&why, o);
    ASSERT_NE(backend, nullptr) << why;
    EXPECT_EQ(backend->ScreenSize(), (TSize{1024, 768}));
}

// SIGTERM (xscreensaver stopping a hack), SIGINT and SIGHUP end the loop
// in order, woken through the driver whether it waits on the X connection
// (a window of its own, or embedded) or in SDL's slices (no window yet);
// afterwards the handlers before ours are back.
TEST_F(EmbedTest, SignalsEndTheLoopInOrder) {
    MakeWindow(100, 100);
    struct Case {
        int sig;
        const char* how;
    };
    for (const Case c : {Case{SIGTERM, "embedded"}, Case{SIGINT, "own window"}, Case{SIGHUP, "no window"}}) {
        SCOPED_TRACE(std::string(strsignal(c.sig)) + ", " + c.how);
        // As a terminal starts a program, whoever started the test: one found
        // ignored stays ignored (see the next test).
        struct sigaction usual {
        }, before{};
        usual.sa_handler = SIG_DFL;
        sigemptyset(&usual.sa_mask);
        sigaction(c.sig, &usual, &before);
        {
            TEndSignals signals;
            std::string why;
            backend = std::string(c.how) == "embedded" ? Embed() : CreateSdlBackend(&why);
            ASSERT_NE(backend, nullptr) << why;
            if (std::string(c.how) == "own window") {
                TWindowParams p;
                p.Bounds = Bounds(0, 0, 50, 50);
                backend->ShowWindow(backend->CreateWindow(p), true);
            }
            Show();
            TApplication app(std::move(backend));
            TEndSignals::TWatch watch(signals, app);
            std::thread sender([sig = c.sig] {
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                kill(getpid(), sig);
            });
            const auto start = std::chrono::steady_clock::now();
            while (!app.Terminated() && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
                app.HandleMessage();
            sender.join();
            EXPECT_TRUE(app.Terminated()) << "the loop did not end after the signal";
            EXPECT_EQ(EndSignalReceived(), c.sig);
        }
        struct sigaction after {};
        sigaction(c.sig, &before, &after);
        EXPECT_EQ(after.sa_handler, SIG_DFL);
    }
}

// SIGINT and SIGHUP that whoever started us ignored (nohup, a job in the
// background) stay ignored while the program runs and after; SIGTERM still
// ends the loop. Signals sent to ourselves in that order: one that were
// heard would be the first noted.
TEST_F(EmbedTest, SignalsIgnoredAtTheStartStayIgnored) {
    const int ignoredOnes[] = {SIGINT, SIGHUP};
    struct sigaction ignore {
    }, before[2]{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (int i = 0; i < 2; ++i) sigaction(ignoredOnes[i], &ignore, &before[i]);
    const auto stillIgnored = [&](const char* when) {
        for (int sig : ignoredOnes) {
            struct sigaction now {};
            sigaction(sig, nullptr, &now);
            EXPECT_EQ(now.sa_handler, SIG_IGN) << strsignal(sig) << " " << when;
        }
    };
    {
        TEndSignals signals;
        std::string why;
        backend = CreateSdlBackend(&why);
        ASSERT_NE(backend, nullptr) << why;
        TApplication app(std::move(backend));
        TEndSignals::TWatch watch(signals, app);
        stillIgnored("while the program runs");
        kill(getpid(), SIGINT);
        kill(getpid(), SIGHUP);
        kill(getpid(), SIGTERM);
        const auto start = std::chrono::steady_clock::now();
        while (!app.Terminated() && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
            app.HandleMessage();
        EXPECT_TRUE(app.Terminated()) << "the loop did not end after SIGTERM";
        EXPECT_EQ(EndSignalReceived(), SIGTERM) << strsignal(EndSignalReceived());
    }
    stillIgnored("after the program");
    for (int i = 0; i < 2; ++i) sigaction(ignoredOnes[i], &before[i], nullptr);
}

// A signal in the middle of a save cuts nothing short: the save finishes
// (the new file, whole) or, failing, leaves the old file, and the program
// ends at once all the same, also through the error box the failure opens.
// Each step of the save in turn gets the signal.
TEST_F(EmbedTest, ASignalDuringASaveLetsItFinishAndEndsTheProgram) {
    // Sends SIGTERM to us just before step `at` (counted from OK's click),
    // then does the step; rename fails when asked, as on a full disk.
    struct TSignalFs : TFileSystem {
        bool armed = false, failRename = false;
        int at = -1, steps = 0;
        void Step() {
            if (armed && steps++ == at) kill(getpid(), SIGTERM);
        }
        int Open(const std::string& p, TOpenFor how) override { return Step(), TFileSystem::Open(p, how); }
        bool Write(int fd, const char* d, size_t n) override { return Step(), TFileSystem::Write(fd, d, n); }
        bool SetMode(int fd, mode_t m) override { return Step(), TFileSystem::SetMode(fd, m); }
        bool Sync(int fd) override { return Step(), TFileSystem::Sync(fd); }
        bool Close(int fd) override { return Step(), TFileSystem::Close(fd); }
        bool Rename(const std::string& a, const std::string& b) override {
            Step();
            if (!failRename) return TFileSystem::Rename(a, b);
            errno = EIO;
            return false;
        }
        bool SyncDir(const std::string& d) override { return Step(), TFileSystem::SyncDir(d); }
    };
    const std::string old = "[Tren1]\nTitular=269\nVelocidad=2\n";
    // Runs the dialog, presses OK; returns the save's step count.
    auto run = [&](TSignalFs& fs, bool& boxShown) {
        zemtor::test::WriteFileBytes(SettingsFile(), old);
        TEndSignals signals;
        std::string why;
        auto b = CreateSdlBackend(&why);
        EXPECT_NE(b, nullptr) << why;
        if (!b) return 0;
        TApplication app(std::move(b));
        TEndSignals::TWatch ending(signals, app);
        app.SetTitle("Zemtor11_32");
        app.SetMessageFormMaker(&TMessageForm::MakeBox);
        auto* d = app.CreateForm<TConfiguracion>();
        d->SettingsFileSystem = &fs;
        auto* ok = d->Make<TTimer>();
        ok->SetInterval(1);
        ok->SetOnTimer([&](TObject*) {
            ok->SetEnabled(false);
            fs.armed = true;
            d->SpeedButton1->Click();
        });
        auto* watch = d->Make<TTimer>();  // sees the box, and ends a hang
        watch->SetInterval(1);
        const auto start = std::chrono::steady_clock::now();
        watch->SetOnTimer([&](TObject*) {
            boxShown |= app.ModalBox() != nullptr;
            if (fs.at < 0 && app.ModalBox()) {
                app.ModalBox()->Close();
                app.Terminate();
            }
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(5)) {
                ADD_FAILURE() << "the program did not end";
                app.Terminate();
            }
        });
        app.Run();
        return fs.steps;
    };
    bool box = false;
    for (const bool failing : {false, true}) {
        // The steps of the save first: a failing one stops at the rename.
        // (the box of a failing one is dismissed, as a user would).
        TSignalFs count;
        count.failRename = failing;
        box = false;
        const int steps = run(count, box);
        EXPECT_EQ(EndSignalReceived(), 0);
        ASSERT_GT(steps, 3);
        for (int at = 0; at < steps; ++at) {
            SCOPED_TRACE(std::string(failing ? "a failing save" : "a save") + ", SIGTERM before step " +
                         std::to_string(at));
            TSignalFs fs;
            fs.at = at;
            fs.failRename = failing;
            box = false;
            const auto t0 = std::chrono::steady_clock::now();
            run(fs, box);
            EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
            EXPECT_EQ(EndSignalReceived(), SIGTERM);
            const std::string now = zemtor::test::ReadFileBytes(SettingsFile());
            if (failing) {
                EXPECT_EQ(now, old);
                EXPECT_TRUE(box) << "the failure's box never showed";
            } else {
                EXPECT_EQ(ReadTrainSlot(TIniFile(SettingsFile()), 1, TTrainDirection::Left).Velocidad, 2);
                EXPECT_NE(now.find("[Tren6]"), std::string::npos) << now;
                EXPECT_FALSE(box);
            }
            EXPECT_EQ(zemtor::test::OtherEntries(SettingsDir(), "Zemtor.INI"), 0) << "left beside the file";
        }
    }
}

// The scene itself in a host's window: its tracks across the window, and
// across the new width when the window grows.
TEST_F(EmbedTest, TheSceneIsLaidOutAgainWhenTheWindowChangesWidth) {
    zemtor::test::WriteFileBytes(SettingsFile(),
                                 zemtor::test::ReadFileBytes(std::string(ZEMTOR_TEST_DATA) + "/scene/Zemtor.INI"));
    MakeWindow(500, 600);
    auto b = Embed(1, TSalvapantallas::kSceneRows);
    ASSERT_NE(b, nullptr);
    TApplication app(std::move(b));
    TSalvapantallas* form = app.CreateForm<TSalvapantallas>();
    ASSERT_NE(form, nullptr);
    form->Show();
    const auto run = [&](int ms) {
        const uint64_t end = app.NowUs() + static_cast<uint64_t>(ms) * 1000;
        while (app.NowUs() < end) {
            app.ProcessMessages();
            app.Backend().WaitEvent(app.NowUs() + 10'000);
        }
        XSync(x, False);
    };
    // Where the rails of track 1 end on their first row: in the window, and
    // in the strip cut at that width.
    const TBitmap via = BuiltInBitmaps::ByKey("Via").value_or(TBitmap());
    ASSERT_FALSE(via.Empty());
    const auto lastLit = [](const TBitmap& b, int y, int width) {
        int end = 0;
        for (int px = 0; px < std::min(width, b.Width()); ++px)
            if (b.Pixel(px, y) != clBlack) end = px + 1;
        return end;
    };
    const auto railsEnd = [&](int width) { return lastLit(Pixels(width, 52), 51, width); };
    const auto stripEnd = [&](int width) { return lastLit(via, 0, width); };
    ASSERT_GT(stripEnd(900), stripEnd(500)) << "the strip shows where it is cut";
    run(200);
    EXPECT_EQ(form->ClientWidth(), 500);
    EXPECT_EQ(railsEnd(500), stripEnd(500));
    XResizeWindow(x, window, 900, 600);
    XSync(x, False);
    run(300);
    EXPECT_EQ(form->ClientWidth(), 900);
    EXPECT_EQ(form->TrackBanner(1)->Width(), 900);
    EXPECT_EQ(railsEnd(900), stripEnd(900));
    EXPECT_EQ(Changes(), "configure 900x600; ");
}
