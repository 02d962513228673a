// The configuration dialog through a real application on the headless
// driver: its layout, loading and saving of the six slots, focus and tab
// order, the speed and direction controls, the failed save and the help item.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "dialog/UConfig.h"
#include "platform/dialogs/MessageForm.h"
#include "platform/files/FileSystem.h"
#include "platform/graphics/Png.h"
#include "platform/graphics/TextEngine.h"
#include "tests/support/Settings.h"
#include "tests/support/Headless.h"

using namespace zemtor;
using namespace std::string_literals;
using zemtor::test::ReadFileBytes;
using zemtor::test::WriteFileBytes;

namespace {

// Looks only at the components this owner holds directly and returns the first match, or nullptr
// when the name is absent. The page tests pass the form and still find controls whose parent is a
// notebook page, because ownership and parentage are separate here.
TComponent* FindByName(TComponent* owner, const std::string& name) {
    for (int i = 0; i < owner->ComponentCount(); ++i)
        if (owner->Components(i)->Name() == name) return owner->Components(i);
    return nullptr;
}

// Keys stand in the order the dialog writes them, and the lines end in LF. Comparisons that need
// other line ends convert the result, through SystemLines or the nl argument of Slots.
std::string DefaultSlot(int n) {
    return "[Tren" + std::to_string(n) + "]\nTitular=\nDT=\nComposicion=\nDireccion=Izquierda\nVelocidad=1\n";
}

// Fails every rename, as a folder we may not write to does: the new file
// never replaces the old one.
struct NoRename : TFileSystem {
    // errno is set because the last line of the error box is made from it: EACCES gives the
    // "Permission denied" the tests look for. The other operations are inherited, so a save gets
    // as far as this final step.
    bool Rename(const std::string&, const std::string&) override {
        errno = EACCES;
        return false;
    }
};

class DialogTest : public zemtor::test::SettingsDirTest {
protected:
    // One application per test, as a fixture member. The screen size matters: the centring test
    // computes the window's place from 1024 x 768.
    zemtor::test::HeadlessApp ui{{1024, 768}};

    // Creates the dialog as start-up does and shows it (first activation).
    TConfiguracion* Open(const char* ini = nullptr) {
        // The file must be in place before Show, since the first activation reads it. With null
        // nothing is written and a file the test made earlier stays. As a C string, ini ends at
        // its first NUL, so contents with a NUL have to be written by the test itself.
        if (ini) WriteFileBytes(SettingsFile(), ini);
        auto* d = ui.App().CreateForm<TConfiguracion>();
        ui.Show(d);
        return d;
    }
    // x and y count from the control's client area. They may be negative: the help test reaches
    // the menu bar above the form's client area that way.
    void ClickOn(const TControl* c, int x, int y, int button = 1) {
        const TPoint p = c->ClientToScreen({x, y});
        ui.Click(p.x, p.y, button);
    }
    void ClickCentre(const TControl* c) { ClickOn(c, c->Width() / 2, c->Height() / 2); }
    // Three pixels in from the button's corner, so the click lands inside the button and not on
    // its edge.
    void ClickUp(const TSpinEdit* s) { ClickOn(s, s->UpButtonRect().Left + 3, s->UpButtonRect().Top + 3); }
    std::vector<std::string> Items(const TListBox* l) { return l->Items().Items(); }
    TWinControl* Focused(TConfiguracion* d) { return d->FocusedControl(); }
};

}  // namespace

// ---------------------------------------------------------------- the window

TEST_F(DialogTest, WindowIsTheStoredForm) {
    TConfiguracion* d = Open();
    EXPECT_EQ(d->Name(), "Configuracion");
    EXPECT_EQ(d->Caption(), "Configuracion v12_32");
    EXPECT_EQ(d->ClientWidth(), 538);
    EXPECT_EQ(d->ClientHeight(), 420);
    EXPECT_EQ(d->BorderStyle(), bsSingle);
    EXPECT_EQ(d->BorderIcons(), biMinimize | biMaximize) << "no system menu";
    EXPECT_EQ(d->Menu(), d->MainMenu1);
    EXPECT_EQ(d->Font(), (TFont{"MS Sans Serif", 11, 0, clWindowText}));
    // Centred on the 1024 x 768 screen: the window with its menu bar.
    const auto* w = ui.Backend().FindWindow(d->BackendWindow());
    ASSERT_NE(w, nullptr);
    // The left edge comes to (1024 - 538) / 2 = 243. ClientTop is the height the menu bar takes
    // above the client area, so it is added to the window's height and taken off the space that is
    // halved for the top.
    EXPECT_EQ(w->bounds, Bounds((1024 - 538) / 2, (768 - 420 - d->ClientTop()) / 2, 538, 420 + d->ClientTop()));
    EXPECT_EQ(ui.App().MainForm(), d);
}

TEST_F(DialogTest, ControlsStandWhereTheFormPutsThem) {
    TConfiguracion* d = Open();
    struct Place {
        const char* name;
        const TControl* parent;
        TRect bounds;
    };
    const Place table[] = {
        {"SpeedButton1", d, Bounds(430, 24, 93, 25)}, {"Bevel1", d, Bounds(8, 168, 253, 6)},
        {"ListBox1", d, Bounds(8, 184, 121, 229)},    {"ListBox2", d, Bounds(140, 184, 121, 229)},
        {"Panel1", d, Bounds(4, 76, 525, 61)},        {"Image1", d->Panel1, Bounds(4, 3, 517, 50)},
        {"Image2", d->Panel1, Bounds(1, 53, 523, 7)}, {"TabbedNotebook1", d, Bounds(272, 148, 257, 267)},
    };
    for (const Place& p : table) {
        // The cast gives null both for a missing name and for a component that is no control, so
        // the one check below covers the two.
        auto* c = dynamic_cast<TControl*>(FindByName(d, p.name));
        ASSERT_NE(c, nullptr) << p.name;
        EXPECT_EQ(c->Parent(), p.parent) << p.name;
        EXPECT_EQ(c->BoundsRect(), p.bounds) << p.name;
    }
    // Labels size themselves to their text; their places are fixed.
    const struct {
        TLabel* label;
        int left, top;
        const char* caption;
    } labels[] = {{d->Label3, 12, 156, "Material:"},
                  {d->Label6, 144, 156, "Vehiculos:"},
                  {d->Label2, std::max(108, text::Extent(d->Label1->Font(), "Zem").cx), 0, "tor"}};
    // Label2 is expected at 108, which is 12 + 96, the right edge of the laid-out first part. Only
    // a face in which "Zem" measures more than 108 moves it: at 130 pixels the second part starts
    // at 130 and the first still fits from 0.
    for (const auto& l : labels) {
        EXPECT_EQ(l.label->Caption(), l.caption);
        EXPECT_EQ(l.label->Left(), l.left) << l.caption;
        EXPECT_EQ(l.label->Top(), l.top) << l.caption;
        // Measured with the label's own font rather than given as a number, because the width
        // depends on the face the machine has.
        EXPECT_EQ(l.label->Width(), text::Extent(l.label->Font(), l.caption).cx) << l.caption;
    }
    EXPECT_EQ(d->Label3->Font(), (TFont{"MS Sans Serif", 13, fsBold, clBlack}));
    // The title reads as one word: the first part ends where the second begins.
    EXPECT_EQ(d->Label1->Caption() + d->Label2->Caption(), "Zemtor");
    EXPECT_EQ(d->Label1->BoundsRect().Right, d->Label2->Left());
    // The whole first part shows, inside the form; with a face that fits
    // the laid-out box (Liberation Serif) the box is the one laid out.
    const int zem = text::Extent(d->Label1->Font(), "Zem").cx;
    EXPECT_GE(d->Label1->Width(), zem);
    EXPECT_GE(d->Label1->Left(), 0);
    if (zem <= 96) {
        EXPECT_EQ(d->Label1->BoundsRect(), Bounds(12, 0, 96, d->Label1->Height()));
    }
    EXPECT_EQ(d->Label1->Font(), (TFont{"Times New Roman", 48, fsBold | fsItalic, clBlue}));
    EXPECT_EQ(d->SpeedButton1->Caption(), "OK");
    EXPECT_EQ(d->SpeedButton1->Font(), (TFont{"Symbol", 16, fsBold, clBlack}));

    EXPECT_EQ(Items(d->ListBox1), (std::vector<std::string>{"Locomotoras", "Vagones", "Automotores", "Otros"}));
    EXPECT_EQ(d->ListBox1->ItemIndex(), -1);
    EXPECT_EQ(d->ListBox1->ItemHeight(), 16);
    EXPECT_TRUE(Items(d->ListBox2).empty());
    EXPECT_EQ(d->Panel1->Color(), clBlack);
    EXPECT_EQ(d->Panel1->BevelOuter(), bvLowered);
    EXPECT_FALSE(d->Image1->HasPicture());
    // The picture is much wider than the 523 pixels of the control that shows it, so its size is
    // checked apart from the control's bounds.
    EXPECT_EQ(d->Image2->Picture().Width(), 1280);
    EXPECT_EQ(d->Image2->Picture().Height(), 7);
    EXPECT_EQ(d->TabbedNotebook1->PageCount(), 6);
    EXPECT_EQ(d->TabbedNotebook1->TabsPerRow(), 6);
    EXPECT_EQ(d->TabbedNotebook1->PageIndex(), 0);

    // Menus: the help item under "Información", and the pop-up's two items.
    ASSERT_EQ(d->MainMenu1->Items()->Count(), 1);
    EXPECT_EQ(d->MainMenu1->Items()->Items(0), d->Ayuda1);
    EXPECT_EQ(d->Ayuda1->Caption(), "Información");
    ASSERT_EQ(d->Ayuda1->Count(), 1);
    EXPECT_EQ(d->Ayuda1->Items(0)->Caption(), "Ayuda sobre la configuración");
    ASSERT_EQ(d->PopupMenu1->Items()->Count(), 2);
    EXPECT_EQ(d->PopupMenu1->Items()->Items(0)->Caption(), "Borrar");
    EXPECT_EQ(d->PopupMenu1->Items()->Items(1)->Caption(), "Cancelar");
    // An empty handler: choosing "Cancelar" runs no code of the form.
    EXPECT_FALSE(d->Cancelar1->OnClick);
}

TEST_F(DialogTest, EachPageHoldsItsSlotsControls) {
    TConfiguracion* d = Open();
    // The component names do not follow the page numbers: page 1 holds Edit3 and Edit4, page 2
    // Edit1 and Edit2, and SpinEdit3 and SpinEdit4 are swapped between pages 3 and 4. Code that
    // works out a name from the page number would reach the wrong slot, so the pairs are spelled
    // out.
    const struct {
        const char *titular, *dt, *wagons, *left, *right, *speed;
    } names[6] = {
        {"Edit3", "Edit4", "ListBox4", "BtnDirLeft1", "BtnDirRig1", "SpinEdit1"},
        {"Edit1", "Edit2", "ListBox3", "BtnDirLeft2", "BtnDirRight2", "SpinEdit2"},
        {"Edit5", "Edit6", "ListBox5", "BtnDirLeft3", "BtnDirRight3", "SpinEdit4"},
        {"Edit7", "Edit8", "ListBox6", "BtnDirLeft4", "BtnDirRight4", "SpinEdit3"},
        {"Edit9", "Edit10", "ListBox7", "BtnDirLeft5", "BtnDirRight5", "SpinEdit5"},
        {"Edit11", "Edit12", "ListBox8", "BtnDirLeft6", "BtnDirRight6", "SpinEdit6"},
    };
    const TFont bold{"MS Sans Serif", 11, fsBold, clBlack};
    for (int page = 0; page < 6; ++page) {
        SCOPED_TRACE("page " + std::to_string(page + 1));
        // Pages are counted from 0 here and in Page(), while captions, group indexes and the
        // [TrenN] sections count from 1.
        const auto& t = d->TabControls(page);
        const TTabPage* p = d->TabbedNotebook1->Page(page);
        EXPECT_EQ(p->Caption(), std::to_string(page + 1));
        // The size is 249 x 239, the notebook's 257 x 267 less its margins.
        EXPECT_EQ(p->BoundsRect(), Bounds(4, 24, 257 - 8, 267 - 28)) << "4 right of and 24 below the notebook";
        const struct {
            const TControl* c;
            const char* name;
            TRect bounds;
        } table[] = {{t.Titular, names[page].titular, Bounds(8, 20, 121, 21)},
                     {t.DT, names[page].dt, Bounds(8, 60, 121, 21)},
                     {t.Wagons, names[page].wagons, Bounds(8, 100, 121, 133)},
                     {t.Left, names[page].left, Bounds(160, 44, 29, 25)},
                     {t.Right, names[page].right, Bounds(188, 44, 29, 25)},
                     {t.Speed, names[page].speed, Bounds(160, 200, 61, 22)}};
        for (const auto& e : table) {
            EXPECT_EQ(e.c->Name(), e.name);
            // Finding the control through the form shows that the form owns it; the next check
            // shows that the page is its parent.
            EXPECT_EQ(FindByName(d, e.name), e.c) << e.name;
            EXPECT_EQ(e.c->Parent(), p) << e.name;
            EXPECT_EQ(e.c->BoundsRect(), e.bounds) << e.name;
        }
        for (const TEdit* e : {t.Titular, t.DT}) {
            EXPECT_TRUE(e->ReadOnly());
            EXPECT_EQ(e->PopupMenu(), d->PopupMenu1);
            EXPECT_EQ(e->Font(), bold);
        }
        EXPECT_EQ(t.Wagons->PopupMenu(), d->PopupMenu1);
        EXPECT_EQ(t.Wagons->ItemHeight(), 13);
        EXPECT_EQ(t.Wagons->Font(), bold);
        // Both direction buttons of a page share one group index and the pages differ in it, so
        // pressing a button on one page cannot release one on another.
        EXPECT_EQ(t.Left->GroupIndex(), page + 1);
        EXPECT_EQ(t.Right->GroupIndex(), page + 1);
        // The bitmap holds two pictures side by side, each 16 pixels wide.
        EXPECT_EQ(t.Left->Glyph().Width(), 32);
        EXPECT_EQ(t.Left->NumGlyphs(), 2);
        EXPECT_FALSE(t.Left->Glyph().SamePixels(t.Right->Glyph()));
        EXPECT_EQ(t.Speed->MinValue(), 1);
        EXPECT_EQ(t.Speed->MaxValue(), 5);
        EXPECT_EQ(t.Speed->Increment(), 1);
        EXPECT_FALSE(t.Speed->EditorEnabled());
        EXPECT_EQ(t.Speed->Font(), (TFont{"MS Sans Serif", 11, 0, clBlack})) << "the notebook's font";
        // The labels and rules of the page.
        std::vector<std::pair<std::string, TPoint>> labels;
        int rules = 0;
        // Labels are collected in child order and compared as one vector below, so an extra,
        // missing or reordered label fails as well as a moved one.
        for (TControl* c : p->Controls()) {
            if (auto* l = dynamic_cast<TLabel*>(c)) {
                labels.push_back({l->Caption(), {l->Left(), l->Top()}});
                EXPECT_EQ(l->Font(), bold) << l->Caption();
            }
            if (auto* b = dynamic_cast<TBevel*>(c)) {
                ++rules;
                EXPECT_EQ(b->BoundsRect(),
                          b->Shape() == bsRightLine ? Bounds(132, 16, 9, 213) : Bounds(140, 84, 93, 9));
                // Needed because the bounds check above treats every shape but bsRightLine as the
                // horizontal rule; this one rejects other shapes.
                EXPECT_TRUE(b->Shape() == bsRightLine || b->Shape() == bsTopLine);
            }
        }
        EXPECT_EQ(rules, 2);
        EXPECT_EQ(labels, (std::vector<std::pair<std::string, TPoint>>{{"Titular:", {8, 7}},
                                                                       {"D.Tracción:", {8, 47}},
                                                                       {"Vagones:", {8, 86}},
                                                                       {"Dirección:", {160, 28}},
                                                                       {"Velocidad:", {160, 184}}}));
        // Only the page in front is visible.
        EXPECT_EQ(p->Visible(), page == 0);
    }
}

// ---------------------------------------------------------------- loading and saving

TEST_F(DialogTest, NoSettingsFileGivesSixEmptyTrainsAndOkWritesThem) {
    TConfiguracion* d = Open();
    for (int page = 0; page < 6; ++page) {
        const auto& t = d->TabControls(page);
        EXPECT_EQ(t.Titular->Text(), "");
        EXPECT_EQ(t.DT->Text(), "");
        EXPECT_EQ(t.Wagons->Items().Count(), 0);
        EXPECT_TRUE(t.Left->Down());
        EXPECT_FALSE(t.Right->Down());
        EXPECT_EQ(t.Speed->Value(), 1);
        EXPECT_EQ(t.Speed->Text(), "1");
    }
    ClickCentre(d->SpeedButton1);
    std::string expected;
    for (int n = 1; n <= 6; ++n) expected += DefaultSlot(n);
    // No earlier file exists whose line ends could be kept, so the expected text goes through
    // SystemLines. Tests that start from an LF file compare the bytes as they stand.
    EXPECT_EQ(ReadFileBytes(SettingsFile()), zemtor::test::SystemLines(expected));
    EXPECT_TRUE(ui.App().Terminated()) << "OK closes the main window";
    EXPECT_TRUE(ui.MessageBoxes().empty());
}

TEST_F(DialogTest, StoredSlotsShowAsThePartSaysAndWriteBack) {
    const std::string longList = [] {
        std::string s;
        while (s.size() < 1100) s += "9000,";
        return s;
    }();
    // Most sections break one thing: a speed outside 1 to 5, a direction word that is not exactly
    // "Derecha", missing keys, keys in another order, or names that match no known item. Loading
    // must cope with each and still fill the other tabs.
    const std::string file =
        "[Tren1]\nTitular=269\nDT=269-200\nComposicion=9000,,J,\nDireccion=Derecha\nVelocidad=0\n"
        "[Tren2]\nTitular=444\nDireccion=derecha\nVelocidad=9\n"
        "[Tren3]\nVelocidad=2\nDireccion=Izquierda\n"
        "[Tren4]\nVelocidad=5\nDireccion=Right\n"
        "[Tren5]\nVelocidad=-5\nComposicion=" +
        longList +
        "\n"
        "[Tren6]\nTitular=NoSuchLoco\nDT=\nComposicion=Foo,Bar,\nDireccion=Derecha\nVelocidad=3\n";
    // A successful load shows at once, with no call to process events, because Open shows the form
    // and the first activation does the reading.
    TConfiguracion* d = Open(file.c_str());

    EXPECT_EQ(d->Edit3->Text(), "269");
    EXPECT_EQ(d->Edit4->Text(), "269-200");
    // Each comma ends a name, so "9000,,J," gives three: the empty one in the middle counts, and
    // the closing comma adds no fourth.
    EXPECT_EQ(Items(d->ListBox4), (std::vector<std::string>{"9000", "", "J"}));
    EXPECT_TRUE(d->BtnDirRig1->Down());
    EXPECT_FALSE(d->BtnDirLeft1->Down());
    EXPECT_EQ(d->SpinEdit1->Value(), 1) << "0 shows as 1";
    EXPECT_EQ(d->Edit1->Text(), "444");
    EXPECT_TRUE(d->BtnDirLeft2->Down()) << "only the exact spelling is right";
    EXPECT_EQ(d->SpinEdit2->Value(), 5) << "9 shows as 5";
    EXPECT_EQ(d->SpinEdit4->Value(), 2) << "tab 3 holds SpinEdit4";
    EXPECT_EQ(d->SpinEdit3->Value(), 5) << "tab 4 holds SpinEdit3";
    // "Right" is not the word the file uses, so it falls back to left just as "derecha" does.
    EXPECT_TRUE(d->BtnDirLeft4->Down());
    EXPECT_EQ(d->SpinEdit5->Value(), 1) << "-5 shows as 1";
    // The reader hands over at most 1023 characters: 204 whole names and a cut one.
    const std::vector<std::string> five = Items(d->ListBox7);
    // 204 names of five characters take 1020 of the 1023; the "900" left over is a cut name and
    // must not appear in the list. In a short value a last name without its comma is kept, as the
    // first hand-written case shows, so the two cases have to be told apart.
    ASSERT_EQ(five.size(), 204u);
    EXPECT_EQ(five.front(), "9000");
    EXPECT_EQ(d->Edit11->Text(), "NoSuchLoco");
    EXPECT_EQ(Items(d->ListBox8), (std::vector<std::string>{"Foo", "Bar"}));
    EXPECT_TRUE(d->BtnDirRight6->Down());
    EXPECT_EQ(d->SpinEdit6->Value(), 3);
    EXPECT_EQ(d->TabbedNotebook1->PageIndex(), 0);

    ClickCentre(d->SpeedButton1);
    TIniFile ini(kSettingsFileName);
    auto slot = [&](int n) { return ReadTrainSlot(ini, n, TTrainDirection::Left); };
    EXPECT_EQ(slot(1), (TrainSlot{"269", "269-200", {"9000", "", "J"}, TTrainDirection::Right, 1}));
    // The raw value shows that the empty name and the closing comma survive the round trip. The
    // "?" would come back if the key were missing.
    EXPECT_EQ(ini.ReadString("Tren1", "Composicion", "?"), "9000,,J,");
    // The save writes what the controls hold and not the text that was read, so the stored 9 is
    // now 5.
    EXPECT_EQ(slot(2), (TrainSlot{"444", "", {}, TTrainDirection::Left, 5}));
    // The parsed slot above tells only left from right; the raw word shows that "derecha" itself
    // was replaced.
    EXPECT_EQ(ini.ReadString("Tren2", "Direccion", "?"), "Izquierda");
    EXPECT_EQ(slot(3).Velocidad, 2);
    EXPECT_EQ(slot(4).Velocidad, 5);
    EXPECT_EQ(slot(5).Velocidad, 1);
    // Saving stores the shortened list: of the 220 names in the original value, 204 remain.
    EXPECT_EQ(slot(5).Composicion, five);
    EXPECT_EQ(slot(6), (TrainSlot{"NoSuchLoco", "", {"Foo", "Bar"}, TTrainDirection::Right, 3}));
}

TEST_F(DialogTest, OkOnAFileTheDialogWroteChangesNothing) {
    // With the scene's pixel size, a section the dialog does not own.
    const std::string file =
        "[Pantalla]\nEscala=2\n[Tren1]\nTitular=269\nDT=269-200\nComposicion=9000,,J,\nDireccion=Derecha\nVelocidad=3\n" +
        DefaultSlot(2) + DefaultSlot(3) + DefaultSlot(4) + DefaultSlot(5) +
        "[Tren6]\nTitular=\nDT=\nComposicion=X,TOLVA,\nDireccion=Izquierda\nVelocidad=5\n";
    TConfiguracion* d = Open(file.c_str());
    ClickCentre(d->SpeedButton1);
    // Compared byte for byte, so the section order, the foreign section and the LF line ends must
    // all survive. This holds only for input already in the dialog's own form: five keys in order,
    // a comma after each wagon and a speed from 1 to 5.
    EXPECT_EQ(ReadFileBytes(SettingsFile()), file);
}

// Files as people write them by hand: OK after reading one saves at once,
// with no error box, and writes what the dialog showed.
struct HandWritten {
    // Shown when a case fails. It cannot serve as the test's name, since GoogleTest allows no
    // spaces there; the names are made from the case index instead.
    const char* what;
    // A std::string, so that the contents can hold a NUL.
    std::string file;
    // Counted from 0: 3 is the tab captioned "4".
    int page;           // the tab to look at
    TrainSlot shown;    // what it shows
    std::string saved;  // the file after OK
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of HandWritten.
// Without it a failure would print the raw bytes of the struct.
void PrintTo(const HandWritten& c, std::ostream* os) { *os << c.what; }

// WithParamInterface adds GetParam to a class that is already a test fixture; TestWithParam would
// bring in a second ::testing::Test base.
class DialogHandWrittenTest : public DialogTest, public ::testing::WithParamInterface<HandWritten> {};

TEST_P(DialogHandWrittenTest, OkWritesWhatTheDialogRead) {
    const HandWritten& c = GetParam();
    WriteFileBytes(SettingsFile(), c.file);
    TConfiguracion* d = Open();
    // Taken before OK is clicked, so it holds what loading alone put into the controls.
    const TrainSlot shown = d->SlotOfTab(c.page);
    EXPECT_EQ(shown, c.shown) << "tab " << c.page + 1 << ": Titular '" << shown.Titular << "', "
                              << ::testing::PrintToString(shown.Composicion);
    ClickCentre(d->SpeedButton1);
    // The message after << is evaluated only when the check fails, and then there is at least one
    // box to index.
    EXPECT_TRUE(ui.MessageBoxes().empty()) << ui.MessageBoxes()[0].Text;
    EXPECT_TRUE(ui.App().Terminated());
    EXPECT_EQ(ReadFileBytes(SettingsFile()), c.saved);
}

// Both ends are included. The slots are built with LF first and each LF is then replaced by nl,
// which may be longer than one character.
std::string Slots(int from, int to, const std::string& nl = "\n") {
    std::string s;
    for (int n = from; n <= to; ++n) s += DefaultSlot(n);
    std::string out;
    for (const char ch : s) out += ch == '\n' ? nl : std::string(1, ch);
    return out;
}

using Dir = TTrainDirection;

// Missing slots are written in number order around those present, so a file with only [Tren2] gets
// slot 1 before it and 3 to 6 after. A value ends at its first NUL for the dialog ("333\0junk"
// shows 333), while the foreign [Other] section keeps its NUL. The s suffix keeps such literals
// whole; a plain one would be cut on conversion. In the CR case the foreign section keeps its
// inner CR, and the slots are written with CR LF.
INSTANTIATE_TEST_SUITE_P(
    Files, DialogHandWrittenTest,
    ::testing::Values(
        HandWritten{"the last wagon without its comma",
                    "[Tren1]\nTitular=269\nComposicion=9000,9001\nDireccion=Izquierda\nVelocidad=3\n", 0,
                    TrainSlot{"269", "", {"9000", "9001"}, Dir::Left, 3},
                    "[Tren1]\nTitular=269\nDT=\nComposicion=9000,9001,\nDireccion=Izquierda\nVelocidad=3\n" +
                        Slots(2, 6)},
        HandWritten{"the only wagon without its comma, running right",
                    "[Tren2]\nComposicion=TOLVA\nDireccion=Derecha\n", 1, TrainSlot{"", "", {"TOLVA"}, Dir::Right, 1},
                    Slots(1, 1) + "[Tren2]\nTitular=\nDT=\nComposicion=TOLVA,\nDireccion=Derecha\nVelocidad=1\n" +
                        Slots(3, 6)},
        HandWritten{"a NUL in the values of tab 4",
                    "[Other]\nk=a\0b\n[Tren4]\nTitular=333\0junk\nComposicion=CIS1,CON1\0,CON2,\nVelocidad=2\n"s, 3,
                    TrainSlot{"333", "", {"CIS1", "CON1"}, Dir::Left, 2},
                    "[Other]\nk=a\0b\n"s + Slots(1, 3) +
                        "[Tren4]\nTitular=333\nDT=\nComposicion=CIS1,CON1,\nDireccion=Izquierda\nVelocidad=2\n" +
                        Slots(5, 6)},
        HandWritten{"lines ending in a CR alone",
                    "[Other]\rk=1\r[Tren3]\rTitular=444\rComposicion=J,X\rDireccion=Derecha\rVelocidad=5\r", 2,
                    TrainSlot{"444", "", {"J", "X"}, Dir::Right, 5},
                    "[Other]\rk=1\r\n" + Slots(1, 2, "\r\n") +
                        "[Tren3]\r\nTitular=444\r\nDT=\r\nComposicion=J,X,\r\nDireccion=Derecha\r\nVelocidad=5\r\n" +
                        Slots(4, 6, "\r\n")}),
    [](const ::testing::TestParamInfo<HandWritten>& info) { return "Case" + std::to_string(info.index); });

TEST_F(DialogTest, OnlyTheFirstActivationLoads) {
    TConfiguracion* d = Open("[Tren1]\nTitular=269\nComposicion=J,\n");
    // Makes sure the first load took place; otherwise the checks at the end would say nothing
    // about a second one.
    ASSERT_EQ(d->ListBox4->Items().Count(), 1);
    // Both values differ from the first file, so a reload on the way back would show in the edit
    // box and in the list.
    WriteFileBytes(SettingsFile(), "[Tren1]\nTitular=333\nComposicion=X,X,\n");
    ui.Focus(nullptr);  // away to another program ...
    ui.Focus(d);        // ... and back
    EXPECT_EQ(d->Edit3->Text(), "269");
    EXPECT_EQ(Items(d->ListBox4), (std::vector<std::string>{"J"}));
}

TEST_F(DialogTest, FocusGoesToTheCategoryListAfterTheLoad) {
    WriteFileBytes(SettingsFile(), "[Tren1]\nTitular=269\n");
    // Done by hand and not through Open, because the handler must be attached between creating the
    // form and showing it.
    auto* d = ui.App().CreateForm<TConfiguracion>();
    // Three outcomes can be told apart: this text if the handler did not run, an empty string if
    // it ran before the load, and 269 if it ran after.
    std::string seen = "not entered";
    d->ListBox1->OnEnter = [&](TObject*) { seen = d->Edit3->Text(); };
    ui.Show(d);
    EXPECT_EQ(Focused(d), d->ListBox1);
    EXPECT_EQ(seen, "269") << "the entry handler runs after the load";
}

TEST_F(DialogTest, ClosingTheWindowOtherwiseSavesNothing) {
    TConfiguracion* d = Open();
    // A change that a save would have to write, made before the window is closed.
    ClickCentre(d->BtnDirRig1);
    ui.Backend().RequestClose(d->BackendWindow());
    // The request is only queued until the application processes its events.
    ui.Process();
    EXPECT_TRUE(ui.App().Terminated());
    EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
}

TEST_F(DialogTest, AnIdleDialogWakesNothing) {
    TConfiguracion* d = Open("[Tren1]\nTitular=269\n");
    ASSERT_EQ(Focused(d), d->ListBox1);
    // No deadline means the main loop has nothing to wake up for until input arrives.
    EXPECT_FALSE(ui.App().NextDeadlineUs().has_value()) << "no timer runs while the dialog waits";
    d->Edit3->SetFocus();
    EXPECT_TRUE(ui.App().NextDeadlineUs().has_value()) << "the caret blinks in a focused box";
}

// ---------------------------------------------------------------- the failed save

TEST_F(DialogTest, AFailedSaveShowsTheErrorBoxAndKeepsTheDialogAndTheFile) {
    const std::string file = "[Tren1]\nTitular=269\nVelocidad=2\n";
    TConfiguracion* d = Open(file.c_str());
    // The dialog keeps only a pointer to this object, so it must live through every save made
    // while it is set.
    NoRename broken;
    d->SettingsFileSystem = &broken;
    // Takes the speed from 2 to 3, so the dialog now differs from the file and the checks below
    // can tell which of them was kept.
    ClickUp(d->SpinEdit1);
    ASSERT_EQ(d->SpinEdit1->Value(), 3);
    ClickCentre(d->SpeedButton1);
    ASSERT_EQ(ui.MessageBoxes().size(), 1u);
    // The first line as it always was; under it what to fix.
    EXPECT_EQ(ui.MessageBoxes()[0].Text,
              "Unable to write to Zemtor.INI.\n" + zemtor::test::ShownPath(SettingsFile()) + "\nPermission denied");
    EXPECT_EQ(ui.MessageBoxes()[0].Caption, "Zemtor11_32");
    EXPECT_EQ(ui.MessageBoxes()[0].Icon, TBoxIcon::Stop);
    EXPECT_FALSE(ui.App().Terminated());
    EXPECT_TRUE(d->Visible());
    EXPECT_EQ(ReadFileBytes(SettingsFile()), file);
    EXPECT_EQ(zemtor::test::OtherEntries(SettingsDir(), "Zemtor.INI"), 0) << "no temporary file left behind";
    EXPECT_EQ(d->SpinEdit1->Value(), 3) << "the dialog is as before";

    // The dialog works on: the next click on the speed box is the speed box's.
    ClickUp(d->SpinEdit1);
    EXPECT_EQ(d->SpinEdit1->Value(), 4);
    // Null puts the ordinary file system back, and the same dialog can then save.
    d->SettingsFileSystem = nullptr;
    ClickCentre(d->SpeedButton1);
    EXPECT_TRUE(ui.App().Terminated());
    // 4 is the speed after both clicks: the one made before the failed save was not lost.
    EXPECT_EQ(ReadTrainSlot(TIniFile(kSettingsFileName), 1, TTrainDirection::Left).Velocidad, 4);
}

// As a user meets it: the box drawn over the dialog, which takes no input
// until the box is dismissed, then works on with the keyboard again.
TEST_F(DialogTest, TheFailedSavesBoxIsModalOverTheDialog) {
    TConfiguracion* d = Open("[Tren1]\nVelocidad=2\n");
    NoRename broken;
    d->SettingsFileSystem = &broken;
    // Boxes are now real windows that wait for input, so the click on OK further down does not
    // return until the box is dismissed. Everything done meanwhile has to happen in the OnIdle
    // handler.
    ui.Backend().SetBoxesDrawn(true);
    int idle = 0;
    TRect box{};
    // Called each time the application runs out of events. The counter makes every call the next
    // step: inspect the box and click behind it, then dismiss it, then give up.
    ui.Backend().OnIdle = [&] {
        auto& b = ui.Backend();
        switch (idle++) {
            case 0: {
                // Copied now, because the box no longer exists when its place is compared with the
                // dialog's.
                box = b.FindWindow(ui.App().ModalBox()->BackendWindow())->bounds;
                WritePng(b.Screen(), std::string(ZEMTOR_BINARY_DIR) + "/dialog_error_box.png");
                // The message, the file (on as many lines as it needs) and the reason.
                const auto* m = dynamic_cast<const TMessageForm*>(ui.App().ModalBox());
                // A plain expectation followed by an if: an ASSERT would leave the handler here
                // and skip the clicks below.
                EXPECT_TRUE(m && m->Lines.size() >= 3);
                if (m && m->Lines.size() >= 3) {
                    EXPECT_EQ(m->Lines.front()->Caption(), "Unable to write to Zemtor.INI.");
                    EXPECT_EQ(m->Lines.back()->Caption(), "Permission denied");
                    std::string path;
                    // The pieces are joined with nothing between them, so wrapping a long path
                    // must neither drop nor add a character.
                    for (size_t i = 1; i + 1 < m->Lines.size(); ++i) path += m->Lines[i]->Caption();
                    EXPECT_EQ(path, zemtor::test::ShownPath(SettingsFile()));
                }
                // OK and the speed box of the dialog, clicked while the box is up.
                const TPoint ok = d->SpeedButton1->ClientToScreen({10, 10});
                // Sent straight to the backend and left in the queue; the application handles them
                // after this step returns, before the next idle call.
                b.MoveMouse(ok.x, ok.y);
                b.PressButton(1);
                b.ReleaseButton(1);
                const TPoint up = d->SpinEdit1->ClientToScreen(
                    {d->SpinEdit1->UpButtonRect().Left + 3, d->SpinEdit1->UpButtonRect().Top + 3});
                b.MoveMouse(up.x, up.y);
                b.PressButton(1);
                b.ReleaseButton(1);
                break;
            }
            case 1:
                // The clicks of the step before went to the dialog's window, so the box is given
                // the keyboard before Enter is sent.
                b.FocusWindow(ui.App().ModalBox()->BackendWindow());
                b.PressKey(VK_RETURN);
                break;
            default:
                ADD_FAILURE() << "the box is still up";
                // Ends the wait, so that a box which ignores Enter fails the test instead of
                // hanging it.
                b.DisconnectDisplay();
        }
    };
    ClickCentre(d->SpeedButton1);
    // The handler refers to local variables of this test and must not outlive them.
    ui.Backend().OnIdle = nullptr;
    EXPECT_EQ(idle, 2);
    EXPECT_EQ(ui.MessageBoxes().size(), 1u) << "no second save while the box was up";
    EXPECT_EQ(d->SpinEdit1->Value(), 2) << "the dialog took no click while the box was up";
    // Centred on the dialog, menu bar included.
    const auto* w = ui.Backend().FindWindow(d->BackendWindow());
    // One pixel of play, because halving whole numbers rounds when a sum is odd.
    EXPECT_LE(std::abs((box.Left + box.Right) / 2 - (w->bounds.Left + w->bounds.Right) / 2), 1);
    EXPECT_LE(std::abs((box.Top + box.Bottom) / 2 - (w->bounds.Top + w->bounds.Bottom) / 2), 1);
    EXPECT_TRUE(d->Visible());
    EXPECT_EQ(ui.Backend().FocusedWindow(), d->BackendWindow());
    ui.Key(VK_TAB);  // the keyboard is the dialog's again
    // The focus was on the category list, so any other control shows that the Tab arrived.
    EXPECT_NE(Focused(d), d->ListBox1);
}

// ---------------------------------------------------------------- focus and keys

TEST_F(DialogTest, TabWalksTheTabOrderOfEachPage) {
    TConfiguracion* d = Open();
    // Presses Tab eight times and notes the focused control after each. It starts from wherever
    // the focus is, so the start decides the result. There are seven stops, and the eighth press
    // shows that the order wraps round.
    auto walk = [&](bool back) {
        std::vector<std::string> seen;
        for (int i = 0; i < 8; ++i) {
            ui.Key(VK_TAB, back);
            seen.push_back(Focused(d) ? Focused(d)->Name() : "none");
        }
        return seen;
    };
    EXPECT_EQ(walk(false), (std::vector<std::string>{"ListBox2", "TabbedNotebook1", "ListBox4", "Edit3", "Edit4",
                                                     "SpinEdit1", "ListBox1", "ListBox2"}));
    // Ctrl+Tab turns to page "2", whose order is the other one.
    ui.Key(VK_TAB, false, true);
    ASSERT_EQ(d->TabbedNotebook1->PageIndex(), 1);
    // Ctrl+Tab leaves the focus to the notebook; going back to the same start makes this walk
    // comparable with the first.
    d->ListBox1->SetFocus();
    EXPECT_EQ(walk(false), (std::vector<std::string>{"ListBox2", "TabbedNotebook1", "Edit1", "Edit2", "ListBox3",
                                                     "SpinEdit2", "ListBox1", "ListBox2"}));
    d->ListBox1->SetFocus();
    EXPECT_EQ(walk(true), (std::vector<std::string>{"SpinEdit2", "ListBox3", "Edit2", "Edit1", "TabbedNotebook1",
                                                    "ListBox2", "ListBox1", "SpinEdit2"}));
}

TEST_F(DialogTest, OkTakesNoFocusAndEnterDoesNotPressIt) {
    TConfiguracion* d = Open();
    // Enter is tried in different kinds of control, since each could handle the key in its own
    // way.
    for (TWinControl* c :
         std::initializer_list<TWinControl*>{d->ListBox1, d->Edit3, d->SpinEdit1, d->TabbedNotebook1}) {
        c->SetFocus();
        ui.Key(VK_RETURN);
    }
    EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
    EXPECT_FALSE(ui.App().Terminated());
    // Not the control that has the focus at start-up, so a click that put the focus back to the
    // default would be noticed.
    d->ListBox2->SetFocus();
    ClickOn(d->BtnDirRig1, 5, 5);
    ClickOn(d->SpeedButton1, 5, 5);
    EXPECT_EQ(Focused(d), d->ListBox2) << "speed buttons never take the focus";
    EXPECT_TRUE(std::filesystem::exists(SettingsFile()));
}

// ---------------------------------------------------------------- speed and direction

TEST_F(DialogTest, SpeedBoxStepsWithinOneToFiveAndRefusesTyping) {
    TConfiguracion* d = Open();
    TSpinEdit* s = d->SpinEdit1;
    const TRect up = s->UpButtonRect(), down = s->DownButtonRect();
    // From 1, four clicks reach 5; the last two must change nothing.
    for (int i = 0; i < 6; ++i) ClickOn(s, up.Left + 2, up.Top + 2);
    EXPECT_EQ(s->Value(), 5) << "stops at 5";
    ClickOn(s, down.Left + 2, down.Top + 2);
    EXPECT_EQ(s->Value(), 4);
    EXPECT_EQ(Focused(d), s);
    // Three presses take 4 down to 1; the fourth must be ignored.
    ui.Key(VK_DOWN);
    ui.Key(VK_DOWN);
    ui.Key(VK_DOWN);
    ui.Key(VK_DOWN);
    EXPECT_EQ(s->Value(), 1) << "stops at 1";
    ui.Key(VK_UP);
    EXPECT_EQ(s->Text(), "2");

    // Counted from here, since earlier steps may have beeped. The two characters of "3x" account
    // for two of the three beeps expected, and the keys after them for one more.
    const int beeps = ui.Backend().Beeps();
    ui.Type("3x");
    ui.Key(VK_BACK);
    ui.Key(VK_DELETE);
    ui.Key(VK_INSERT, true);   // paste
    ui.Key(VK_DELETE, true);   // cut
    ui.Key('V', false, true);  // paste
    ui.Key('X', false, true);  // cut
    EXPECT_EQ(s->Text(), "2") << "typing, cut and paste change nothing";
    EXPECT_EQ(ui.Backend().Beeps(), beeps + 3) << "each typed character beeps";

    // Held down, an arrow repeats.
    const TPoint p = s->ClientToScreen({up.Left + 2, up.Top + 2});
    ui.MoveMouse(p.x, p.y);
    ui.Press();
    // The press itself makes the first step, from 2 to 3, before any time passes.
    EXPECT_EQ(s->Value(), 3);
    // Repeating has to add at least two steps in this time. The limit of 5 hides any further ones,
    // so the exact repeat rate does not matter.
    ui.Advance(600);
    ui.Release();
    EXPECT_EQ(s->Value(), 5);

    for (const char* text : {"", "abc"}) {
        // Setting the text from code is not refused as typing is, so Value has to cope with text
        // that is no number.
        s->SetText(text);
        EXPECT_EQ(s->Value(), 1) << "'" << text << "' counts as 1";
    }
}

TEST_F(DialogTest, DirectionButtonsFormOneGroupPerPage) {
    TConfiguracion* d = Open();
    ClickCentre(d->BtnDirRig1);
    EXPECT_TRUE(d->BtnDirRig1->Down());
    EXPECT_FALSE(d->BtnDirLeft1->Down());
    ClickCentre(d->BtnDirRig1);
    EXPECT_TRUE(d->BtnDirRig1->Down()) << "pressing the one that is down leaves it down";
    EXPECT_TRUE(d->BtnDirLeft2->Down()) << "other pages keep theirs";
    ClickCentre(d->BtnDirLeft1);
    EXPECT_TRUE(d->BtnDirLeft1->Down());
    EXPECT_FALSE(d->BtnDirRig1->Down());
    // The slot is built from the buttons, so it must follow the last one pressed.
    EXPECT_EQ(d->SlotOfTab(0).Direccion, TTrainDirection::Left);
}

// ---------------------------------------------------------------- help

TEST_F(DialogTest, HelpItemOpensTheHelpFileOrSaysItIsMissing) {
    // Only the name is set; the file does not exist yet, which makes the first choice the
    // missing-file case.
    const std::string help = root_ + "/Zemtor11_32.HLP";
    ui.App().SetHelpFile(help);
    TConfiguracion* d = Open();
    auto chooseHelp = [&] {
        // The menu bar lies above the client area, so half of ClientTop upwards is its middle.
        ClickOn(d, 20, -d->ClientTop() / 2);  // "Información" on the menu bar
        // A failed ASSERT leaves only this lambda; the test itself goes on to the checks after the
        // call.
        ASSERT_TRUE(menus::Active(d));
        const TRect box = menus::OpenBox(d);
        // The open menu's box is measured from the top of the window, menu bar included. Taking
        // ClientTop off turns it into client coordinates, and the 10 then lands on the first item.
        const TPoint p = d->ClientToScreen({box.Left + 20, box.Top - d->ClientTop() + 10});
        ui.Click(p.x, p.y);
    };
    chooseHelp();
    ASSERT_EQ(ui.MessageBoxes().size(), 1u);
    EXPECT_NE(ui.MessageBoxes()[0].Text.find(help), std::string::npos) << ui.MessageBoxes()[0].Text;
    EXPECT_TRUE(ui.Backend().OpenedFiles().empty());

    // The contents play no part: the path is handed to the backend, and the dialog does not read
    // the file.
    WriteFileBytes(help, "contents");
    chooseHelp();
    ASSERT_EQ(ui.Backend().OpenedFiles().size(), 1u);
    EXPECT_EQ(ui.Backend().OpenedFiles()[0], help);
    EXPECT_FALSE(ui.App().Terminated());
    EXPECT_FALSE(menus::Active(d));

    // From the keyboard: F10, Down, Enter.
    ui.Key(VK_F10);
    ui.Key(VK_DOWN);
    ui.Key(VK_RETURN);
    // The list still holds the file opened by mouse, so the keyboard adds the second entry.
    EXPECT_EQ(ui.Backend().OpenedFiles().size(), 2u);
    EXPECT_EQ(Focused(d), d->ListBox1) << "the dialog stays as it was";
}

// ---------------------------------------------------------------- screenshots

TEST_F(DialogTest, ScreenshotOfEveryTab) {
    TConfiguracion* d = Open(
        "[Tren1]\nTitular=269\nDT=269-200\nComposicion=9000,9001,J,X,TOLVA,CIS1,CIS2,CON1,CON2,9002,9004,\n"
        "Direccion=Derecha\nVelocidad=3\n[Tren2]\nTitular=333\nComposicion=EUROMED,\n[Tren3]\nVelocidad=2\n"
        "[Tren4]\nVelocidad=5\nDireccion=Derecha\n[Tren6]\nTitular=Ttaller\n");
    // Starts empty, so the first page also has something to differ from.
    TBitmap before;
    for (int page = 0; page < 6; ++page) {
        ClickOn(d->TabbedNotebook1, d->TabbedNotebook1->TabRect(page).Left + 10, 10);
        ASSERT_EQ(d->TabbedNotebook1->PageIndex(), page);
        // Lets the page change be painted before the surface is read.
        ui.Process();
        const std::string path = std::string(ZEMTOR_BINARY_DIR) + "/dialog-tab" + std::to_string(page + 1) + ".png";
        std::string error;
        EXPECT_TRUE(WritePng(d->Surface(), path, &error)) << error;
        // Each page is compared with the one before it only. That is enough to catch a tab click
        // that changes the index but leaves the old page on the screen.
        EXPECT_FALSE(d->Surface().SamePixels(before)) << "page " << page + 1 << " looks like the one before";
        before = d->Surface();
    }
}
