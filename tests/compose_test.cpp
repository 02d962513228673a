// Browsing the catalogue and composing the trains in the configuration
// dialog, with input given as a person gives it on the headless driver:
// the category and vehicle lists, the preview, dragging vehicles onto the
// six pages under their acceptance rules, and removing them again.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "dialog/UConfig.h"
#include "platform/graphics/Png.h"
#include "settings/BuiltInBitmaps.h"
#include "settings/VehicleCatalogue.h"
#include "tests/support/Settings.h"
#include "tests/support/Headless.h"

using namespace zemtor;
using zemtor::test::ReadFileBytes;
using zemtor::test::WriteFileBytes;
using Shape = TBackend::CursorShape;
using Names = std::vector<std::string>;

namespace {

const char* ShapeName(Shape s) { return s == Shape::Drag ? "drag" : s == Shape::NoDrop ? "no-drop" : "arrow"; }

}  // namespace

// How a slot prints when a test fails.
namespace zemtor {
void PrintTo(const TrainSlot& s, std::ostream* os) {
    *os << "[" << s.Titular << "] [" << s.DT << "] {";
    for (const std::string& w : s.Composicion) *os << w << ",";
    *os << "}";
}
}  // namespace zemtor

namespace {

// What the six pages show, for comparing before and after.
using Pages = TTrainSlots;

class ComposeTest : public zemtor::test::SettingsDirTest {
protected:
    std::unique_ptr<zemtor::test::HeadlessApp> ui = std::make_unique<zemtor::test::HeadlessApp>(TSize{1024, 768});
    TConfiguracion* d = nullptr;

    // A new run of the program: one application at a time.
    void Restart() {
        ui.reset();
        ui = std::make_unique<zemtor::test::HeadlessApp>(TSize{1024, 768});
        d = nullptr;
    }

    void Open(const std::string& ini = "") {
        if (!ini.empty()) WriteFileBytes(SettingsFile(), ini);
        d = ui->App().CreateForm<TConfiguracion>();
        ui->Show(d);
    }
    Pages Shown() const {
        Pages p;
        for (int i = 0; i < kTrainSlotCount; ++i) p[static_cast<size_t>(i)] = d->SlotOfTab(i);
        return p;
    }
    Names Items(const TListBox* l) const { return l->Items().Items(); }
    Shape Cursor() { return ui->Backend().CurrentCursorShape(); }

    // ---- where things are, in screen coordinates
    static TPoint On(const TControl* c, int x, int y) { return c->ClientToScreen({x, y}); }
    static TPoint Centre(const TControl* c) { return On(c, c->Width() / 2, c->Height() / 2); }
    static TPoint OnItem(const TListBox* l, int index) {
        const TRect r = l->ItemRect(index);
        return On(l, r.Left + 10, (r.Top + r.Bottom) / 2);
    }
    TPoint OnVehicle(const std::string& name) {
        const int i = d->ListBox2->Items().IndexOf(name);
        EXPECT_GE(i, 0) << name << " is not in the vehicle list";
        return OnItem(d->ListBox2, i);
    }

    // ---- input
    void MoveTo(TPoint p) { ui->MoveMouse(p.x, p.y); }
    void ClickAt(TPoint p, int button = 1) { ui->Click(p.x, p.y, button); }
    void ChooseCategory(int category) { ClickAt(OnItem(d->ListBox1, category)); }
    void ShowPage(int page) {
        const TRect tab = d->TabbedNotebook1->TabRect(page);
        ClickAt(On(d->TabbedNotebook1, tab.Left + 10, tab.Top + 8));
        ASSERT_EQ(d->TabbedNotebook1->PageIndex(), page);
    }
    // Presses on a vehicle and moves far enough to start dragging it, then
    // on to the point, in a few steps, with the button still held.
    void PickUpAndMove(const std::string& vehicle, TPoint to) {
        const TPoint from = OnVehicle(vehicle);
        MoveTo(from);
        ui->Press(1);
        MoveTo({from.x + 6, from.y});
        ASSERT_TRUE(d->ListBox2->Dragging());
        for (int i = 1; i <= 3; ++i)
            MoveTo({from.x + 6 + (to.x - from.x - 6) * i / 3, from.y + (to.y - from.y) * i / 3});
    }
    void DragTo(const std::string& vehicle, TPoint to) {
        PickUpAndMove(vehicle, to);
        ui->Release(1);
    }
    void DragOnto(const std::string& vehicle, const TControl* target) { DragTo(vehicle, Centre(target)); }
    // Opens the pop-up menu with a right click and chooses one of its items.
    void ChooseFromMenu(TPoint rightClickAt, const char* item) {
        ClickAt(rightClickAt, 2);
        ChooseOpenMenuItem(item);
    }
    void ChooseOpenMenuItem(const char* item) {
        ASSERT_TRUE(menus::Active(d)) << "no menu open";
        const TRect box = menus::OpenBox(d);
        const int row = std::string(item) == "Borrar" ? 0 : 1;
        int y = box.Top;
        while (y < box.Bottom && menus::BoxItemAt(d, {box.Left + 15, y}) != row) ++y;
        ASSERT_LT(y, box.Bottom) << "no row for " << item;
        ClickAt(d->ClientToScreen({box.Left + 15, y + 4 - d->ClientTop()}));
        ASSERT_FALSE(menus::Active(d));
    }
    void Screenshot(const std::string& name) {
        ui->Process();
        std::string error;
        EXPECT_TRUE(WritePng(d->Surface(), std::string(ZEMTOR_BINARY_DIR) + "/" + name, &error)) << error;
    }
};

}  // namespace

// ---------------------------------------------------------------- the catalogue browser

TEST_F(ComposeTest, ChoosingACategoryFillsTheVehicleListInCatalogueOrder) {
    Open();
    EXPECT_EQ(d->ListBox1->ItemIndex(), -1);
    EXPECT_TRUE(Items(d->ListBox2).empty());
    for (int c = 0; c < VehicleCatalogue::Count(); ++c) {
        ChooseCategory(c);
        Names want;
        for (std::string_view n : VehicleCatalogue::Names(c)) want.emplace_back(n);
        EXPECT_EQ(Items(d->ListBox2), want) << "category " << c;
    }
    // The category already shown is refilled all the same: the vehicle
    // chosen in it is no longer selected.
    ChooseCategory(1);
    ClickAt(OnVehicle("J"));
    ASSERT_EQ(d->ListBox2->ItemIndex(), 8);
    ChooseCategory(1);
    EXPECT_EQ(d->ListBox2->ItemIndex(), -1);
    EXPECT_EQ(Items(d->ListBox2).size(), 11u);
    // By keyboard too.
    ui->Key(VK_UP);
    EXPECT_EQ(Items(d->ListBox2), (Names{"311", "269-200", "269", "333"}));
}

TEST_F(ComposeTest, PreviewStandsCentredOnTheTrackAndShowsAWideVehicleFromItsLeft) {
    Open();
    // Left edges of the preview in its panel; the half is cut down.
    const struct {
        const char* vehicle;
        int left;
    } table[] = {
        {"311", 201},  {"269-200", 175}, {"269", 175},  {"333", 165},  {"9000", 130}, {"9001", 130},  {"9002", 130},
        {"9004", 130}, {"CIS1", 184},    {"CIS2", 184}, {"CON1", 163}, {"CON2", 163}, {"J", 210},     {"TOLVA", 200},
        {"X", 205},    {"432", 4},       {"444", 4},    {"470", 4},    {"593-2", 4},  {"EUROMED", 4}, {"Ttaller", 4},
    };
    for (const auto& row : table) {
        int category = -1;
        for (int c = 0; c < VehicleCatalogue::Count(); ++c)
            for (std::string_view n : VehicleCatalogue::Names(c))
                if (n == row.vehicle) category = c;
        ASSERT_GE(category, 0) << row.vehicle;
        if (d->ListBox1->ItemIndex() != category) ChooseCategory(category);
        ClickAt(OnVehicle(row.vehicle));
        EXPECT_EQ(d->Image1->Left(), row.left) << row.vehicle;
        EXPECT_EQ(d->Image1->BoundsRect(), Bounds(row.left, 3, 517, 50)) << row.vehicle << ": only the left edge moves";
        EXPECT_TRUE(d->Image1->Picture().SamePixels(LoadVehicleBitmap(row.vehicle))) << row.vehicle;
    }

    // On the screen: the short "J" whole, black panel on both sides of it.
    ChooseCategory(1);
    ClickAt(OnVehicle("J"));
    const TBitmap j = LoadVehicleBitmap("J");
    const TPoint panel = On(d->Panel1, 0, 0);
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < j.Width(); ++x) ASSERT_TRUE(ui->PixelIs(panel.x + 210 + x, panel.y + 3 + y, j.Pixel(x, y)));
        ASSERT_TRUE(ui->PixelIs(panel.x + 209, panel.y + 3 + y, clBlack));
        ASSERT_TRUE(ui->PixelIs(panel.x + 210 + j.Width(), panel.y + 3 + y, clBlack));
    }
    Screenshot("compose-preview-J.png");

    // "EUROMED": its leftmost 517 columns, cut at the preview's right edge.
    ChooseCategory(2);
    ClickAt(OnVehicle("EUROMED"));
    const TBitmap e = LoadVehicleBitmap("EUROMED");
    bool beyondHasColour = false;
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 517; x += 11) ASSERT_TRUE(ui->PixelIs(panel.x + 4 + x, panel.y + 3 + y, e.Pixel(x, y)));
        ASSERT_TRUE(ui->PixelIs(panel.x + 4 + 517, panel.y + 3 + y, clBlack)) << "clipped at 517";
        beyondHasColour = beyondHasColour || e.Pixel(517, y) != clBlack;
    }
    EXPECT_TRUE(beyondHasColour) << "the picture goes on past the cut";
    // The track strip below: the strip's leftmost 523 columns.
    const TBitmap& strip = d->Image2->Picture();
    for (int x = 0; x < 523; x += 7) ASSERT_TRUE(ui->PixelIs(panel.x + 1 + x, panel.y + 53 + 3, strip.Pixel(x, 3)));
    Screenshot("compose-preview-EUROMED.png");
}

TEST_F(ComposeTest, AVehicleWithoutAPictureLeavesThePreviewEmptyAtTheMiddle) {
    Open();
    ChooseCategory(1);
    ClickAt(OnVehicle("X"));
    ASSERT_TRUE(d->Image1->HasPicture());
    // A name the picture store does not know, and an empty one.
    d->ListBox2->Items().Add("S-130");
    d->ListBox2->Items().Add("");
    ClickAt(OnItem(d->ListBox2, 11));
    ASSERT_EQ(d->ListBox2->ItemIndex(), 11);
    EXPECT_FALSE(d->Image1->HasPicture());
    EXPECT_EQ(d->Image1->Left(), 262);
    const TPoint panel = On(d->Panel1, 0, 0);
    EXPECT_TRUE(ui->RectIs(Bounds(panel.x + 4, panel.y + 3, 517, 50), clBlack));
    Screenshot("compose-preview-missing.png");
    ClickAt(OnVehicle("X"));
    ClickAt(OnItem(d->ListBox2, 12));  // the empty name changes nothing
    EXPECT_EQ(d->Image1->Left(), 205);
    EXPECT_TRUE(d->Image1->Picture().SamePixels(LoadVehicleBitmap("X")));
}

TEST_F(ComposeTest, FocusComingIntoTheCategoryListClearsThePreview) {
    Open();
    ChooseCategory(0);
    ClickAt(OnVehicle("311"));
    ASSERT_TRUE(d->Image1->HasPicture());
    ui->Key(VK_TAB, true);  // back from the vehicle list by keyboard
    ASSERT_EQ(d->FocusedControl(), d->ListBox1);
    EXPECT_FALSE(d->Image1->HasPicture());
    EXPECT_EQ(d->Image1->Left(), 201) << "the left edge stays";
    EXPECT_EQ(d->ListBox1->ItemIndex(), 0);

    ClickAt(OnVehicle("333"));
    ASSERT_TRUE(d->Image1->HasPicture());
    // By mouse, on the space below the categories: no category changes.
    ClickAt(On(d->ListBox1, 20, 200));
    EXPECT_EQ(d->FocusedControl(), d->ListBox1);
    EXPECT_FALSE(d->Image1->HasPicture());
    EXPECT_EQ(d->ListBox2->ItemIndex(), 3) << "the vehicle list is as it was";
}

TEST_F(ComposeTest, OnlyALeftPressOnAVehicleArmsADragAndItStartsAtFivePixels) {
    Open();
    ClickAt(On(d->ListBox2, 20, 20));  // an empty vehicle list: nothing at all
    EXPECT_EQ(d->ListBox2->ItemIndex(), -1);
    ui->Press(1);
    MoveTo(On(d->ListBox2, 40, 40));
    EXPECT_FALSE(d->ListBox2->Dragging());
    ui->Release(1);

    ChooseCategory(1);
    const TPoint j = OnVehicle("J");
    const TPoint below = On(d->ListBox2, 30, d->ListBox2->ItemRect(11).Top + 5);
    struct Case {
        const char* what;
        TPoint at;
        int button;
        int dx, dy;
        bool drags;
    };
    // clang-format off
    const Case cases[] = {
        {"left, 4 and 4", j, 1, 4, 4, false},        {"left, 5 across", j, 1, 5, 0, true},
        {"left, 5 down", j, 1, 0, 5, true},          {"left, 5 up and 4 left", j, 1, -4, -5, true},
        {"left below the last vehicle", below, 1, 10, 10, false},
        {"right on a vehicle", j, 2, 10, 10, false}, {"middle on a vehicle", j, 3, 10, 10, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        MoveTo(c.at);
        ui->Press(c.button);
        MoveTo({c.at.x + c.dx, c.at.y + c.dy});
        EXPECT_EQ(d->ListBox2->Dragging(), c.drags) << c.what;
        EXPECT_EQ(Cursor(), c.drags ? Shape::NoDrop : Shape::Arrow) << c.what << ": the vehicle list takes no drop";
        ui->Release(c.button);
        EXPECT_FALSE(d->ListBox2->Dragging()) << c.what;
        EXPECT_EQ(Cursor(), Shape::Arrow) << c.what;
    }
    // The press selected the vehicle under it and showed it; a drag keeps it.
    EXPECT_EQ(d->ListBox2->ItemIndex(), 8);
    EXPECT_EQ(d->Image1->Left(), 210);
    EXPECT_EQ(Shown(), Pages{}) << "nothing was dropped";
}

// ---------------------------------------------------------------- the drop rules

TEST_F(ComposeTest, EachTargetAcceptsByCategoryAndLeaderOnEveryPage) {
    // For each page, once with its own leader empty and every other page's
    // filled, once the other way round: a rule that looks at the wrong page
    // shows. Locomotives go last, since a leader drop fills the leader.
    for (int page = 0; page < kTrainSlotCount; ++page) {
        for (bool leader : {false, true}) {
            SCOPED_TRACE("page " + std::to_string(page + 1) + (leader ? ", leader filled" : ", leader empty"));
            std::string ini;
            for (int p = 0; p < kTrainSlotCount; ++p)
                ini += "[Tren" + std::to_string(p + 1) + "]\nTitular=" + ((p == page) == leader ? "333" : "") + "\n";
            Restart();
            Open(ini);
            ShowPage(page);
            const auto& t = d->TabControls(page);
            for (int c : {1, 2, 3, 0}) {
                ChooseCategory(c);
                const std::string vehicle(VehicleCatalogue::Names(c)[0]);
                const bool loco = c == VehicleCatalogue::Locomotives;
                const struct {
                    const char* name;
                    const TControl* target;
                    bool accepts;
                } targets[] = {
                    {"D.Tracción", t.DT, loco && leader},
                    {"wagon list", t.Wagons, !loco},
                    {"Titular", t.Titular, loco},
                };
                for (const auto& tg : targets) {
                    SCOPED_TRACE(std::string(tg.name) + " with " + vehicle);
                    const Pages before = Shown();
                    PickUpAndMove(vehicle, Centre(tg.target));
                    EXPECT_EQ(Cursor(), tg.accepts ? Shape::Drag : Shape::NoDrop) << ShapeName(Cursor());
                    ui->Release(1);
                    Pages want = before;
                    TrainSlot& s = want[static_cast<size_t>(page)];
                    if (tg.accepts && tg.target == t.DT) s.DT = vehicle;
                    if (tg.accepts && tg.target == t.Titular) s.Titular = vehicle;
                    if (tg.accepts && tg.target == t.Wagons) s.Composicion.push_back(vehicle);
                    EXPECT_EQ(Shown(), want);
                    // A drop changes nothing else: focus, lists, preview.
                    EXPECT_EQ(d->FocusedControl(), d->ListBox2);
                    EXPECT_EQ(d->ListBox1->ItemIndex(), c);
                    EXPECT_EQ(d->ListBox2->ItemIndex(), 0);
                    EXPECT_TRUE(d->Image1->Picture().SamePixels(LoadVehicleBitmap(vehicle)));
                }
            }
        }
    }
}

TEST_F(ComposeTest, WagonsGoInFrontOfTheSelectedOneOrAtTheEnd) {
    Open("[Tren1]\nComposicion=9000,J,X,\n");
    ChooseCategory(1);
    ClickAt(OnItem(d->ListBox4, 1));  // "J", the B of A, B, C
    ASSERT_EQ(d->ListBox4->ItemIndex(), 1);
    DragOnto("TOLVA", d->ListBox4);
    EXPECT_EQ(Items(d->ListBox4), (Names{"9000", "TOLVA", "J", "X"}));
    DragTo("CIS1", On(d->ListBox4, 60, 120));  // where on the list does not matter
    EXPECT_EQ(Items(d->ListBox4), (Names{"9000", "TOLVA", "CIS1", "J", "X"}));
    EXPECT_EQ(d->ListBox4->ItemIndex(), 3) << "still on J";

    // No wagon selected: appended, the same vehicle as often as dropped.
    ShowPage(2);
    for (int i = 0; i < 3; ++i) DragOnto("CON2", d->ListBox5);
    EXPECT_EQ(Items(d->ListBox5), (Names{"CON2", "CON2", "CON2"}));
    EXPECT_EQ(d->ListBox5->ItemIndex(), -1);
}

TEST_F(ComposeTest, ALeaderIsReplacedAndItsSecondUnitOutlivesIt) {
    Open();
    ChooseCategory(0);
    DragOnto("269", d->Edit3);
    DragOnto("311", d->Edit4);
    DragOnto("333", d->Edit3);
    EXPECT_EQ(d->Edit3->Text(), "333");
    EXPECT_EQ(d->Edit4->Text(), "311");
    // "Borrar" on the leader leaves the second unit; with the leader empty,
    // the second unit takes no more.
    ClickAt(Centre(d->Edit3));
    ChooseFromMenu(Centre(d->Edit3), "Borrar");
    EXPECT_EQ(d->Edit3->Text(), "");
    EXPECT_EQ(d->Edit4->Text(), "311");
    DragOnto("269-200", d->Edit4);
    EXPECT_EQ(d->Edit4->Text(), "311");
}

TEST_F(ComposeTest, AReleaseOverAControlWithoutADropTestDropsNothing) {
    Open("[Tren1]\nTitular=269\n");
    ChooseCategory(0);
    const TRect tab2 = d->TabbedNotebook1->TabRect(1);
    const struct {
        const char* what;
        TPoint at;
    } places[] = {
        {"the label Titular:", On(d->TabbedNotebook1, 14, 33)},
        {"the category list", OnItem(d->ListBox1, 2)},
        {"the vehicle list", OnItem(d->ListBox2, 3)},
        {"the speed box's up arrow", On(d->SpinEdit1, d->SpinEdit1->UpButtonRect().Left + 3, 4)},
        {"the right-arrow button", Centre(d->BtnDirRig1)},
        {"the tab of page 2", On(d->TabbedNotebook1, tab2.Left + 10, tab2.Top + 8)},
        {"the preview", Centre(d->Image1)},
        {"the OK button", Centre(d->SpeedButton1)},
        {"the form", d->ClientToScreen({200, 60})},
    };
    const Pages before = Shown();
    for (const auto& p : places) {
        PickUpAndMove("311", p.at);
        EXPECT_EQ(Cursor(), Shape::NoDrop) << p.what;
        ui->Release(1);
        EXPECT_EQ(Shown(), before) << p.what;
        EXPECT_EQ(d->ListBox1->ItemIndex(), 0) << p.what;
        EXPECT_EQ(d->TabbedNotebook1->PageIndex(), 0) << p.what;
        EXPECT_EQ(d->SpinEdit1->Value(), 1) << p.what;
    }
    EXPECT_EQ(zemtor::test::OtherEntries(SettingsDir(), "Zemtor.INI"), 0);
    EXPECT_FALSE(ui->App().Terminated()) << "OK was not pressed";
    EXPECT_EQ(ReadFileBytes(SettingsFile()), "[Tren1]\nTitular=269\n");
}

TEST_F(ComposeTest, DragsThatEndBadlyChangeNothing) {
    Open("[Tren1]\nTitular=269\nComposicion=J,\n");
    ChooseCategory(1);
    const Pages before = Shown();

    // Released outside the window.
    PickUpAndMove("X", d->ClientToScreen({d->Width() + 40, 100}));
    EXPECT_EQ(Cursor(), Shape::NoDrop);
    ui->Release(1);
    EXPECT_EQ(Shown(), before);

    // Escape, then a release over a wagon list that would take it.
    PickUpAndMove("X", Centre(d->ListBox4));
    ASSERT_EQ(Cursor(), Shape::Drag);
    ui->Key(VK_ESCAPE);
    EXPECT_FALSE(d->ListBox2->Dragging());
    EXPECT_EQ(Cursor(), Shape::Arrow);
    ui->Release(1);
    EXPECT_EQ(Shown(), before);

    // The window loses the focus in the middle of the drag.
    PickUpAndMove("X", Centre(d->ListBox4));
    ui->Focus(nullptr);
    EXPECT_FALSE(d->ListBox2->Dragging());
    ui->Focus(d);
    ui->Release(1);
    EXPECT_EQ(Shown(), before);

    // The vehicle list refilled under the drag (focus taken back to the
    // categories by keyboard, another one chosen): no vehicle to carry.
    PickUpAndMove("X", Centre(d->ListBox4));
    ui->Key(VK_TAB, true);
    ui->Key(VK_DOWN);
    ASSERT_EQ(d->ListBox1->ItemIndex(), 2);
    ASSERT_EQ(d->ListBox2->ItemIndex(), -1);
    ui->Release(1);
    EXPECT_EQ(Shown(), before);
    EXPECT_EQ(d->ListBox1->ItemIndex(), 2);
    // The same with the locomotives chosen again before the release over
    // the leader, which takes locomotives: it keeps its own.
    ChooseCategory(0);
    PickUpAndMove("333", Centre(d->Edit3));
    ui->Key(VK_TAB, true);
    ui->Key(VK_DOWN);
    ui->Key(VK_UP);
    ASSERT_EQ(d->ListBox1->ItemIndex(), 0);
    ASSERT_EQ(Cursor(), Shape::Drag);
    ui->Release(1);
    EXPECT_EQ(Shown(), before);
}

TEST_F(ComposeTest, MovingADragDrawsNothing) {
    Open();
    ChooseCategory(1);
    PickUpAndMove("J", Centre(d->ListBox1));
    ui->Process();
    const uint64_t presented = ui->Backend().PresentCalls();
    for (const TControl* over : std::initializer_list<const TControl*>{d->ListBox4, d->Edit3, d->Image1, d->ListBox4})
        for (int i = 0; i < 5; ++i) MoveTo({Centre(over).x + i, Centre(over).y});
    EXPECT_EQ(ui->Backend().PresentCalls(), presented) << "only the cursor changes while dragging";
    ui->Release(1);
    EXPECT_EQ(Items(d->ListBox4), (Names{"J"}));
    EXPECT_GT(ui->Backend().PresentCalls(), presented) << "the drop shows";
}

// ---------------------------------------------------------------- removal

TEST_F(ComposeTest, BorrarEmptiesTheFocusedBoxOrRemovesTheSelectedWagon) {
    std::string ini;
    for (int p = 1; p <= 6; ++p)
        ini += "[Tren" + std::to_string(p) + "]\nTitular=269\nDT=333\nComposicion=J,X,TOLVA,\n";
    Open(ini);
    const Pages full = Shown();
    for (int page = 0; page < kTrainSlotCount; ++page) {
        ShowPage(page);
        const auto& t = d->TabControls(page);
        SCOPED_TRACE("page " + std::to_string(page + 1));
        // The menu is opened over another control of the page: the focused
        // one counts.
        ClickAt(Centre(t.Titular));
        ChooseFromMenu(Centre(t.DT), "Borrar");
        EXPECT_EQ(t.Titular->Text(), "");
        EXPECT_EQ(t.DT->Text(), "333");
        ClickAt(Centre(t.DT));
        ChooseFromMenu(Centre(t.Titular), "Borrar");
        EXPECT_EQ(t.DT->Text(), "");

        // A wagon list: the selected wagon goes and none is selected after.
        // The context-menu key opens the menu too (ListBox3 deletes on a
        // right click by itself, so the key is what tests "Borrar" there).
        ClickAt(OnItem(t.Wagons, 1));
        ASSERT_EQ(d->FocusedControl(), t.Wagons);
        ui->Key(VK_APPS, true);
        EXPECT_FALSE(menus::Active(d)) << "not with Shift";
        ui->Key(VK_APPS);
        ASSERT_TRUE(menus::Active(d));
        const TRect box = menus::OpenBox(d);
        const TPoint corner = d->ScreenToClient(t.Wagons->ClientToScreen({0, 0}));
        EXPECT_EQ(box.Left, corner.x) << "at the list's top-left corner";
        EXPECT_EQ(box.Top, corner.y + d->ClientTop());
        ChooseOpenMenuItem("Borrar");
        EXPECT_EQ(Items(t.Wagons), (Names{"J", "TOLVA"}));
        EXPECT_EQ(t.Wagons->ItemIndex(), -1);
        ui->Key(VK_APPS);
        ChooseOpenMenuItem("Borrar");
        EXPECT_EQ(Items(t.Wagons), (Names{"J", "TOLVA"})) << "nothing selected, nothing removed";
    }
    // Every page lost exactly that, and "Cancelar" or a menu opened with the
    // focus in the vehicle list changes nothing.
    Pages want = full;
    for (TrainSlot& s : want) s = TrainSlot{"", "", {"J", "TOLVA"}, TTrainDirection::Left, 1};
    EXPECT_EQ(Shown(), want);
    ShowPage(0);
    ChooseCategory(0);
    DragOnto("269", d->Edit3);
    ClickAt(Centre(d->Edit3));
    ChooseFromMenu(Centre(d->Edit3), "Cancelar");
    EXPECT_EQ(d->Edit3->Text(), "269");
    ClickAt(OnVehicle("311"));
    ChooseFromMenu(Centre(d->Edit3), "Borrar");
    EXPECT_EQ(d->Edit3->Text(), "269") << "the focus is in the vehicle list";
    ShowPage(0);  // the focus on the notebook
    ChooseFromMenu(Centre(d->Edit3), "Borrar");
    EXPECT_EQ(d->Edit3->Text(), "269") << "the focus is on the notebook";
    EXPECT_EQ(Shown()[1], want[1]);
}

TEST_F(ComposeTest, ARightClickOnPageTwosWagonListDeletesItsSelectedWagon) {
    std::string ini;
    for (int p = 1; p <= 6; ++p) ini += "[Tren" + std::to_string(p) + "]\nComposicion=J,X,TOLVA,\n";
    Open(ini);
    for (int page = 0; page < kTrainSlotCount; ++page) {
        SCOPED_TRACE("page " + std::to_string(page + 1));
        ShowPage(page);
        TListBox* wagons = d->TabControls(page).Wagons;
        ClickAt(OnItem(wagons, 0));    // selects "J"
        ClickAt(Centre(d->ListBox1));  // the focus goes elsewhere
        // Right click on another wagon, then "Cancelar".
        ChooseFromMenu(OnItem(wagons, 2), "Cancelar");
        if (page == 1) {
            EXPECT_EQ(Items(wagons), (Names{"X", "TOLVA"})) << "deleted, whatever is chosen";
            EXPECT_EQ(wagons->ItemIndex(), -1);
            ClickAt(On(wagons, 20, 120));  // the focus in the list, below its wagons
            ASSERT_EQ(d->FocusedControl(), wagons);
            ChooseFromMenu(OnItem(wagons, 0), "Borrar");
            EXPECT_EQ(Items(wagons), (Names{"X", "TOLVA"})) << "nothing selected any more";
            // The middle button, and a right press released away from the
            // list, delete nothing.
            ClickAt(OnItem(wagons, 1));
            ClickAt(OnItem(wagons, 0), 3);
            MoveTo(OnItem(wagons, 0));
            ui->Press(2);
            MoveTo(Centre(d->ListBox2));
            ui->Release(2);
            EXPECT_FALSE(menus::Active(d));
            EXPECT_EQ(Items(wagons), (Names{"X", "TOLVA"}));
            EXPECT_EQ(wagons->ItemIndex(), 1);
            ChooseFromMenu(OnItem(wagons, 0), "Cancelar");
            EXPECT_EQ(Items(wagons), (Names{"X"})) << "whether or not the list has the focus";
        } else {
            EXPECT_EQ(Items(wagons), (Names{"J", "X", "TOLVA"}));
            EXPECT_EQ(wagons->ItemIndex(), 0);
        }
    }
}
