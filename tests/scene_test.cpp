// The screensaver scene: train assembly from the settings file, the layout of
// the six tracks, where the trains start, the input that ends the scene, the
// cursor, errors while it is created, and the snapshot of a known file, all
// on the headless driver. The command line itself: program_test.cpp.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/Settings.h"
#include "app/Program.h"
#include "platform/graphics/Png.h"
#include "platform/backend/kit/PointerFrame.h"
#include "scene/TrainAssembly.h"
#include "scene/USalva.h"
#include "settings/BuiltInBitmaps.h"
#include "settings/TrainSettings.h"
#include "tests/support/Headless.h"
#include "tests/support/RunZemtor.h"

using namespace zemtor;
using zemtor::test::HeadlessApp;
using zemtor::test::RunZemtor;
using zemtor::test::TRunResult;
using zemtor::test::WriteFileBytes;

namespace {

using Opt = std::optional<std::string>;

// One slot section; a key given as nullopt is left out.
std::string Section(int k, const Opt& titular, const Opt& dt, const Opt& comp, const Opt& dir, const Opt& vel) {
    std::string s = "[Tren" + std::to_string(k) + "]\n";
    auto key = [&](const char* name, const Opt& v) {
        if (v) s += std::string(name) + "=" + *v + "\n";
    };
    key("Titular", titular);
    key("DT", dt);
    key("Composicion", comp);
    key("Direccion", dir);
    key("Velocidad", vel);
    return s;
}

std::string Hex(TColor c) { return HeadlessApp::Hex(c); }

// The vehicle's own picture lies in `train` with its left edge at x.
::testing::AssertionResult VehicleAt(const TBitmap& train, const std::string& name, int x) {
    const TBitmap v = LoadVehicleBitmap(name);
    if (v.Empty()) return ::testing::AssertionFailure() << name << " has no picture";
    if (x + v.Width() > train.Width())
        return ::testing::AssertionFailure()
               << name << " at " << x << " reaches past the train's width " << train.Width();
    for (int y = 0; y < v.Height(); ++y)
        for (int i = 0; i < v.Width(); ++i)
            if (train.Pixel(x + i, y) != v.Pixel(i, y))
                return ::testing::AssertionFailure()
                       << name << " at " << x << ": pixel (" << x + i << ", " << y << ") is "
                       << Hex(train.Pixel(x + i, y)) << ", expected " << Hex(v.Pixel(i, y));
    return ::testing::AssertionSuccess();
}

TBitmap Strip(const char* key) { return BuiltInBitmaps::ByKey(key).value(); }

class SceneTest : public zemtor::test::SettingsDirTest {
protected:
    // Has to run before the form is created, because the trains are built during CreateForm and a
    // file written later would not reach them.
    void WriteSettings(const std::string& text) { WriteFileBytes(SettingsFile(), text); }
};

// Six trains, one of each kind of slot: both directions on the banners
// stored either way (Banner2 and Banner5 are stored running right).
const std::string kSixTrains = Section(1, "269", "269", "9000,9001,9002,9004,", "Izquierda", "3") +
                               Section(2, "333", "", "TOLVA,TOLVA,J,X,CON1,CON2,", "Derecha", "2") +
                               Section(3, "EUROMED", "", "", "Izquierda", "5") +
                               Section(4, "311", "", "CIS1,CIS2,J,X,", "Derecha", "1") +
                               Section(5, "470", "", "", "Izquierda", "4") +
                               Section(6, "Ttaller", "", "", "Derecha", "2");

// The layout table of the scene: each track's overhead line, train band and
// rails, by the controls' names, with their tops.
struct TTrackRow {
    int track;
    const char* line;
    int lineTop;
    const char* band;
    int bandTop;
    const char* rails;
    int railsTop;
};
const TTrackRow kTrackRows[] = {
    {1, "Image1", 0, "Banner1", 1, "Image2", 51},       {2, "Image3", 100, "Banner2", 101, "Image4", 151},
    {3, "Image5", 200, "Banner3", 201, "Image6", 251},  {4, "Image7", 300, "Banner4", 301, "Image8", 351},
    {5, "Image9", 400, "Banner5", 401, "Image10", 451}, {6, "Image11", 500, "Banner6", 501, "Image12", 551},
};

// The form's control of that name, or nullptr.
TControl* Named(const TSalvapantallas& form, const std::string& name) {
    for (TControl* c : form.Controls())
        if (c->Name() == name) return c;
    return nullptr;
}

// A scene made and shown on a screen of the given size, input at (400, 300).
struct Scene {
    explicit Scene(TSize screen, TPoint cursor = {400, 300}) : ui(screen) {
        // The pointer is placed before the form exists. Movement is judged against the position
        // the scene records as its start, so placing it afterwards would itself look like a
        // movement and could end the scene.
        ui.Backend().MoveMouse(cursor.x, cursor.y);
        form = ui.App().CreateForm<TSalvapantallas>();
        ui.Show(form);  // as Run does first: shown, activated, maximised
    }
    // Owns the application and, through it, the form. The pointer below is therefore only
    // borrowed: it is valid as long as ui lives and must not be deleted.
    HeadlessApp ui;
    TSalvapantallas* form = nullptr;
};

}  // namespace

// ---------------------------------------------------------------- train assembly

TEST_F(SceneTest, TrainAssemblyFromOneSlot) {
    struct Case {
        const char* what;
        Opt titular, dt, comp, dir, vel;
        std::vector<std::string> order;  // the vehicles' names, left to right
        int width;
        std::vector<std::pair<std::string, int>> at;  // vehicle, left edge
        uint16_t pixels;
        TScrollDirection direction;
    };
    // 1024 characters: the read gives back 1023, which end in an X without
    // its comma, a piece the cut left.
    std::string cutRead;
    for (int i = 0; i < 511; ++i) cutRead += "J,";
    const std::string cutList = cutRead + "X,";
    const std::vector<std::string> cutJ(511, "J");
    const auto then = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // clang-format off
    const Case cases[] = {
        {"example, left", "269", "269", "9000,9001,9002,9004,", "Izquierda", "3",
         {"269", "269", "9000", "9001", "9002", "9004"}, 1404,
         {{"269", 0}, {"269", 174}, {"9000", 348}, {"9001", 612}, {"9002", 876}, {"9004", 1140}}, 3, sdRightToLeft},
        {"example, right", "269", "269", "9000,9001,9002,9004,", "Derecha", "3",
         {"9000", "9001", "9002", "9004", "269", "269"}, 1404,
         {{"9000", 0}, {"9001", 264}, {"9002", 528}, {"9004", 792}, {"269", 1056}, {"269", 1230}}, 3,
         sdLeftToRight},
        {"leading vehicle only, left", "311", "", "", "Izquierda", "1", {"311"}, 123, {{"311", 0}}, 1, sdRightToLeft},
        {"leading vehicle only, right", "311", "", "", "Derecha", "1", {"311"}, 123, {{"311", 0}}, 1, sdLeftToRight},
        {"second traction only, right", "", "269", "J,", "Derecha", "1", {"J", "269"}, 279, {{"J", 0}, {"269", 105}},
         1, sdLeftToRight},
        {"short names side by side", "", "", "J,X,", "Derecha", "2", {"J", "X"}, 220, {{"J", 0}, {"X", 105}}, 2,
         sdLeftToRight},
        {"no second traction", "269", "", "TOLVA,TOLVA,", "Izquierda", "1", {"269", "TOLVA", "TOLVA"}, 424,
         {{"269", 0}, {"TOLVA", 174}, {"TOLVA", 299}}, 1, sdRightToLeft},
        {"unknown name leaves no gap", "", "", "9000,312,9001,", "Derecha", "1", {"9000", "312", "9001"}, 528,
         {{"9000", 0}, {"9001", 264}}, 1, sdLeftToRight},
        {"empty wagon names add nothing", "", "", ",,J,,X,", "Izquierda", "1", {"J", "X"}, 220,
         {{"J", 0}, {"X", 105}}, 1, sdRightToLeft},
        {"commas in the locomotives' boxes: each name drawn, left", "269,311", "J,", "X,", "Izquierda", "1",
         {"269", "311", "J", "X"}, 517, {{"269", 0}, {"311", 174}, {"J", 297}, {"X", 402}}, 1, sdRightToLeft},
        {"commas in the locomotives' boxes: each name drawn, right", ",269,311", "J", "X,", "Derecha", "1",
         {"X", "J", "269", "311"}, 517, {{"X", 0}, {"J", 115}, {"269", 220}, {"311", 394}}, 1, sdLeftToRight},
        {"lower-case direction runs right", "269", "", "9000,", "derecha", "1", {"9000", "269"}, 438,
         {{"9000", 0}, {"269", 264}}, 1, sdLeftToRight},
        {"other direction word runs right", "269", "", "9000,", "IZQUIERDA", "1", {"9000", "269"}, 438,
         {{"9000", 0}, {"269", 264}}, 1, sdLeftToRight},
        {"no direction runs right", "269", "", "9000,", std::nullopt, "1", {"9000", "269"}, 438,
         {{"9000", 0}, {"269", 264}}, 1, sdLeftToRight},
        {"last wagon without comma, left", "269", "", "9000,9001", "Izquierda", "1", {"269", "9000", "9001"}, 702,
         {{"269", 0}, {"9000", 174}, {"9001", 438}}, 1, sdRightToLeft},
        {"last wagon without comma, right", "269", "", "9000,9001", "Derecha", "1", {"9000", "9001", "269"}, 702,
         {{"9000", 0}, {"9001", 264}, {"269", 528}}, 1, sdLeftToRight},
        {"one wagon without comma, right, no locomotive", "", "", "9001", "Derecha", "1", {"9001"}, 264,
         {{"9001", 0}}, 1, sdLeftToRight},
        {"list cut by the read limit, left: the cut piece is no wagon", "269", "", cutList, "Izquierda", "1",
         then({"269"}, cutJ), 174 + 511 * 105, {{"269", 0}, {"J", 174}, {"J", 174 + 510 * 105}}, 1, sdRightToLeft},
        {"list cut by the read limit, right", "269", "", cutList, "Derecha", "1", then(cutJ, {"269"}),
         511 * 105 + 174, {{"J", 0}, {"J", 510 * 105}, {"269", 511 * 105}}, 1, sdLeftToRight},
        {"speed 0", "311", "", "", "Derecha", "0", {"311"}, 123, {{"311", 0}}, 0, sdLeftToRight},
        {"speed 65537", "311", "", "", "Derecha", "65537", {"311"}, 123, {{"311", 0}}, 1, sdLeftToRight},
        {"speed -1", "311", "", "", "Derecha", "-1", {"311"}, 123, {{"311", 0}}, 65535, sdLeftToRight},
        {"speed missing", "311", "", "", "Derecha", std::nullopt, {"311"}, 123, {{"311", 0}}, 1, sdLeftToRight},
        {"speed not a number", "311", "", "", "Derecha", "rapido", {"311"}, 123, {{"311", 0}}, 1, sdLeftToRight},
        {"only unknown names", "FOO", "", "BAR,,", "Izquierda", "2", {"FOO", "BAR"}, 0, {}, 2, sdRightToLeft},
        {"no section at all", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}, 0, {}, 1,
         sdLeftToRight},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool any = c.titular || c.dt || c.comp || c.dir || c.vel;
        WriteSettings(any ? Section(2, c.titular, c.dt, c.comp, c.dir, c.vel) : "");
        EXPECT_EQ(DrawingOrder(ReadTrainSlot(TIniFile(kSettingsFileName), 2, TTrainDirection::Right)), c.order);

        TBanner banner(nullptr);
        banner.SetScrollPixels(77);
        const TBitmap train = BuildTrainPicture(TIniFile(kSettingsFileName), 2, banner);
        EXPECT_EQ(train.Width(), c.width);
        EXPECT_EQ(train.Height(), kTrainHeight);
        EXPECT_EQ(train.HasPixelMemory(), c.width > 0);
        for (const auto& [name, x] : c.at) EXPECT_TRUE(VehicleAt(train, name, x));
        EXPECT_EQ(banner.ScrollPixels(), c.pixels);
        EXPECT_EQ(banner.ScrollDirection(), c.direction);
    }
}

TEST(TrainAssembly, AnEmptyNameAddsNothingAndAnotherBuiltInPictureKeepsTheHeight) {
    EXPECT_EQ(AssembleTrain({"", "", ""}).Width(), 0);
    EXPECT_EQ(AssembleTrain({"", "J", ""}).Width(), 105);
    // A hand-edited name that finds the 7-row track strip: the train stays 50
    // rows high, and what the strip does not cover is black.
    const TBitmap t = AssembleTrain({"Via"});
    const TBitmap via = Strip("Via");
    ASSERT_EQ(t.Width(), 1280);
    ASSERT_EQ(t.Height(), kTrainHeight);
    EXPECT_EQ(t.Pixel(640, 3), via.Pixel(640, 3));
    EXPECT_EQ(t.Pixel(640, 7), clBlack);
    EXPECT_EQ(t.Pixel(1279, 49), clBlack);
}

TEST_F(SceneTest, TheLongestWagonListOfTheWidestVehicleIsBuiltWhole) {
    // 1023 characters, the most a value reads back with: 127 EUROMED and
    // the start of one more, cut there, which is no vehicle.
    std::string list;
    while (list.size() + 8 <= 1023) list += "EUROMED,";
    ASSERT_EQ(list.size() + 7, 1023u);
    WriteSettings(Section(1, std::nullopt, std::nullopt, list + "EUROMED,", "Izquierda", "1"));
    TBanner banner(nullptr);
    const TBitmap t = BuildTrainPicture(TIniFile(kSettingsFileName), 1, banner);
    EXPECT_EQ(t.Width(), 127 * 2134);
    EXPECT_TRUE(VehicleAt(t, "EUROMED", 126 * 2134));
    EXPECT_EQ(t.Stride(), t.Width()) << "no spare room is kept";
}

TEST(TrainAssembly, ATrainOfExactlyTheWidthLimitIsBuiltWholeAndOnePastItNotAtAll) {
    // 245 x 2134 + 105 + 123 + 174 + 4 x 264 is the limit to the pixel.
    std::vector<std::string> list(245, "EUROMED");
    list.insert(list.end(), {"J", "311", "269", "9000", "9000", "9000", "9000"});
    std::string why = "untouched";
    const TBitmap whole = AssembleTrain(list, &why);
    ASSERT_EQ(whole.Width(), kMaxTrainWidth);
    EXPECT_TRUE(VehicleAt(whole, "9000", kMaxTrainWidth - 264)) << "the last vehicle is there";
    EXPECT_EQ(why, "untouched");

    // One narrow wagon more: not a train cut short (for a train running
    // right that would lose its locomotives), no train at all.
    list.emplace_back("J");
    const TBitmap none = AssembleTrain(list, &why);
    EXPECT_EQ(none.Width(), 0);
    EXPECT_EQ(none.Height(), kTrainHeight);
    EXPECT_FALSE(none.HasPixelMemory());
    EXPECT_EQ(why, "the train is " + std::to_string(kMaxTrainWidth + 105) + " pixels long, more than the " +
                       std::to_string(kMaxTrainWidth) + " a train can be");
}

// ---------------------------------------------------------------- the form and its layout

TEST_F(SceneTest, TheFormAsStored) {
    HeadlessApp ui({800, 600});
    auto* f = ui.App().CreateForm<TSalvapantallas>();
    EXPECT_EQ(f->Name(), "Salvapantallas");
    EXPECT_EQ(f->Caption(), "Salvapantallas");
    EXPECT_EQ(f->BorderStyle(), bsNone);
    EXPECT_EQ(f->BorderIcons(), 0);
    EXPECT_EQ(f->Color(), clBlack);
    EXPECT_EQ(f->BoundsRect(), (TRect{191, 99, 191 + 475, 99 + 367}));
    // The eighteen controls in their order of creation, which is also their
    // painting order.
    const std::vector<std::string> order = {"Image1",  "Image2",  "Banner1", "Banner2", "Banner3", "Banner4",
                                            "Banner5", "Banner6", "Image3",  "Image4",  "Image5",  "Image6",
                                            "Image7",  "Image8",  "Image9",  "Image10", "Image11", "Image12"};
    std::vector<std::string> controls;
    for (TControl* c : f->Controls()) controls.push_back(c->Name());
    EXPECT_EQ(controls, order);
    // Each track's three controls by their names, of their kinds; the
    // form's own idea of a track (which the other tests use) is the same.
    for (const TTrackRow& t : kTrackRows) {
        SCOPED_TRACE("track " + std::to_string(t.track));
        auto* line = dynamic_cast<TImage*>(Named(*f, t.line));
        auto* band = dynamic_cast<TBanner*>(Named(*f, t.band));
        auto* rails = dynamic_cast<TImage*>(Named(*f, t.rails));
        ASSERT_TRUE(line && band && rails);
        EXPECT_EQ(f->OverheadLine(t.track), line);
        EXPECT_EQ(f->TrackBanner(t.track), band);
        EXPECT_EQ(f->Rails(t.track), rails);
        EXPECT_EQ(band->ScrollInterval(), 1);
        EXPECT_EQ(band->Color(), clBlack);
        EXPECT_FALSE(band->ParentColor());
        EXPECT_TRUE(band->AutoEnable());
        // No settings file: speeds and directions from the scene's defaults,
        // never the stored ones; no train, so no line and no rails either.
        EXPECT_EQ(band->ScrollPixels(), 1);
        EXPECT_EQ(band->ScrollDirection(), sdLeftToRight);
        EXPECT_FALSE(band->Enabled());
        EXPECT_FALSE(line->HasPicture());
        EXPECT_FALSE(rails->HasPicture());
    }

    ui.Show(f);
    EXPECT_EQ(f->WindowState(), wsMaximized);
    EXPECT_EQ(f->BoundsRect(), (TRect{0, 0, 800, 600}));
    EXPECT_TRUE(ui.Backend().FindWindow(f->BackendWindow())->fullscreen);
    EXPECT_TRUE(ui.RectIs({0, 0, 800, 600}, clBlack)) << "no trains: nothing but black";
}

TEST_F(SceneTest, LayoutRowsOnAnyScreen) {
    WriteSettings(kSixTrains);
    const TBitmap cat = Strip("Cat"), via = Strip("Via");
    for (const TSize screen : {TSize{800, 600}, TSize{640, 480}, TSize{1600, 1200}}) {
        SCOPED_TRACE(std::to_string(screen.cx) + "x" + std::to_string(screen.cy));
        Scene s(screen);
        for (const TTrackRow& t : kTrackRows) {
            const int k = t.track, top = 100 * (k - 1);
            // Every control as wide as the screen, at its row of the table.
            for (const auto& [name, y, height] : {std::tuple{t.line, t.lineTop, 1}, std::tuple{t.band, t.bandTop, 50},
                                                  std::tuple{t.rails, t.railsTop, 7}}) {
                const TControl* c = Named(*s.form, name);
                ASSERT_NE(c, nullptr) << name;
                EXPECT_EQ(c->BoundsRect(), Bounds(0, y, screen.cx, height)) << name;
            }
            if (top + 58 > screen.cy) continue;  // not on this screen
            // Lines and rails end at x 1280; the rows between tracks stay black.
            const int strip = std::min(screen.cx, 1280);
            for (int x = 0; x < strip; x += 7) {
                ASSERT_TRUE(s.ui.PixelIs(x, t.lineTop, cat.Pixel(x, 0)));
                for (int y = 0; y < 7; ++y) ASSERT_TRUE(s.ui.PixelIs(x, t.railsTop + y, via.Pixel(x, y)));
            }
            EXPECT_TRUE(s.ui.RectIs({strip, t.lineTop, screen.cx, t.lineTop + 1}, clBlack));
            EXPECT_TRUE(s.ui.RectIs({strip, t.railsTop, screen.cx, t.railsTop + 7}, clBlack));
            EXPECT_TRUE(s.ui.RectIs({0, top + 58, screen.cx, std::min(top + 100, screen.cy)}, clBlack));
        }
        // Rows 0 to 557 whatever the height: 800x600 keeps 558 to 599 black,
        // and 640x480 shows track 5 down to row 457 and no track 6.
        if (screen.cy > 558) {
            EXPECT_TRUE(s.ui.RectIs({0, 558, screen.cx, screen.cy}, clBlack));
        }
        if (screen.cy == 480) {
            EXPECT_TRUE(s.ui.PixelIs(3, 457, via.Pixel(3, 6)));
            EXPECT_TRUE(s.ui.RectIs({0, 458, 640, 480}, clBlack));
        }
    }
}

TEST_F(SceneTest, ATrackWithoutATrainShowsNothingAtAll) {
    // Three ways of having no train: slot 2 has only names without a picture, slot 4 has its keys
    // with empty names, and the other slots have no section. Track 1 gets a real train for
    // contrast.
    WriteSettings(Section(1, "311", "", "", "Izquierda", "1") + Section(2, "FOO", "", "BAR,", "Derecha", "1") +
                  Section(4, "", "", "", "Derecha", "3"));  // 3 and 5, 6: no section
    Scene s({800, 600});
    EXPECT_TRUE(s.form->OverheadLine(1)->HasPicture());
    EXPECT_TRUE(s.form->Rails(1)->HasPicture());
    for (int k = 2; k <= 6; ++k) {
        EXPECT_FALSE(s.form->OverheadLine(k)->HasPicture()) << k;
        EXPECT_FALSE(s.form->Rails(k)->HasPicture()) << k;
        EXPECT_FALSE(s.form->TrackBanner(k)->Enabled()) << k;
    }
    // Time has to pass before looking, since a left-running train starts outside the screen and a
    // wrongly enabled banner could still look black at first. The rectangle starts at row 100 to
    // leave out track 1.
    s.ui.Ticks(100);
    EXPECT_TRUE(s.ui.RectIs({0, 100, 800, 600}, clBlack));
}

// The longest train a slot can name: 127 EUROMED in each of its three
// values, running right. That track stays empty, the others run, and the
// program says so once, also with a follower on a second monitor.
TEST_F(SceneTest, ATrainTooLongToShowLeavesItsTrackEmptyAndIsToldOnce) {
    std::string euromeds;
    for (int i = 0; i < 127; ++i) euromeds += "EUROMED,";
    WriteSettings(Section(1, "311", "", "", "Izquierda", "1") +
                  Section(3, euromeds, euromeds, euromeds, "Derecha", "1"));
    {
        Scene s({800, 600});
        EXPECT_TRUE(s.form->TrackBanner(1)->Enabled());
        EXPECT_EQ(s.form->TrackBanner(3)->Bitmap()->Width(), 0);
        EXPECT_FALSE(s.form->TrackBanner(3)->Enabled());
        EXPECT_FALSE(s.form->OverheadLine(3)->HasPicture());
        EXPECT_FALSE(s.form->Rails(3)->HasPicture());
    }
    const std::string png = SettingsDir() + "/long.png";
    const TRunResult r = RunZemtor({"/s", "--snapshot=" + png, "--monitors=640x600+0+0,640x600+640+0"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err,
              "zemtor: track 3 stays empty: the train is 813054 pixels long, more than the 524288 a "
              "train can be\n");
}

// ---------------------------------------------------------------- where the trains start

TEST_F(SceneTest, RightRunningTrainsStartAt61AndLeftRunningOnesAt0) {
    // Banner2 and Banner5 are stored running right, the others left: each
    // ends up by its own direction alone.
    for (const char* dir : {"Derecha", "Izquierda"}) {
        SCOPED_TRACE(dir);
        const bool right = std::string(dir) == "Derecha";
        std::string ini;
        for (int k = 1; k <= 6; ++k) ini += Section(k, "311", "", "J,", dir, std::to_string(k));
        WriteSettings(ini);
        Scene s({800, 600});
        const TBitmap train = AssembleTrain(right ? std::vector<std::string>{"J", "311"}
                                                  : std::vector<std::string>{"311", "J"});
        ASSERT_EQ(train.Width(), 228);
        for (int k = 1; k <= 6; ++k) {
            const TBanner* b = s.form->TrackBanner(k);
            EXPECT_EQ(b->ScrollPosition(), right ? 61 : 0) << k;
            EXPECT_TRUE(b->Enabled()) << k;
        }
        const int y = 100 * 2 + 1 + 30;  // a row through track 3's train
        if (right) {
            // The front end 61 pixels inside the left edge.
            for (int x = 0; x < 61; ++x) ASSERT_TRUE(s.ui.PixelIs(x, y, train.Pixel(train.Width() - 61 + x, 30)));
            EXPECT_TRUE(s.ui.RectIs({61, 201, 800, 251}, clBlack));
        } else {
            // Just outside the right edge; one step of 3 brings 3 columns in.
            EXPECT_TRUE(s.ui.RectIs({0, 201, 800, 251}, clBlack));
            s.ui.Ticks(1);
            EXPECT_EQ(s.form->Banner3->ScrollPosition(), 3);
            for (int x = 0; x < 3; ++x) EXPECT_TRUE(s.ui.PixelIs(797 + x, y, train.Pixel(x, 30)));
            EXPECT_TRUE(s.ui.RectIs({0, 201, 797, 251}, clBlack));
        }
    }
}

// ---------------------------------------------------------------- input

TEST_F(SceneTest, MouseMovementsAreMeasuredFromTheStartPosition) {
    struct Case {
        const char* what;
        // Each entry is a position measured from the start, not a step from the entry before: {2,
        // 0}, {4, 0}, {5, 1}, {6, 1} is a slow walk that ends 6 to the right.
        std::vector<TPoint> moves;  // relative to the start position
        bool ends;
    };
    // Each axis is judged by itself: 5 right and 5 down stays within the limit although the
    // straight distance is about 7, while 6 on one axis alone ends the scene. Going back and forth
    // does not add up.
    const Case cases[] = {
        {"5 right and 5 down", {{5, 5}}, false},
        {"5 left and 5 up", {{-5, -5}}, false},
        {"6 right", {{6, 0}}, true},
        {"6 left", {{-6, 0}}, true},
        {"6 down", {{0, 6}}, true},
        {"6 up", {{0, -6}}, true},
        {"small steps adding up to 6", {{2, 0}, {4, 0}, {5, 1}, {6, 1}}, true},
        {"back and forth within 5", {{5, 0}, {0, 0}, {-5, 5}, {0, -5}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s({800, 600}, {400, 300});
        ASSERT_EQ(s.form->StartCursorPos, (TPoint{400, 300}));
        // The offsets are turned into screen positions and sent one by one, so the scene has to
        // compare each with the recorded start and not with the previous move.
        for (const TPoint& d : c.moves) s.ui.MoveMouse(400 + d.x, 300 + d.y);
        EXPECT_EQ(s.ui.App().Terminated(), c.ends);
    }
}

TEST_F(SceneTest, WhichMessagesEndTheScene) {
    struct Case {
        const char* what;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        // Kept apart from lParam because the two can disagree: lParam is relative to the window at
        // the time of the message, while this is where the backend says the pointer is.
        TPoint pointer;  // where the pointer is, from the start position
        bool ends;
    };
    // In the case with the stored window, (209, 201) from the corner (191, 99) is (400, 300) on
    // screen, the start position. Taken as a screen position it would look like a move of 191 and
    // end the scene.
    const Case cases[] = {
        {"key down", WM_KEYDOWN, 'A', 1, {0, 0}, true},
        {"activate", WM_ACTIVATE, WA_INACTIVE, 0, {0, 0}, true},
        {"activate app", WM_ACTIVATEAPP, 0, 0, {0, 0}, true},
        {"non-client activate", WM_NCACTIVATE, 0, 0, {0, 0}, true},
        {"mouse at the start", WM_MOUSEMOVE, 0, MakeLParam(400, 300), {0, 0}, false},
        {"mouse 6 away", WM_MOUSEMOVE, 0, MakeLParam(406, 300), {6, 0}, true},
        {"mouse 5 and 5 away", WM_MOUSEMOVE, 0, MakeLParam(405, 305), {5, 5}, false},
        // Screen positions count: a move seen by the window while it still
        // stood at its stored place (191, 99), before it was maximised.
        {"mouse still, relative to the stored window", WM_MOUSEMOVE, 0, MakeLParam(209, 201), {0, 0}, false},
        {"left button", WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(400, 300), {0, 0}, false},
        {"right button up", WM_RBUTTONUP, 0, MakeLParam(400, 300), {0, 0}, false},
        {"wheel", WM_MOUSEWHEEL, 120u << 16, MakeLParam(400, 300), {0, 0}, false},
        {"key up", WM_KEYUP, 'A', 1, {0, 0}, false},
        {"character", WM_CHAR, 'a', 1, {0, 0}, false},
        {"system key (Alt, F10)", WM_SYSKEYDOWN, VK_MENU, 1 << 29, {0, 0}, false},
        {"timer", WM_TIMER, 1, 0, {0, 0}, false},
        {"system command", WM_SYSCOMMAND, SC_SCREENSAVE, 0, {0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s({800, 600}, {400, 300});
        int closes = 0;
        // The closing is counted by the form's own event, because the filter is called directly
        // here and the loop does not run in between.
        s.form->OnClose = [&](TObject*, TCloseAction&) { ++closes; };
        s.ui.Backend().MoveMouse(400 + c.pointer.x, 300 + c.pointer.y);  // its message stays queued
        TMsg m{s.form->Handle(), c.message, c.wParam, c.lParam, 0};
        bool handled = false;
        // Asserted, not just expected, since the next line calls it and an empty handler cannot be
        // called.
        ASSERT_TRUE(s.ui.App().OnMessage) << "the filter is installed while the scene is shown";
        s.ui.App().OnMessage(m, handled);
        // The filter only watches. Setting handled would keep the message from its window, even
        // for those that end the scene.
        EXPECT_FALSE(handled) << "every message is dispatched as usual";
        EXPECT_EQ(closes, c.ends ? 1 : 0);
    }
}

TEST_F(SceneTest, RealInputThroughTheLoop) {
    struct Case {
        const char* what;
        std::function<void(HeadlessApp&)> input;
        bool ends;
    };
    // clang-format off
    const Case cases[] = {
        {"a key", [](HeadlessApp& ui) { ui.Key(VK_SPACE); }, true},
        {"Escape", [](HeadlessApp& ui) { ui.Key(VK_ESCAPE); }, true},
        {"Alt alone", [](HeadlessApp& ui) { ui.Key(VK_MENU); }, false},
        {"F10", [](HeadlessApp& ui) { ui.Key(VK_F10); }, false},
        {"a click without moving", [](HeadlessApp& ui) { ui.Click(400, 300); }, false},
        {"a right click", [](HeadlessApp& ui) { ui.Click(400, 300, 2); }, false},
        {"the wheel", [](HeadlessApp& ui) { ui.Wheel(1); ui.Wheel(-1); }, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s({800, 600}, {400, 300});
        c.input(s.ui);
        // Gives the loop a chance to deliver whatever the input queued, so that an ending that
        // comes late is still seen by the check.
        s.ui.Ticks(2);
        EXPECT_EQ(s.ui.App().Terminated(), c.ends);
    }
}

TEST_F(SceneTest, TheScreensaverRequestIsSwallowedOtherCommandsGoOn) {
    Scene s({800, 600});
    // Sent to the window, and posted through the queue and the filter.
    s.ui.App().SendMessage(s.form->Handle(), WM_SYSCOMMAND, SC_SCREENSAVE, 0);
    // The line before goes straight to the window, while this one passes through the queue and the
    // message filter. The tick is needed to have it delivered before the counter is read.
    s.ui.App().PostMessage(s.form->Handle(), WM_SYSCOMMAND, SC_SCREENSAVE, 0);
    s.ui.Ticks(1);
    EXPECT_EQ(s.ui.Backend().ScreenSaverRequests(), 0);
    EXPECT_FALSE(s.ui.App().Terminated());
    // Only the whole value counts: 0xF141 is another command, passed on.
    s.ui.App().SendMessage(s.form->Handle(), WM_SYSCOMMAND, SC_SCREENSAVE | 1, 0);
    EXPECT_EQ(s.ui.Backend().ScreenSaverRequests(), 1);
    s.ui.App().SendMessage(s.form->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    // The close command is sent directly, but the loop has to run before the end of the
    // application is checked.
    s.ui.Process();
    EXPECT_TRUE(s.ui.App().Terminated());
}

// A platform that tells pointer positions only from the corner of the window
// the pointer is over (Wayland), as the SDL driver puts them together there:
// the events' own positions in one frame, a new reference when the pointer
// enters or the window's geometry changes.
class TWindowRelativePointer : public THeadlessBackend {
public:
    using THeadlessBackend::THeadlessBackend;
    // Answers with the position put together from the events, so the scene's comparison with its
    // start position runs unchanged on window-relative input.
    TPoint CursorPos() override { return frame.Last(); }
    TPointerFrame frame;
};

// The event orders a compositor gives, replayed through the scene's own
// judgement. The pointer stands at (400, 300) of the output; the window is
// first placed at (208, 132), then covers the output from (0, 0).
TEST_F(SceneTest, WithoutScreenPositionsOnlyARealMovementEndsTheScene) {
    struct Step {
        // Enter and Geometry have the same effect in the replay, a new reference. They are
        // separate names so that each case reads as the order of events it describes.
        enum Kind { Enter, Geometry, Motion } kind;
        TPoint at{};  // Motion: from the window's corner
    };
    using S = Step;
    struct Case {
        const char* what;
        std::vector<Step> steps;
        bool ends;
    };
    // clang-format off
    const Case cases[] = {
        {"enter at the first placement, full screen with leave and enter",
         {{S::Enter}, {S::Motion, {192, 168}}, {S::Geometry}, {S::Enter}, {S::Motion, {400, 300}}}, false},
        {"enter at the first placement, then full screen told as a plain motion",
         {{S::Enter}, {S::Motion, {192, 168}}, {S::Geometry}, {S::Motion, {400, 300}}}, false},
        {"the same, then 5 right and 5 down",
         {{S::Enter}, {S::Motion, {192, 168}}, {S::Geometry}, {S::Motion, {400, 300}}, {S::Motion, {405, 305}}},
         false},
        {"the same, then 6 right",
         {{S::Enter}, {S::Motion, {192, 168}}, {S::Geometry}, {S::Motion, {400, 300}}, {S::Motion, {406, 300}}},
         true},
        {"first seen once full screen, then 6 up",
         {{S::Geometry}, {S::Enter}, {S::Motion, {400, 300}}, {S::Motion, {400, 294}}}, true},
        {"steps that add up to 6 across a new reference",
         {{S::Enter}, {S::Motion, {400, 300}}, {S::Motion, {403, 300}}, {S::Geometry}, {S::Motion, {10, 10}},
          {S::Motion, {13, 10}}},
         true},
        {"a real movement at the first placement counts",
         {{S::Enter}, {S::Motion, {192, 168}}, {S::Motion, {200, 168}}, {S::Geometry}, {S::Motion, {408, 300}}},
         true},
        {"the window moving twice under a still pointer",
         {{S::Enter}, {S::Motion, {50, 50}}, {S::Geometry}, {S::Motion, {250, 150}}, {S::Geometry},
          {S::Motion, {400, 300}}},
         false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto owned = std::make_unique<TWindowRelativePointer>(TSize{800, 600});
        // Taken before the backend is moved into the application, which owns it from then on. The
        // reference stays valid until app is destroyed at the end of the loop's pass.
        TWindowRelativePointer& backend = *owned;
        TApplication app(std::move(owned));
        auto* form = app.CreateForm<TSalvapantallas>();
        form->Show();
        app.ProcessMessages();
        // Showing the form brings activation messages of its own. They must not end the scene, or
        // the cases that expect an end would pass without any movement.
        ASSERT_FALSE(app.Terminated());
        for (const Step& step : c.steps) {
            if (step.kind != S::Motion) {
                // Only the reference changes here. No message is sent, so the scene learns of it
                // through the positions that follow.
                backend.frame.NewReference();
                continue;
            }
            // The frame has to know the new position before the event is processed, because the
            // scene asks for the cursor position while it handles the message.
            backend.frame.Seen(step.at);
            TBackendEvent e;
            e.kind = TBackendEvent::MouseMove;
            e.window = form->BackendWindow();
            e.X = step.at.x, e.Y = step.at.y;
            backend.Inject(e);
            app.ProcessMessages();
        }
        EXPECT_EQ(app.Terminated(), c.ends);
    }
}

TEST_F(SceneTest, TheCursorIsHiddenWhileTheSceneRunsAndShownAfter) {
    // 99 stands for "never hidden", a value the cursor count does not take here. Both variables
    // are declared before ui, so they still exist if the form is hidden while ui is being
    // destroyed.
    int countAtHide = 99, hides = 0;
    struct TProbe : TSalvapantallas {
        TProbe(TComponent* o, int* count, int* hides) : TSalvapantallas(o) {
            OnHide = [this, count, hides](TObject* s) {
                // The scene's own handler runs first, so the count noted afterwards is the one it
                // leaves behind. Replacing OnHide without this call would leave the cursor hidden.
                FormHide(s);
                *count = Application->CursorCount();
                ++*hides;
            };
        }
    };
    HeadlessApp ui({800, 600});
    ui.Backend().MoveMouse(100, 100);
    auto* f = ui.App().CreateForm<TProbe>(&countAtHide, &hides);
    EXPECT_EQ(ui.App().CursorCount(), 0);
    ui.Show(f);
    // The cursor is visible while the count is 0 or more. The scene lowers it once, and hiding the
    // form has to raise it exactly once again.
    EXPECT_EQ(ui.App().CursorCount(), -1);
    EXPECT_FALSE(ui.Backend().CursorVisible());
    ui.Key('Q');
    EXPECT_TRUE(ui.App().Terminated());
    EXPECT_EQ(hides, 0) << "closing the main window only ends the loop";
    ui.Destroy();  // the end of the run: the window is hidden, then destroyed
    EXPECT_EQ(hides, 1);
    EXPECT_EQ(countAtHide, 0);
}

TEST_F(SceneTest, AnErrorInFormCreateIsShownAndTheWindowStillComesUp) {
    WriteSettings(kSixTrains);
    struct TFailing : TSalvapantallas {
        explicit TFailing(TComponent* o) : TSalvapantallas(o) {
            Banner3->OnEnable = [](TObject*) { throw Exception("Sin via libre"); };
        }
    };
    HeadlessApp ui({800, 600});
    auto* f = ui.App().CreateForm<TFailing>();
    ASSERT_EQ(ui.MessageBoxes().size(), 1u);
    EXPECT_EQ(ui.MessageBoxes()[0].Text, "Sin via libre.");
    EXPECT_EQ(ui.MessageBoxes()[0].Caption, "Zemtor11_32");
    ASSERT_EQ(ui.App().MainForm(), f);
    // Everything up to the third banner's picture was done, nothing after it.
    EXPECT_TRUE(f->Rails(6)->HasPicture());
    EXPECT_EQ(f->Banner2->Bitmap()->Width(),
              AssembleTrain({"TOLVA", "TOLVA", "J", "X", "CON1", "CON2", "333"}).Width());
    EXPECT_EQ(f->Banner3->Bitmap()->Width(), 2134);
    EXPECT_EQ(f->Banner4->Bitmap()->Width(), 0);
    EXPECT_FALSE(f->Banner4->Enabled());

    ui.Show(f);
    EXPECT_TRUE(f->Visible());
    EXPECT_EQ(f->BoundsRect(), (TRect{0, 0, 800, 600}));
    ui.Ticks(10);
    EXPECT_EQ(f->Banner1->ScrollPosition(), 30);
    EXPECT_TRUE(ui.RectIs({0, 301, 800, 351}, clBlack)) << "track 4 got no train";
}

TEST_F(SceneTest, BadSettingsFilesNeverStopTheScene) {
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> make;
        std::vector<int> positionsAfter10;  // ScrollPosition of banners 1 to 6
    };
    const Case cases[] = {
        {"odd values",
         [](const std::string& p) {
             WriteFileBytes(p, Section(1, "311", "", "", "Derecha", "0") +
                                   Section(2, "311", "", "", "Derecha", "65537") +
                                   Section(3, "311", "", "", "Derecha", "-1") + Section(4, "311", "", "", "left", "2") +
                                   Section(5, "Nada", "Tampoco", "X0,,,", "Izquierda", "2") +
                                   Section(6, "311", "", "", "Izquierda", "2147483648"));
         },
         // -1 is 65535 a step, which wraps to one pixel back.
         {61, 71, static_cast<uint16_t>(61 + 10 * 65535), 81, 0, 10}},
        {"missing file", [](const std::string&) {}, {61, 61, 61, 61, 61, 61}},
        {"a directory in its place",
         [](const std::string& p) { std::filesystem::create_directories(p); },
         {61, 61, 61, 61, 61, 61}},
#ifndef _WIN32  // Windows' file systems have no FIFOs
        {"a FIFO in its place",
         [](const std::string& p) {
             std::filesystem::create_directories(std::filesystem::path(p).parent_path());
             ASSERT_EQ(mkfifo(p.c_str(), 0600), 0);
         },
         {61, 61, 61, 61, 61, 61}},
#endif
        {"binary garbage",
         [](const std::string& p) { WriteFileBytes(p, std::string("\0[Tren1\xff\xfe=\r\r\n\0\0", 14)); },
         {61, 61, 61, 61, 61, 61}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(SettingsDir());
        c.make(SettingsFile());
        Scene s({800, 600});
        s.ui.Ticks(10);
        EXPECT_TRUE(s.ui.MessageBoxes().empty());
        EXPECT_TRUE(s.form->Visible());
        for (int k = 1; k <= 6; ++k)
            EXPECT_EQ(s.form->TrackBanner(k)->ScrollPosition(), c.positionsAfter10[k - 1]) << "banner " << k;
    }
}

// ---------------------------------------------------------------- the snapshot

// The snapshot of a known settings file: every strip and train where the
// layout and the banners' drawing put it.
TEST_F(SceneTest, SnapshotOfAKnownSettingsFile) {
    WriteFileBytes(SettingsFile(), zemtor::test::ReadFileBytes(std::string(ZEMTOR_TEST_DATA) + "/scene/Zemtor.INI"));
    const std::string png = root_ + "/scene.png";
    const int ticks = 40, W = 1920, H = 1080;
    const TRunResult o = RunZemtor({"/s", "--snapshot=" + png, "--ticks=" + std::to_string(ticks)});
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.err, "");
    TBitmap shot;
    ASSERT_TRUE(ReadPng(png, shot));
    ASSERT_EQ(shot.Width(), W);
    ASSERT_EQ(shot.Height(), H);

    // The file's six trains: vehicles left to right, direction and speed.
    struct Train {
        std::vector<std::string> order;
        bool right;
        int speed;
    };
    const Train trains[] = {
        {{"269", "269", "9000", "9001", "9002", "9004"}, false, 3},
        {{"TOLVA", "TOLVA", "J", "X", "CON1", "CON2", "333"}, true, 2},
        {{"EUROMED"}, false, 5},
        {{"CIS1", "CIS2", "J", "X", "311"}, true, 1},
        {{"470"}, false, 4},
        {{"Ttaller"}, true, 2},
    };
    const TBitmap cat = Strip("Cat"), via = Strip("Via");
    auto at = [&](int x, int y) { return shot.Pixel(x, y); };
    for (int k = 1; k <= 6; ++k) {
        SCOPED_TRACE("track " + std::to_string(k));
        const int top = 100 * (k - 1);
        const Train& t = trains[k - 1];
        const TBitmap pic = AssembleTrain(t.order);
        ASSERT_GT(pic.Width(), 0);
        // Right-running trains start at 61, left-running ones at 0.
        const int p = (t.right ? 61 : 0) + ticks * t.speed;
        const int origin = t.right ? p - pic.Width() : W - p;  // the picture's left edge on screen
        for (int x = 0; x < W; ++x) {
            const TColor line = x < 1280 ? cat.Pixel(x, 0) : clBlack;
            ASSERT_EQ(at(x, top), line) << "line at x " << x;
            for (int y = 0; y < 50; y += 7) {
                const int c = x - origin;
                const TColor want = c >= 0 && c < pic.Width() ? pic.Pixel(c, y) : clBlack;
                ASSERT_EQ(at(x, top + 1 + y), want) << "train at (" << x << ", " << top + 1 + y << ")";
            }
            for (int y = 0; y < 7; ++y) ASSERT_EQ(at(x, top + 51 + y), x < 1280 ? via.Pixel(x, y) : clBlack);
            for (int y = top + 58; y < top + 100; y += 5) ASSERT_EQ(at(x, y), clBlack);
        }
    }
    for (int y = 558; y < H; y += 3)
        for (int x = 0; x < W; x += 3) ASSERT_EQ(at(x, y), clBlack) << x << ", " << y;
}

// ---------------------------------------------------------------- the pixel size from the settings file

// Escala in [Pantalla]: what --scale takes, auto in any case; nothing or
// an empty value is 1 without a word, anything else 1 with one.
TEST_F(SceneTest, ThePixelSizeTheSettingsFileAsksFor) {
    struct Case {
        const char* file;  // the whole file
        int scale;
        bool said;  // a line on what was wrong
    };
    const Case cases[] = {
        {"", 1, false},
        {"[Pantalla]\n", 1, false},
        {"[Pantalla]\nEscala=\n", 1, false},
        {"[Pantalla]\nEscala=1\n", 1, false},
        {"[Pantalla]\nEscala=2\n", 2, false},
        {"[pantalla]\r\n escala = 4 \r\n", 4, false},
        {"[Pantalla]\nEscala=auto\n", kAutoScale, false},
        {"[Pantalla]\nEscala=AUTO\n", kAutoScale, false},
        {"[Tren1]\nEscala=3\n[Pantalla]\nOtra=3\n", 1, false},
        {"[Pantalla]\nEscala=0\n", 1, true},
        {"[Pantalla]\nEscala=5\n", 1, true},
        {"[Pantalla]\nEscala=x\n", 1, true},
        {"[Pantalla]\nEscala=-2\n", 1, true},
        {"[Pantalla]\nEscala=2.5\n", 1, true},
        {"[Pantalla]\nEscala=0x2\n", 1, true},
        {"[Pantalla]\nEscala=autox\n", 1, true},
    };
    for (const Case& c : cases) {
        WriteSettings(c.file);
        std::string why;
        EXPECT_EQ(ScaleFromSettings(TIniFile(kSettingsFileName), &why), c.scale) << c.file;
        if (c.said) EXPECT_NE(why.find("Escala in [Pantalla] of "), std::string::npos) << c.file << why;
        else EXPECT_EQ(why, "") << c.file;
    }
}

// The scene as drawn: Escala=2 is --scale=2; --scale on the command line
// wins over the file; a bad value draws at 1 and says so in one line.
TEST_F(SceneTest, TheSnapshotAtThePixelSizeOfTheSettingsFile) {
    const std::string trains = zemtor::test::ReadFileBytes(std::string(ZEMTOR_TEST_DATA) + "/scene/Zemtor.INI");
    const std::string screen = "--screen=900x1200";
    auto shot = [&](const std::string& pantalla, std::vector<std::string> more, std::string* err = nullptr) {
        WriteSettings(trains + pantalla);
        const std::string png = root_ + "/shot.png";
        std::vector<std::string> args{"/s", "--snapshot=" + png, screen, "--ticks=25"};
        args.insert(args.end(), more.begin(), more.end());
        const TRunResult o = RunZemtor(args);
        EXPECT_EQ(o.code, 0) << o.err;
        if (err) *err = o.err;
        else EXPECT_EQ(o.err, "");
        return zemtor::test::ReadFileBytes(png);
    };
    const std::string one = shot("", {}), two = shot("", {"--scale=2"});
    ASSERT_NE(one, two);
    EXPECT_EQ(shot("[Pantalla]\nEscala=2\n", {}), two) << "Escala=2 draws as --scale=2";
    EXPECT_EQ(shot("[Pantalla]\nEscala=2\n", {"--scale=1"}), one) << "--scale wins";
    std::string err;
    EXPECT_EQ(shot("[Pantalla]\nEscala=5\n", {}, &err), one) << "a bad value draws at 1";
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err.rfind("zemtor: Escala in [Pantalla] of ", 0), 0u) << err;
    EXPECT_NE(err.find("not \"5\": the scene is drawn at 1"), std::string::npos) << err;

    // What it looks like: the first track's rails twice as high, from the top.
    TBitmap pic;
    WriteSettings(trains + "[Pantalla]\nEscala=2\n");
    ASSERT_EQ(RunZemtor({"/s", "--snapshot=" + root_ + "/two.png", screen, "--ticks=25"}).code, 0);
    ASSERT_TRUE(ReadPng(root_ + "/two.png", pic));
    const TBitmap via = Strip("Via");
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 900; x += 7) ASSERT_EQ(pic.Pixel(x, 102 + y), via.Pixel(x / 2, y / 2)) << x << ", " << y;
}
