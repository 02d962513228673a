// The scene on a screen of several monitors, on the headless driver: every
// monitor shows the whole scene that a screen of its own size would show,
// the input ends it alike on every monitor, and one monitor stays one
// window. Also the --monitors option of the snapshot.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Settings.h"
#include "app/Program.h"
#include "platform/graphics/Png.h"
#include "scene/USalva.h"
#include "tests/support/Headless.h"
#include "tests/support/RunZemtor.h"

using namespace zemtor;
using zemtor::test::HeadlessApp;
using zemtor::test::ReadFileBytes;
using zemtor::test::WriteFileBytes;

namespace {

constexpr int kTicks = 50;  // long enough for every left-running train to come in

TSize SizeOf(const TRect& r) { return {r.Width(), r.Height()}; }

std::string Name(const TRect& r) {
    return std::to_string(r.Width()) + "x" + std::to_string(r.Height()) + "+" + std::to_string(r.Left) + "+" +
           std::to_string(r.Top);
}

TSize ScreenFor(const std::vector<TRect>& monitors) {
    const TRect all = Hull(monitors);
    return {all.Right, all.Bottom};
}

// The scene as start-up makes it: the scene proper, its followers, then the
// loop shows the scene proper (the pointer is already where it is).
struct MultiScene {
    MultiScene(const std::vector<TRect>& monitors, TPoint cursor) : ui(ScreenFor(monitors)) {
        ui.Backend().SetMonitors(monitors);
        ui.Backend().MoveMouse(cursor.x, cursor.y);
        scene = ui.App().CreateForm<TSalvapantallas>();
        CoverOtherMonitors(*scene);
        ui.Show(scene);
    }
    HeadlessApp ui;
    TSalvapantallas* scene = nullptr;
};

class MonitorsTest : public zemtor::test::SettingsDirTest {
protected:
    void SetUp() override {
        SettingsDirTest::SetUp();
        WriteFileBytes(SettingsFile(), ReadFileBytes(std::string(ZEMTOR_TEST_DATA) + "/scene/Zemtor.INI"));
    }

    // The screen of a scene alone on a screen of that size, after kTicks.
    TBitmap SingleScreen(TSize size) {
        auto it = singles_.find({size.cx, size.cy});
        if (it != singles_.end()) return it->second;
        HeadlessApp ui(size);
        ui.Backend().MoveMouse(0, 0);
        auto* f = ui.App().CreateForm<TSalvapantallas>();
        ui.Show(f);
        ui.Ticks(kTicks);
        return singles_[{size.cx, size.cy}] = ui.Backend().Screen();
    }

private:
    std::map<std::pair<int, int>, TBitmap> singles_;
};

// The first pixel of area in shot that differs from the same place of ref,
// which is shown with its top left corner at area's.
::testing::AssertionResult SameAs(const TBitmap& shot, const TRect& area, const TBitmap& ref) {
    for (int y = 0; y < area.Height(); ++y)
        for (int x = 0; x < area.Width(); ++x)
            if (shot.Pixel(area.Left + x, area.Top + y) != ref.Pixel(x, y))
                return ::testing::AssertionFailure()
                       << "pixel (" << area.Left + x << ", " << area.Top + y << ") is "
                       << HeadlessApp::Hex(shot.Pixel(area.Left + x, area.Top + y)) << ", a screen of " << area.Width()
                       << "x" << area.Height() << " shows " << HeadlessApp::Hex(ref.Pixel(x, y)) << " there";
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST_F(MonitorsTest, EveryMonitorShowsTheWholeSceneOfItsOwnSize) {
    struct Case {
        const char* what;
        std::vector<TRect> monitors;  // the primary first
    };
    const Case cases[] = {
        {"one monitor", {Bounds(0, 0, 1280, 720)}},
        {"two side by side", {Bounds(0, 0, 1280, 720), Bounds(1280, 0, 1280, 720)}},
        {"another size beside", {Bounds(0, 0, 1280, 720), Bounds(1280, 0, 1920, 1080)}},
        {"three, one below of another size",
         {Bounds(0, 0, 1280, 720), Bounds(1280, 0, 1280, 720), Bounds(0, 720, 1024, 768)}},
        {"the primary on the right, lower", {Bounds(1280, 360, 800, 600), Bounds(0, 0, 1280, 720)}},
        // Smaller than the window's stored place (191, 99, 475 by 367).
        {"a small monitor", {Bounds(0, 0, 640, 480), Bounds(640, 0, 320, 240)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TBitmap> refs;
        for (const TRect& m : c.monitors) refs.push_back(SingleScreen(SizeOf(m)));

        MultiScene s(c.monitors, {c.monitors[0].Left + 10, c.monitors[0].Top + 10});
        s.ui.Ticks(kTicks);
        s.ui.App().FlushPresents();

        // One window on each monitor, covering it; the scene proper on the primary.
        EXPECT_EQ(s.scene->BoundsRect(), c.monitors[0]);
        const auto windows = s.ui.Backend().StackingOrder();
        ASSERT_EQ(windows.size(), c.monitors.size());
        std::vector<TRect> covered;
        covered.reserve(windows.size());
        for (TWindowId w : windows) covered.push_back(s.ui.Backend().FindWindow(w)->bounds);
        for (const TRect& m : c.monitors)
            EXPECT_EQ(std::count(covered.begin(), covered.end(), m), 1) << Name(m) << " is not covered once";

        const TBitmap& shot = s.ui.Backend().Screen();
        for (size_t i = 0; i < c.monitors.size(); ++i) {
            EXPECT_TRUE(SameAs(shot, c.monitors[i], refs[i])) << "monitor " << Name(c.monitors[i]);
        }
        // What no monitor shows stays black.
        for (int y = 0; y < shot.Height(); y += 4)
            for (int x = 0; x < shot.Width(); x += 4) {
                bool on = false;
                for (const TRect& m : c.monitors) on = on || m.Contains({x, y});
                if (!on) {
                    ASSERT_EQ(shot.Pixel(x, y), clBlack) << x << ", " << y;
                }
            }
    }
}

// A compositor adds outputs while the scene runs: the monitor that comes
// gets a follower of its own size, as start-up gives the others, and the
// scene goes on.
TEST_F(MonitorsTest, AMonitorThatComesWhileTheSceneRunsGetsAWholeSceneOfItsOwn) {
    const TRect first = Bounds(0, 0, 1280, 720), later = Bounds(1280, 0, 800, 600);
    const TBitmap ref = SingleScreen(SizeOf(later));
    HeadlessApp ui(ScreenFor({first, later}));
    ui.Backend().SetMonitors({first});
    ui.Backend().MoveMouse(10, 10);
    StartForms(ui.App(), TStartMode::Saver, "zemtor");
    ASSERT_NE(ui.App().MainForm(), nullptr);
    ui.Show(ui.App().MainForm());
    ui.Ticks(10);
    ASSERT_EQ(ui.Backend().StackingOrder().size(), 1u);

    ui.Backend().SetMonitors({first, later});
    TBackendEvent added;
    added.kind = TBackendEvent::MonitorAdded;
    added.X = 1;
    ui.Backend().Inject(added);
    ui.Process();
    ui.Ticks(kTicks);
    ui.App().FlushPresents();

    EXPECT_FALSE(ui.App().Terminated()) << "a new follower's activation ended the scene";
    std::vector<TRect> covered;
    for (TWindowId w : ui.Backend().StackingOrder()) covered.push_back(ui.Backend().FindWindow(w)->bounds);
    ASSERT_EQ(covered.size(), 2u);
    EXPECT_EQ(std::count(covered.begin(), covered.end(), later), 1) << Name(later) << " is not covered once";
    EXPECT_TRUE(SameAs(ui.Backend().Screen(), later, ref));
    // The pointer still ends it, from where it was at the start.
    ui.MoveMouse(16, 10);
    EXPECT_TRUE(ui.App().Terminated());
}

TEST_F(MonitorsTest, TheInputEndsTheSceneAlikeOnEveryMonitor) {
    const std::vector<TRect> monitors{Bounds(0, 0, 1280, 720), Bounds(1280, 0, 1920, 1080)};
    struct Case {
        const char* what;
        TPoint start;
        std::vector<TPoint> moves;  // from the start
        bool ends;
    };
    const Case cases[] = {
        {"5 and 5 on the second monitor", {2000, 500}, {{5, 5}, {-5, -5}}, false},
        {"6 right on the second monitor", {2000, 500}, {{6, 0}}, true},
        {"6 up on the second monitor", {2000, 500}, {{0, -6}}, true},
        {"across the edge within 5", {1278, 300}, {{3, 0}, {5, 2}}, false},
        {"across the edge, 6", {1278, 300}, {{6, 0}}, true},
        {"5 on the first monitor", {400, 300}, {{5, -5}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MultiScene s(monitors, c.start);
        EXPECT_EQ(s.scene->StartCursorPos, c.start);
        for (const TPoint& d : c.moves) s.ui.MoveMouse(c.start.x + d.x, c.start.y + d.y);
        s.ui.Ticks(1);
        EXPECT_EQ(s.ui.App().Terminated(), c.ends);
    }

    // A key, with the keyboard on the second monitor's window, or that window
    // asked to close: the whole scene ends.
    for (const bool key : {true, false}) {
        SCOPED_TRACE(key ? "a key on the second monitor" : "the second monitor's window closed");
        MultiScene s(monitors, {400, 300});
        const TWindowId second = s.ui.Backend().StackingOrder().front();
        ASSERT_NE(second, s.scene->BackendWindow());
        if (key) {
            s.ui.Backend().FocusWindow(second);
            s.ui.Process();
            s.ui.Key('Q');
        } else {
            s.ui.Backend().RequestClose(second);
            s.ui.Process();
        }
        EXPECT_TRUE(s.ui.App().Terminated());
    }
}

TEST_F(MonitorsTest, TheCursorIsHiddenOnceForTheWholeSceneAndShownAfter) {
    MultiScene s({Bounds(0, 0, 1280, 720), Bounds(1280, 0, 1280, 720), Bounds(0, 720, 1280, 720)}, {100, 100});
    EXPECT_EQ(s.ui.App().CursorCount(), -1);
    EXPECT_FALSE(s.ui.Backend().CursorVisible());
    int atEnd = 99;
    s.scene->OnHide = [&atEnd, f = s.scene](TObject* sender) {
        f->FormHide(sender);
        atEnd = Application->CursorCount();
    };
    s.ui.MoveMouse(900, 900);  // on the third monitor
    ASSERT_TRUE(s.ui.App().Terminated());
    // The end of the run: every window hidden and destroyed; the scene
    // proper shows the cursor again.
    s.ui.Destroy();
    EXPECT_EQ(atEnd, 0);
}

TEST_F(MonitorsTest, TheSnapshotShowsEveryMonitorInItsPlace) {
    const std::string png = root_ + "/monitors.png";
    const auto run = [](std::vector<std::string> args, std::string& err) {
        args.insert(args.begin(), "/s");
        const zemtor::test::TRunResult r = zemtor::test::RunZemtor(args);
        err = r.err;
        return r.code;
    };
    std::string err;
    ASSERT_EQ(run({"--snapshot=" + png, "--ticks=" + std::to_string(kTicks),
                   "--monitors=1280x720+0+0,1920x1080+1280+0,1024x768+0+720"},
                  err),
              0)
        << err;
    TBitmap shot;
    ASSERT_TRUE(ReadPng(png, shot));
    ASSERT_EQ(SizeOf({0, 0, shot.Width(), shot.Height()}), (TSize{3200, 1488})) << "as large as the monitors need";
    EXPECT_TRUE(SameAs(shot, Bounds(0, 0, 1280, 720), SingleScreen({1280, 720})));
    EXPECT_TRUE(SameAs(shot, Bounds(1280, 0, 1920, 1080), SingleScreen({1920, 1080})));
    EXPECT_TRUE(SameAs(shot, Bounds(0, 720, 1024, 768), SingleScreen({1024, 768})));

    // A screen larger than the monitors: the rest is black.
    ASSERT_EQ(run({"--snapshot=" + png, "--screen=1400x800", "--monitors=640x480+0+0,640X480+700+300"}, err), 0) << err;
    ASSERT_TRUE(ReadPng(png, shot));
    EXPECT_EQ(shot.Width(), 1400);
    EXPECT_EQ(shot.Pixel(660, 0), clBlack);
    EXPECT_NE(shot.Pixel(700, 300), clBlack) << "the second monitor's overhead line";
}

// Beside the scene: a form centred on the screen (the dialog) comes up in the
// middle of the primary monitor, wherever that lies, and a maximised one
// covers the monitor it is on.
TEST(Monitors, CentredOnThePrimaryAndMaximisedOnItsOwnMonitor) {
    HeadlessApp ui({2560, 1080});
    ui.Backend().SetMonitors({Bounds(1280, 0, 1280, 1024), Bounds(0, 0, 1280, 720)});
    auto* f = ui.App().CreateForm<TForm>();
    f->SetBounds(0, 0, 400, 300);
    f->SetPosition(poScreenCenter);
    ui.Show(f);
    EXPECT_EQ(f->BoundsRect(), Bounds(1280 + 440, 362, 400, 300));
    EXPECT_EQ(ui.Backend().FindWindow(f->BackendWindow())->bounds, f->BoundsRect());

    auto* g = ui.App().CreateForm<TForm>();
    g->SetBorderStyle(bsNone);
    g->SetBounds(900, 400, 400, 300);  // mostly on the left monitor
    ui.Show(g);
    g->SetWindowState(wsMaximized);
    ui.Process();
    EXPECT_EQ(g->BoundsRect(), Bounds(0, 0, 1280, 720));
    EXPECT_EQ(ui.Backend().FindWindow(g->BackendWindow())->bounds, Bounds(0, 0, 1280, 720));
    g->SetWindowState(wsNormal);
    EXPECT_EQ(g->BoundsRect(), Bounds(900, 400, 400, 300));
}
