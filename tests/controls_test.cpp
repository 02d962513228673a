// Controls on a form: painting order and Repaint, images, mouse and keyboard
// routing, focus and tab order, drag and drop, and the form's own settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/widgets/Image.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Timer.h"
#include "tests/support/Headless.h"

using namespace zemtor;
using zemtor::test::HeadlessApp;
using zemtor::test::HeadlessTest;

namespace {

// Null except while a LoggedTest runs, and Log then drops its text. TearDown clears it before the
// fixture's members go: the log dies before the application held by the base class, and a control
// torn down with that application could otherwise write into a dead vector.
std::vector<std::string>* g_log = nullptr;
void Log(const std::string& s) {
    if (g_log) g_log->push_back(s);
}

// Fills itself with its Color; records what reaches it.
class TPatch : public TGraphicControl {
public:
    explicit TPatch(TComponent* owner) : TGraphicControl(owner) {}
    // Counted apart from the log, so the expected event lists hold input only and an extra repaint
    // does not break them.
    int paints = 0;
    // Logs before calling the base, whose handlers may log or throw, so this line comes first. The
    // number is the TMouseButton value, not the driver's: ui.Press(1) prints as "down 0" and
    // ui.Press(2) as "down 1".
    void MouseDown(TMouseButton b, TShiftState s, int x, int y) override {
        Log(Name() + " down " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y));
        TGraphicControl::MouseDown(b, s, x, y);
    }
    void MouseMove(TShiftState, int x, int y) override {
        Log(Name() + " move " + std::to_string(x) + "," + std::to_string(y));
    }
    void MouseUp(TMouseButton b, TShiftState s, int x, int y) override {
        Log(Name() + " up " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y));
        TGraphicControl::MouseUp(b, s, x, y);
    }
    // The point arrives in screen coordinates, unlike those of the mouse methods above. A release
    // at 120,130 over a patch whose corner is at 110,110 logs "up 1 10,20" and then "popup
    // 120,130".
    void ContextPopup(TPoint p) override { Log(Name() + " popup " + std::to_string(p.x) + "," + std::to_string(p.y)); }
    void MouseWheel(TShiftState, int delta, int, int) override { Log(Name() + " wheel " + std::to_string(delta)); }

protected:
    void Paint() override {
        ++paints;
        Canvas().FillRect(ClientRect());
    }
};

// A focusable window control.
class TBox : public TWinControl {
public:
    // The handlers capture the box and ask for its name when they run, so Put can name it after
    // construction. Keys and characters are only logged, never changed, though both arrive by
    // reference.
    explicit TBox(TComponent* owner) : TWinControl(owner) {
        SetTabStop(true);
        OnEnter = [this](TObject*) { Log(Name() + " enter"); };
        OnExit = [this](TObject*) { Log(Name() + " exit"); };
        OnKeyDown = [this](TObject*, uint16_t& k, TShiftState s) {
            Log(Name() + " key " + std::to_string(k) + (s & ssShift ? " shift" : ""));
        };
        OnKeyPress = [this](TObject*, char& c) {
            // Without the cast a character above 127 would print as a negative number where char
            // is signed: 241 would come out as -15.
            Log(Name() + " char " + std::to_string(static_cast<unsigned char>(c)));
        };
    }
    void ContextPopup(TPoint p) override { Log(Name() + " popup " + std::to_string(p.x) + "," + std::to_string(p.y)); }
};

// Makes a control owned by its parent, names it and places it in the parent's coordinates. A
// braced rectangle gives left, top, right and bottom, so {10, 10, 60, 60} is 50 by 50; Bounds(0,
// 30, 50, 20) gives a width and height instead and ends at 50,50.
template <class T>
T* Put(TWinControl* parent, const char* name, TRect r, TColor c = clBtnFace) {
    T* x = parent->Make<T>();
    x->SetName(name);
    x->SetParent(parent);
    x->SetBounds(r.Left, r.Top, r.Width(), r.Height());
    x->SetColor(c);
    return x;
}

// Routes Log into a vector of its own for the length of one test. Tests call Take after the set-up
// steps to throw away what those caused, and again to compare what the steps under test caused.
class LoggedTest : public HeadlessTest {
protected:
    void SetUp() override { g_log = &log; }
    void TearDown() override { g_log = nullptr; }
    // Returns a form not yet shown, so a test can place children and handlers first. By default
    // its corner is the screen's, which makes form and screen coordinates equal; tests that must
    // tell the two apart pass {100, 100, 400, 300}, a form of 300 by 200. The black background is
    // what tests look for where nothing is painted.
    TForm* MakeForm(TRect r = {0, 0, 400, 300}) {
        TForm* f = ui.App().CreateForm<TForm>();
        f->SetBounds(r.Left, r.Top, r.Width(), r.Height());
        f->SetColor(clBlack);
        return f;
    }
    // Swapping hands over the events and leaves the log empty in one step, so no event is compared
    // twice.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }
    std::vector<std::string> log;
};

using Log_ = std::vector<std::string>;

}  // namespace

// ---------------------------------------------------------------- alignment

// Aligned children share the parent's client area: top and bottom first,
// across the whole width, then left and right in what is left, then the
// rest for alClient; each keeps its own extent across its side. They follow
// the parent's size, each other's extents, hiding and leaving.
TEST_F(LoggedTest, AlignedControlsShareTheClientAreaAndFollowItsChanges) {
    TForm* f = MakeForm();
    TBox* box = Put<TBox>(f, "box", {20, 20, 320, 220});
    struct Child {
        const char* name;
        TAlign align;
        TRect placed;  // where it was put before it was aligned
    };
    // Aligned one at a time in this order, with the client first, so the result must come from the
    // rule and not from the order of the calls. Of each placed rectangle an aligned child keeps
    // only one extent: the tops are 20 and 30 high, the bottom 40 high, the left 40 wide and the
    // right 25 wide.
    const Child children[] = {
        {"client", alClient, {5, 5, 10, 10}},    {"top2", alTop, {0, 50, 10, 70}}, {"top1", alTop, {0, 0, 10, 30}},
        {"bottom", alBottom, {0, 150, 10, 190}}, {"left", alLeft, {0, 0, 40, 10}}, {"right", alRight, {0, 0, 25, 10}},
        {"none", alNone, {7, 8, 17, 18}},
    };
    std::vector<TPatch*> c;
    for (const Child& k : children) {
        c.push_back(Put<TPatch>(box, k.name, k.placed));
        c.back()->SetAlign(k.align);
    }
    // Compares only as many children as the list holds, in the order of the table. The last call
    // passes six rectangles and so leaves "none" unchecked.
    auto expect = [&](const std::vector<TRect>& want, const char* when) {
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_EQ(c[i]->BoundsRect(), want[i]) << children[i].name << " " << when;
    };
    // top1, aligned last, comes first where it stands as high as top2.
    expect({{40, 50, 275, 160},
            {0, 30, 300, 50},
            {0, 0, 300, 30},
            {0, 160, 300, 200},
            {0, 50, 40, 160},
            {275, 50, 300, 160},
            {7, 8, 17, 18}},
           "at first");

    // The box goes from 300 by 200 to 200 by 300. The right child keeps its 25 and moves to 175,
    // the bottom keeps its 40 and moves to 260, and the client takes the 135 by 210 between them.
    box->SetBounds(20, 20, 200, 300);
    expect({{40, 50, 175, 260},
            {0, 30, 200, 50},
            {0, 0, 200, 30},
            {0, 260, 200, 300},
            {0, 50, 40, 260},
            {175, 50, 200, 260},
            {7, 8, 17, 18}},
           "after the parent's new size");

    // Giving up 20 of its 30 moves top2 and everything under it up by 20. The new left edge is
    // overruled by the alignment and goes back to 0. The hidden bottom child keeps its old
    // rectangle but no longer takes room, so left, right and client reach down to 300.
    c[2]->SetHeight(10);  // top1: only its height is its own
    c[2]->SetLeft(50);
    c[3]->SetVisible(false);
    expect({{40, 30, 175, 300},
            {0, 10, 200, 30},
            {0, 0, 200, 10},
            {0, 260, 200, 300},
            {0, 30, 40, 300},
            {175, 30, 200, 300}},
           "after top1 shrank and bottom was hidden");

    // The order matters: while still aligned, the client widens into the space left behind, from
    // 40 to 0, and only then is it released from the layout, keeping that rectangle.
    c[4]->SetParent(nullptr);  // left leaves
    c[0]->SetAlign(alNone);    // client stays where it was
    EXPECT_EQ(c[0]->BoundsRect(), (TRect{0, 30, 175, 300}));
    EXPECT_EQ(c[5]->BoundsRect(), (TRect{175, 30, 200, 300}));
}

// ---------------------------------------------------------------- painting

TEST_F(LoggedTest, ControlsPaintInCreationOrderAndRepaintKeepsLaterOnesOnTop) {
    TForm* f = MakeForm();
    auto* a = Put<TPatch>(f, "A", {10, 10, 60, 60}, clRed);
    auto* b = Put<TPatch>(f, "B", {40, 40, 90, 90}, clBlue);
    a->SetOpaque(true);
    ui.Show(f);
    EXPECT_TRUE(ui.PixelIs(20, 20, clRed));
    EXPECT_TRUE(ui.PixelIs(50, 50, clBlue));  // the later one lies on top
    EXPECT_TRUE(ui.PixelIs(80, 80, clBlue));
    EXPECT_TRUE(ui.PixelIs(5, 5, clBlack));

    // The two patches overlap from 40,40 to 60,60. Repainting the lower one covers that corner of
    // the upper one, so the upper one has to be painted again, exactly once, within the same call.
    const int before = b->paints;
    a->Repaint();
    EXPECT_TRUE(ui.PixelIs(50, 50, clBlue));
    EXPECT_EQ(b->paints, before + 1);  // repainted over the opaque one's rectangle
}

// Covers Repaint in three states: before the window is shown, while it is shown, and on a hidden
// control. Only the middle one may paint.
TEST_F(LoggedTest, RepaintDrawsWithinTheCallAndOnlyOnAShownWindow) {
    TForm* f = MakeForm();
    auto* a = Put<TPatch>(f, "A", {10, 10, 20, 20}, clRed);
    a->SetOpaque(true);
    a->Repaint();
    EXPECT_EQ(a->paints, 0);  // the window is not shown yet
    ui.Show(f);
    a->SetColor(clWhite);
    a->Repaint();
    // The surface is read straight after Repaint, with no message processing between, which is
    // what shows that the drawing happened inside the call and was not queued.
    EXPECT_EQ(f->Surface().Pixel(15, 15), clWhite);  // in the surface at once
    EXPECT_TRUE(ui.PixelIs(15, 15, clWhite));
    a->SetVisible(false);
    // Counted after hiding, so that it is the Repaint alone that must add nothing. Erasing the
    // patch is left to the processing below, which uncovers the form's black.
    const int paints = a->paints;
    a->Repaint();
    EXPECT_EQ(a->paints, paints);
    ui.Process();
    EXPECT_TRUE(ui.PixelIs(15, 15, clBlack));  // a hidden control leaves the background
}

TEST_F(LoggedTest, ATransparentControlRepaintsWhatLiesBeneath) {
    TForm* f = MakeForm();
    auto* under = Put<TPatch>(f, "U", {0, 0, 100, 100}, clRed);
    auto* img = Put<TImage>(f, "I", {0, 0, 100, 100});
    (void)under;
    // Smaller than the 100 by 100 image on purpose: 10,10 falls on the picture, while 60,60 is
    // inside the control but past the picture and must show the red patch beneath.
    const TBitmap big(50, 50);  // black
    img->SetPicture(big);
    ui.Show(f);
    EXPECT_TRUE(ui.PixelIs(10, 10, clBlack));
    EXPECT_TRUE(ui.PixelIs(60, 60, clRed));
    img->SetPicture(nullptr);  // removed: what lies beneath shows again
    ui.Process();
    EXPECT_TRUE(ui.PixelIs(10, 10, clRed));
}

TEST_F(LoggedTest, ChildrenAreClippedToTheirParent) {
    TForm* f = MakeForm();
    auto* panel = Put<TBox>(f, "P", {50, 50, 150, 150}, clGray);
    // Measured from the panel's corner at 50,50, so it runs from 130 to 200 on the form. The panel
    // ends at 150, which leaves 130 to 150 visible, the rectangle checked at the end.
    auto* inner = Put<TPatch>(panel, "C", {80, 80, 150, 150}, clRed);  // sticks out
    ui.Show(f);
    EXPECT_TRUE(ui.PixelIs(60, 60, clGray));
    EXPECT_TRUE(ui.PixelIs(135, 135, clRed));
    EXPECT_TRUE(ui.PixelIs(150, 150, clBlack));  // cut at the panel's edge
    EXPECT_EQ(inner->ClientToScreen({0, 0}), (TPoint{130, 130}));
    EXPECT_EQ(inner->VisibleRectInForm(), (TRect{130, 130, 150, 150}));
}

TEST_F(LoggedTest, ImageKeepsItsOwnCopyDrawnAtItsSizeFromTheTopLeft) {
    TForm* f = MakeForm();
    auto* img = Put<TImage>(f, "I", Bounds(20, 30, 100, 4));
    TBitmap pic(1280, 7);
    pic.FillRect({0, 0, 1280, 7}, clOlive);
    // One white pixel marks the picture's corner, so finding it at 20,30 proves the picture is
    // drawn from its top left and not centred or scaled. The control covers 20 to 120 across and
    // 30 to 34 down; the picture is far larger but keeps its full width of 1280 when read back.
    pic.SetPixel(0, 0, clWhite);
    img->SetPicture(pic);
    pic.FillRect({0, 0, 1280, 7}, clRed);  // the caller's picture changes afterwards
    ui.Show(f);
    EXPECT_TRUE(ui.PixelIs(20, 30, clWhite));
    EXPECT_TRUE(ui.RectIs({21, 30, 120, 34}, clOlive));
    EXPECT_TRUE(ui.PixelIs(120, 30, clBlack));  // cut at the control's width
    EXPECT_TRUE(ui.PixelIs(20, 34, clBlack));   // and at its height
    EXPECT_EQ(img->Picture().Width(), 1280);
}

// ---------------------------------------------------------------- mouse

TEST_F(LoggedTest, MouseGoesToTheControlUnderThePointerInItsCoordinates) {
    TForm* f = MakeForm({100, 100, 400, 300});
    Put<TPatch>(f, "A", {10, 10, 60, 60});
    f->OnMouseDown = [](TObject*, TMouseButton, TShiftState, int x, int y) {
        Log("form down " + std::to_string(x) + "," + std::to_string(y));
    };
    ui.Show(f);
    Take();
    // The form stands at 100,100 and the patch at 10,10 in it, so 115,120 becomes 5,10 for the
    // patch. The second click lands on the bare form, which has a handler for the press only: its
    // move and release leave no line.
    ui.Click(115, 120);
    ui.Click(300, 250);
    EXPECT_EQ(Take(), (Log_{"A move 5,10", "A down 0 5,10", "A up 0 5,10", "form down 200,150"}));
}

TEST_F(LoggedTest, ThePointerTakesTheShapeOfTheControlItIsOver) {
    TForm* f = MakeForm({100, 100, 400, 300});
    Put<TPatch>(f, "A", {10, 10, 60, 60})->SetCursor(crDrag);
    Put<TPatch>(f, "B", {100, 10, 160, 60})->SetCursor(crNoDrop);
    Put<TPatch>(f, "C", {200, 10, 260, 60})->SetCursor(crArrow);
    ui.Show(f);
    using Shape = TBackend::CursorShape;
    // The patches cover 110 to 160, 200 to 260 and 300 to 360 across the screen. The last point is
    // on the bare form straight after the drag shape, so a shape left over from the previous
    // control would be noticed.
    const struct {
        int x, y;
        Shape shape;
    } moves[] = {{120, 120, Shape::Drag},
                 {210, 120, Shape::NoDrop},
                 {310, 120, Shape::Arrow},
                 {120, 120, Shape::Drag},
                 {350, 250, Shape::Arrow}};
    for (const auto& m : moves) {
        ui.MoveMouse(m.x, m.y);
        EXPECT_EQ(ui.Backend().CurrentCursorShape(), m.shape) << "at " << m.x << "," << m.y;
    }
    // Held by a press, the pointer still shows what it is over.
    ui.MoveMouse(210, 120);
    // The press gives the mouse to the second patch, yet the shape must come from the first one,
    // now under the pointer. Who receives the events and whose shape shows are separate questions.
    ui.Press(1);
    ui.MoveMouse(120, 120);
    EXPECT_EQ(ui.Backend().CurrentCursorShape(), Shape::Drag);
    ui.Release(1);
}

TEST_F(LoggedTest, TheCaptureKeepsTheMouseWhileAButtonIsHeld) {
    TForm* f = MakeForm();
    Put<TPatch>(f, "A", {0, 0, 50, 50});
    Put<TPatch>(f, "B", {100, 0, 150, 50});
    ui.Show(f);
    ui.MoveMouse(10, 10);
    Take();
    ui.Press(1);
    // The pointer is now over B, but A still hears the move and the release, at 120, beyond its
    // own width of 50. Once the button is up the next move goes to B, as 121 - 100 = 21.
    ui.MoveMouse(120, 10);
    ui.Release(1);
    ui.MoveMouse(121, 10);
    EXPECT_EQ(Take(), (Log_{"A down 0 10,10", "A move 120,10", "A up 0 120,10", "B move 21,10"}));
}

TEST_F(LoggedTest, ClickNeedsPressAndReleaseInsideAndDoubleClicksAreSeen) {
    TForm* f = MakeForm();
    auto* img = Put<TImage>(f, "I", {0, 0, 50, 50});
    int clicks = 0, doubles = 0;
    img->OnClick = [&](TObject*) { ++clicks; };
    img->OnDblClick = [&](TObject*) { ++doubles; };
    ui.Show(f);
    ui.Click(10, 10);
    EXPECT_EQ(clicks, 1);
    // Without this pause the next press would follow the first click closely enough to count as
    // its second half, and the clicks counted below would change. The same holds for the pause
    // further down.
    ui.Advance(600);  // too late for a double click
    ui.MoveMouse(10, 10);
    ui.Press(1);
    ui.MoveMouse(80, 10);  // released outside: no click
    ui.Release(1);
    EXPECT_EQ(clicks, 1);
    ui.Advance(600);
    ui.Click(20, 20);
    ui.Advance(100);
    ui.Click(21, 21);
    EXPECT_EQ(doubles, 1);
    EXPECT_EQ(clicks, 2);  // the second press of a double click is no click of its own
}

TEST_F(LoggedTest, RightReleaseAsksForThePopupAndTheWheelGoesUnderThePointer) {
    TForm* f = MakeForm({100, 100, 400, 300});
    Put<TPatch>(f, "A", {10, 10, 60, 60});
    ui.Show(f);
    ui.MoveMouse(120, 130);
    Take();
    ui.Press(2);
    ui.Release(2);
    ui.Wheel(-1);
    // The popup comes after the button's release, not on the press. One notch of the wheel towards
    // the user arrives as -120, the usual Windows unit for a notch.
    EXPECT_EQ(Take(), (Log_{"A down 1 10,20", "A up 1 10,20", "A popup 120,130", "A wheel -120"}));
}

// ---------------------------------------------------------------- keyboard and focus

TEST_F(LoggedTest, FocusStartsAtTheFirstInTabOrderAndTabWalksIt) {
    TForm* f = MakeForm();
    auto* a = Put<TBox>(f, "A", {0, 0, 50, 20});
    auto* b = Put<TBox>(f, "B", Bounds(0, 30, 50, 20));
    auto* c = Put<TBox>(f, "C", Bounds(0, 60, 50, 20));
    auto* d = Put<TBox>(f, "D", Bounds(0, 90, 50, 20));
    // Controls enter the tab order as they are made, so this moves C from third place to first and
    // pushes A and B back by one.
    c->SetTabOrder(0);  // C, A, B, D
    d->SetTabStop(false);
    f->OnActivate = [](TObject*) { Log("activate"); };
    ui.Show(f);
    // The activation handler runs before the first control gets the focus; a handler relying on a
    // focused control there would find it not yet entered.
    EXPECT_EQ(Take(), (Log_{"activate", "C enter"}));
    EXPECT_EQ(c->TabOrder(), 0);
    EXPECT_EQ(a->TabOrder(), 1);
    ui.Key(VK_TAB);
    ui.Key(VK_TAB);
    ui.Key(VK_TAB);  // wraps; D has no tab stop
    // Shift is held down as a real key, so the focused C sees it as key 16. Its release logs
    // nothing because a box has no handler for that. Tab itself never reaches a box as a key: the
    // form uses it up to move the focus.
    ui.KeyDown(VK_SHIFT);
    ui.Key(VK_TAB);
    ui.KeyUp(VK_SHIFT);
    EXPECT_EQ(Take(), (Log_{"C exit", "A enter", "A exit", "B enter", "B exit", "C enter", "C key 16 shift", "C exit",
                            "B enter"}));
    EXPECT_TRUE(b->Focused());
    EXPECT_EQ(f->FocusedControl(), b);
}

TEST_F(LoggedTest, KeysAndCharactersGoToTheFocusedControl) {
    TForm* f = MakeForm();
    Put<TBox>(f, "A", {0, 0, 50, 20});
    ui.Show(f);
    Take();
    // Three ways of typing give three results: Key sends only the key, Type sends only characters,
    // and Return produces both. The "ñ" must reach the control as the single byte 241, not as the
    // two bytes it has in UTF-8.
    ui.Key('Q');
    ui.Type("ñ!");
    ui.Key(VK_RETURN);
    EXPECT_EQ(Take(), (Log_{"A key 81", "A char 241", "A char 33", "A key 13", "A char 13"}));
}

TEST_F(LoggedTest, ClickingFocusesAndTheFocusSurvivesDeactivation) {
    TForm* f = MakeForm();
    Put<TBox>(f, "A", {0, 0, 50, 20});
    auto* b = Put<TBox>(f, "B", Bounds(0, 30, 50, 20));
    auto* hidden = Put<TBox>(f, "H", Bounds(0, 60, 50, 20));
    hidden->SetVisible(false);
    ui.Show(f);
    Take();
    ui.Click(10, 35);
    // The window loses and regains the focus with no "B exit" or "B enter" logged: the form
    // remembers its focused control, and the enter and exit handlers tell only of moves within the
    // form.
    ui.Focus(nullptr);
    ui.Focus(f);
    EXPECT_EQ(Take(), (Log_{"A exit", "B enter"}));
    EXPECT_EQ(f->FocusedControl(), b);
    try {
        f->SetActiveControl(hidden);
        FAIL() << "a hidden control took the focus";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Cannot focus a disabled or invisible window");
    }
    b->SetVisible(false);  // hiding the focused control takes the focus away
    EXPECT_EQ(f->FocusedControl(), nullptr);
}

TEST_F(LoggedTest, TheContextMenuKeyOpensThePopupAtTheFocusedControl) {
    TForm* f = MakeForm({100, 100, 400, 300});
    Put<TBox>(f, "A", Bounds(10, 20, 50, 20));
    ui.Show(f);
    Take();
    ui.Key(VK_APPS, true);  // with Shift: not the menu
    ui.Key(VK_APPS);
    // The key has no pointer position, so the popup gets the focused control's top-left corner on
    // the screen: 100 + 10 and 100 + 20. The control sees the key first in either case.
    EXPECT_EQ(Take(), (Log_{"A key 93 shift", "A key 93", "A popup 110,120"}));
}

TEST_F(LoggedTest, DestroyingTheFocusedOrCapturingControlInItsHandlerIsSafe) {
    TForm* f = MakeForm();
    auto* a = Put<TBox>(f, "A", {0, 0, 50, 20});
    // The box is released while its own press is being handled, when the form holds it both as the
    // focused control and as the one with the mouse. The release of the button and the key that
    // follow must not reach it, and both pointers must end up null.
    a->OnMouseDown = [&](TObject* s, TMouseButton, TShiftState, int, int) { f->Release(static_cast<TComponent*>(s)); };
    ui.Show(f);
    ui.Click(10, 10);
    ui.Key('A');
    EXPECT_EQ(f->FocusedControl(), nullptr);
    EXPECT_EQ(f->CaptureControl(), nullptr);
    EXPECT_EQ(f->ControlCount(), 0);
}

// ---------------------------------------------------------------- drag and drop

namespace {
// Starts each test with the left button held on the source at 50,50 and a drag armed but not
// started. The source fills 0 to 100 and the target 200 to 300 across, so the target's coordinates
// are the form's less 200. Neither the source nor the form answers a drag unless a test gives it a
// handler.
class DragTest : public LoggedTest {
protected:
    void SetUp() override {
        LoggedTest::SetUp();
        form = MakeForm();
        source = Put<TPatch>(form, "S", {0, 0, 100, 100});
        target = Put<TPatch>(form, "T", {200, 0, 300, 100});
        // False means the drag is not to start at once: it waits until the pointer has moved far
        // enough, so a plain click on the source stays possible.
        source->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) { source->BeginDrag(false); };
        target->OnDragOver = [this](TObject*, TObject* src, int x, int y, TDragState st, bool& accept) {
            // Indexed by the drag state, so the words must stand in the order of that
            // enumeration's values.
            static const char* names[] = {"enter", "leave", "move"};
            // A source other than the expected one adds " ?" to the line, so comparing the log
            // also checks which control is being dragged. The drop handler does the same.
            Log(std::string("over ") + names[st] + " " + std::to_string(x) + "," + std::to_string(y) +
                (src == source ? "" : " ?"));
            accept = accepting;
        };
        target->OnDragDrop = [this](TObject*, TObject* src, int x, int y) {
            Log("drop " + std::to_string(x) + "," + std::to_string(y) + (src == source ? "" : " ?"));
        };
        // Tells apart the target, another control and no control at all. A refused, cancelled or
        // never started drag ends with "none".
        source->OnEndDrag = [this](TObject*, TObject* t, int, int) {
            Log(std::string("end ") + (t == target ? "T" : t ? "?" : "none"));
        };
        ui.Show(form);
        ui.MoveMouse(50, 50);
        ui.Press(1);
        // Drops the events of showing, moving and pressing, so the tests see only what follows the
        // press.
        Take();
    }
    TForm* form = nullptr;
    TPatch *source = nullptr, *target = nullptr;
    // Read each time the target is asked, so a test can change the answer before it moves the
    // pointer there.
    bool accepting = true;
};
}  // namespace

TEST_F(DragTest, StartsAtFivePixelsAndDropsWhereTheLastAnswerAccepts) {
    ui.MoveMouse(54, 54);  // 4 and 4: still armed
    EXPECT_FALSE(source->Dragging());
    ui.MoveMouse(55, 50);  // 5: started over the source, which refuses
    EXPECT_TRUE(source->Dragging());
    EXPECT_EQ(ui.Backend().CurrentCursorShape(), TBackend::CursorShape::NoDrop);
    ui.MoveMouse(210, 20);
    EXPECT_EQ(ui.Backend().CurrentCursorShape(), TBackend::CursorShape::Drag);
    ui.MoveMouse(220, 20);
    ui.Release(1);
    // Nothing is logged for the start, since the source has no handler to ask and so refuses. On
    // the release the target hears a leave at its last position first, then the drop, and the
    // source hears the end last, when the drop is already done.
    EXPECT_EQ(Take(), (Log_{"over enter 10,20", "over move 20,20", "over leave 20,20", "drop 20,20", "end T"}));
    EXPECT_EQ(ui.Backend().CurrentCursorShape(), TBackend::CursorShape::Arrow);
    EXPECT_FALSE(source->Dragging());
    EXPECT_EQ(form->CaptureControl(), nullptr);
}

TEST_F(DragTest, ARefusedDropDropsNothing) {
    accepting = false;
    ui.MoveMouse(210, 20);
    ui.Release(1);
    // A refusing target is still told that the drag leaves it. What differs is that no drop comes
    // and that the source is given no target at the end.
    EXPECT_EQ(Take(), (Log_{"over enter 10,20", "over leave 10,20", "end none"}));
}

TEST_F(DragTest, ReleasedBeforeItStartsIsAnOrdinaryClick) {
    ui.MoveMouse(53, 52);
    ui.Release(1);
    // Moved by 3 and 2, below the five pixels, the drag never starts, yet the source is still told
    // of its end, before the button's release reaches it as usual. The move after that goes to the
    // target, so nothing holds the mouse any longer.
    EXPECT_EQ(Take(), (Log_{"end none", "S up 0 53,52"}));
    ui.MoveMouse(250, 50);
    EXPECT_EQ(Take(), (Log_{"T move 50,50"}));
}

TEST_F(LoggedTest, AutomaticDragModeArmsADragOnALeftPress) {
    TForm* f = MakeForm();
    auto* s = Put<TPatch>(f, "S", {0, 0, 100, 100});
    s->SetDragMode(dmAutomatic);
    ui.Show(f);
    ui.MoveMouse(10, 10);
    Take();
    ui.Press(1);
    ui.MoveMouse(30, 10);
    EXPECT_TRUE(s->Dragging());
    ui.Release(1);
    EXPECT_FALSE(s->Dragging());
    // With the automatic mode neither the press nor the release reaches the patch; compare the
    // drag begun by hand in DragTest, where the press is delivered and its handler starts the
    // drag.
    EXPECT_EQ(Take(), Log_{});  // the press went to the drag, not to MouseDown
}

TEST_F(DragTest, EscapeCancelsTheDrag) {
    ui.MoveMouse(210, 20);
    ui.Key(VK_ESCAPE);
    ui.Release(1);  // an ordinary release now, where the pointer is
    // Cancelling also gives up the mouse, so the release belongs to the control under the pointer,
    // the target, and not to the source that was pressed.
    EXPECT_EQ(Take(), (Log_{"over enter 10,20", "over leave 10,20", "end none", "T up 0 10,20"}));
}

TEST_F(DragTest, AMoveWithoutTheButtonEndsADragWhoseReleaseWasLost) {
    ui.MoveMouse(210, 20);
    ASSERT_TRUE(source->Dragging());
    // The release went somewhere we never heard of; the next move has no button.
    ui.Backend().ReleaseButtonUnseen(1);
    ui.MoveMouse(220, 20);
    EXPECT_FALSE(source->Dragging());
    EXPECT_EQ(ui.Backend().CurrentCursorShape(), TBackend::CursorShape::Arrow);
    // The leave carries the position of the new move, 20,20, because that move is what reveals the
    // lost release. The move is not used up by ending the drag: the target then receives it as an
    // ordinary one.
    EXPECT_EQ(Take(), (Log_{"over enter 10,20", "over leave 20,20", "end none", "T move 20,20"}));
}

TEST_F(DragTest, AnotherControlTakingTheMouseCancelsTheDrag) {
    ui.MoveMouse(210, 20);
    target->SetMouseCapture(true);
    // The drag has to be over by the time SetMouseCapture returns, and its clean-up must not take
    // the mouse away from the control that has just asked for it.
    EXPECT_FALSE(source->Dragging());
    EXPECT_EQ(form->CaptureControl(), target);
    EXPECT_EQ(Take(), (Log_{"over enter 10,20", "over leave 10,20", "end none"}));
}

TEST_F(DragTest, OutsideTheWindowNothingIsAskedAndNothingDrops) {
    // Even a form that would take the drop is not under a pointer outside it.
    form->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& accept) { accept = true; };
    form->OnDragDrop = [](TObject*, TObject*, int, int) { Log("form drop"); };
    // This point lies in the gap between source and target, on the form itself. The next one, 450,
    // is past the form's width of 400, where the form's willing handler must not be asked.
    ui.MoveMouse(120, 20);
    EXPECT_EQ(ui.Backend().CurrentCursorShape(), TBackend::CursorShape::Drag) << "over the form";
    ui.MoveMouse(450, 20);
    EXPECT_EQ(ui.Backend().CurrentCursorShape(), TBackend::CursorShape::NoDrop);
    ui.Release(1);
    EXPECT_EQ(Take(), (Log_{"end none"}));
}

TEST_F(LoggedTest, APressAfterAReleaseWeNeverSawGoesWhereItIs) {
    TForm* f = MakeForm();
    Put<TPatch>(f, "A", {0, 0, 100, 100});
    Put<TPatch>(f, "B", {200, 0, 300, 100});
    ui.Show(f);
    ui.MoveMouse(50, 50);
    ui.Press(1);
    ui.Backend().ReleaseButtonUnseen(1);
    ui.MoveMouse(250, 50);  // A still held the mouse: the move is A's
    Take();
    ui.Press(1);
    // A still held the mouse from a press that had in truth ended. A new press cannot belong to
    // the old one, so it goes by position: 250 - 200 = 50 in B.
    EXPECT_EQ(Take(), (Log_{"B down 0 50,50"}));
    ui.Release(1);
}

// An error in a mouse handler goes to the error box, which takes the rest of
// the press: the control must not keep the mouse.
TEST_F(LoggedTest, AnErrorInAMouseHandlerLetsGoOfTheMouse) {
    TForm* f = MakeForm();
    auto* a = Put<TPatch>(f, "A", {0, 0, 100, 100});
    Put<TPatch>(f, "B", {200, 0, 300, 100});
    ui.Show(f);
    // The first round throws on the release, the second on the press, where the control has just
    // taken the mouse. Both handlers are cleared each time so that only one can throw, and the
    // boxes too, so that each round expects exactly one.
    for (bool onDown : {false, true}) {
        SCOPED_TRACE(onDown ? "on the press" : "on the release");
        a->OnMouseDown = nullptr;
        a->OnMouseUp = nullptr;
        (onDown ? a->OnMouseDown : a->OnMouseUp) = [](TObject*, TMouseButton, TShiftState, int, int) {
            throw Exception("Broken");
        };
        ui.Backend().ClearMessageBoxes();
        if (onDown) {
            // The box is modal: the release happens in it, we never see it.
            ui.MoveMouse(50, 50);
            ui.Press(1);
            ui.Backend().ReleaseButtonUnseen(1);
        } else {
            ui.Click(50, 50);
        }
        ASSERT_EQ(ui.MessageBoxes().size(), 1u);
        // The handler threw "Broken"; the error box adds the full stop.
        EXPECT_EQ(ui.MessageBoxes()[0].Text, "Broken.");
        EXPECT_EQ(f->CaptureControl(), nullptr);
        Take();
        // A click on the other patch shows who has the mouse: had A kept it, the first line would
        // be a move in A at 250,50.
        ui.Click(250, 50);
        EXPECT_EQ(Take(), (Log_{"B move 50,50", "B down 0 50,50", "B up 0 50,50"}));
    }
}

// ---------------------------------------------------------------- the form itself

namespace {
// A borderless black form that maximises itself when activated, so merely showing it is enough to
// fill the screen. The bounds set here, 475 by 367 at 191,99, are the ones it returns to, ending
// at 666,466.
class TSaver : public TForm {
public:
    explicit TSaver(TComponent* owner) : TForm(owner) {
        SetBorderStyle(bsNone);
        SetColor(clBlack);
        SetBounds(191, 99, 475, 367);
        OnActivate = [this](TObject*) { SetWindowState(wsMaximized); };
    }
    int ignored = 0;
    // Swallows and counts the request to start the screensaver. Everything else has to go on to
    // the default handling, or the form would no longer react to other system commands such as
    // SC_CLOSE.
    void WMSysCommand(TMessage& m) override {
        if (m.WParam == SC_SCREENSAVE) ++ignored;
        else m.Result = DefWindowProcA(Handle(), m.Msg, m.WParam, m.LParam);
    }
};
}  // namespace

TEST(Form, MaximisedBorderlessCoversTheScreenFromItsTopLeft) {
    HeadlessApp ui({800, 600});
    auto* f = ui.App().CreateForm<TSaver>();
    ui.Show(f);
    EXPECT_EQ(f->WindowState(), wsMaximized);
    EXPECT_EQ(f->BoundsRect(), (TRect{0, 0, 800, 600}));
    // The driver's own record of the window is checked besides the form's idea of itself, since
    // the two could disagree.
    const auto* w = ui.Backend().FindWindow(f->BackendWindow());
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->fullscreen);
    EXPECT_TRUE(w->params.Borderless);
    EXPECT_EQ(w->bounds, (TRect{0, 0, 800, 600}));
    EXPECT_TRUE(ui.RectIs({0, 0, 800, 600}, clBlack));
    f->SetWindowState(wsNormal);
    EXPECT_EQ(f->BoundsRect(), (TRect{191, 99, 666, 466}));
}

// Where the driver offers the window's memory the form's surface lives
// there, across resizes, maximising and the window being made again; the
// screen shows the same either way, and nothing is left in memory the
// driver has taken back (which the sanitizer build would catch).
TEST(Form, TheSurfaceLivesInTheWindowsMemoryAndShowsTheSameAsItsOwn) {
    // One list of screens for each way of working, indexed by the flag: 1 with the memory offered,
    // 0 without. Both runs take the same steps in the same order, so equal positions can be
    // compared.
    std::vector<TBitmap> screens[2];
    for (bool offered : {true, false}) {
        SCOPED_TRACE(offered ? "memory offered" : "own memory");
        HeadlessApp ui({640, 480});
        ui.Backend().SetOffersMemory(offered);
        TForm* f = ui.App().CreateForm<TForm>();
        f->SetBorderStyle(bsNone);
        f->SetBounds(10, 20, 200, 100);
        f->SetColor(clNavy);
        Put<TPatch>(f, "Patch", {30, 10, 150, 60}, clRed);
        auto shot = [&](const char* step) {
            SCOPED_TRACE(step);
            ui.Process();
            // The surface may borrow memory only while there is a window to borrow from. After
            // DestroyHandle it must stand on its own even where memory is offered, and borrow
            // again once the form is shown.
            EXPECT_EQ(f->Surface().BorrowsMemory(), offered && f->HandleAllocated());
            screens[offered].push_back(ui.Backend().Screen());
        };
        ui.Show(f);
        shot("shown");
        f->SetBounds(40, 30, 300, 200);
        shot("resized");
        f->SetBounds(50, 30, 300, 200);
        shot("moved");
        // Repeats the size the form already has, 300 by 200. A form that took this for a change
        // and switched to memory of its own would fail the check in the step after it.
        TBackendEvent resized;
        resized.kind = TBackendEvent::Resized;
        resized.window = f->BackendWindow();
        resized.X = 300, resized.Y = 200;
        ui.Backend().Inject(resized);
        shot("told its own size again");
        f->SetWindowState(wsMaximized);
        shot("maximised");
        f->SetWindowState(wsNormal);
        shot("restored");
        f->DestroyHandle();
        shot("window gone");
        ui.Show(f);
        shot("shown again");
    }
    ASSERT_EQ(screens[0].size(), screens[1].size());
    for (size_t i = 0; i < screens[0].size(); ++i) EXPECT_TRUE(screens[0][i].SamePixels(screens[1][i])) << "step " << i;
    // Fixed colours as well, because two runs that both drew nothing would also match. The form is
    // at 10,20 and the patch at 30,10 in it, so the screen shows red from 40,30 and the form's
    // navy at 12,22.
    EXPECT_EQ(screens[1][0].Pixel(10 + 30, 20 + 10), clRed);
    EXPECT_EQ(screens[1][0].Pixel(10 + 2, 20 + 2), clNavy);
}

// A black form writes only what is not black already; where something was
// drawn before, moved away, hidden and shown or cut by a resize, black must
// still come back, in the window's memory as in its own.
TEST(Form, ABlackFormIsBlackAgainWhereSomethingWasDrawn) {
    for (bool offered : {true, false}) {
        SCOPED_TRACE(offered ? "memory offered" : "own memory");
        HeadlessApp ui({640, 480});
        ui.Backend().SetOffersMemory(offered);
        TForm* f = ui.App().CreateForm<TForm>();
        f->SetBorderStyle(bsNone);
        f->SetBounds(0, 0, 640, 480);
        f->SetColor(clBlack);
        auto* patch = Put<TPatch>(f, "Patch", {30, 10, 150, 60}, clRed);
        ui.Show(f);
        EXPECT_TRUE(ui.RectIs({30, 10, 150, 60}, clRed));
        EXPECT_TRUE(ui.RectIs({0, 60, 640, 480}, clBlack));

        patch->SetBounds(30, 200, 120, 50);
        ui.Process();
        EXPECT_TRUE(ui.RectIs({0, 0, 640, 200}, clBlack)) << "moved away";
        EXPECT_TRUE(ui.RectIs({30, 200, 150, 250}, clRed));

        f->Hide();
        ui.Process();
        // Moved while the form is hidden, so no repaint of a visible window can clear the old
        // place at 30,200. That has to happen when the form is shown again.
        patch->SetBounds(300, 10, 100, 40);
        ui.Show(f);
        EXPECT_TRUE(ui.RectIs({0, 60, 640, 480}, clBlack)) << "hidden, moved and shown again";
        EXPECT_TRUE(ui.RectIs({300, 10, 400, 50}, clRed));

        // The patch now straddles the new right edge: it covers 300 to 400 and the form ends at
        // 320. It then moves away while the form is small, so the part past the edge is erased
        // only when the form grows back.
        f->SetBounds(0, 0, 320, 240);
        ui.Process();
        patch->SetBounds(0, 100, 50, 20);
        ui.Process();
        f->SetBounds(0, 0, 640, 480);
        ui.Process();
        EXPECT_TRUE(ui.RectIs({0, 0, 640, 100}, clBlack)) << "smaller, then the whole screen again";
        EXPECT_TRUE(ui.RectIs({0, 120, 640, 480}, clBlack));
        EXPECT_TRUE(ui.RectIs({0, 100, 50, 120}, clRed));
    }
}

TEST(Form, SystemCommandsGoToTheFormsHandler) {
    HeadlessApp ui;
    auto* saver = ui.App().CreateForm<TSaver>();
    auto* plain = ui.App().CreateForm<TForm>();
    ui.Show(saver);
    // The same command goes to two forms. The saver counts it and the driver hears nothing; the
    // plain form has no handler of its own, so the default one passes the request to the driver.
    ui.App().SendMessage(saver->Handle(), WM_SYSCOMMAND, SC_SCREENSAVE, 0);
    EXPECT_EQ(saver->ignored, 1);
    EXPECT_EQ(ui.Backend().ScreenSaverRequests(), 0);
    ui.App().SendMessage(plain->Handle(), WM_SYSCOMMAND, SC_SCREENSAVE, 0);
    EXPECT_EQ(ui.Backend().ScreenSaverRequests(), 1);
    // The window manager's close button: SC_CLOSE, WM_CLOSE, Close, the end.
    ui.Backend().RequestClose(saver->BackendWindow());
    ui.Process();
    EXPECT_TRUE(ui.App().Terminated());
}

// The system asks a window of ours to start its screensaver (a display
// driver's ScreenSaverDue): the window's own command decides, through the
// queue, as a posted WM_SYSCOMMAND.
TEST(Form, TheSystemsScreensaverWishGoesThroughTheFormsHandler) {
    HeadlessApp ui;
    auto* saver = ui.App().CreateForm<TSaver>();
    auto* plain = ui.App().CreateForm<TForm>();
    ui.Show(saver);
    ui.Show(plain);
    std::vector<UINT> filtered;
    // This handler sees messages taken from the queue. Finding the system command among them shows
    // that it was posted and not handed to the form directly.
    ui.App().OnMessage = [&](TMsg& m, bool&) { filtered.push_back(m.message); };
    TBackendEvent due;
    due.kind = TBackendEvent::ScreenSaverDue;
    due.window = saver->BackendWindow();
    ui.Backend().Inject(due);
    ui.Process();
    EXPECT_EQ(saver->ignored, 1);
    EXPECT_EQ(ui.Backend().ScreenSaverRequests(), 0);
    EXPECT_NE(std::find(filtered.begin(), filtered.end(), WM_SYSCOMMAND), filtered.end());
    due.window = plain->BackendWindow();
    ui.Backend().Inject(due);
    ui.Process();
    EXPECT_EQ(saver->ignored, 1);
    EXPECT_EQ(ui.Backend().ScreenSaverRequests(), 1);
    // The handler refers to the local vector, which is destroyed before the application, so it
    // must be gone before the end of the test.
    ui.App().OnMessage = nullptr;
}

TEST(Form, ScreenCentreAndCaption) {
    HeadlessApp ui;
    auto* f = ui.App().CreateForm<TForm>();
    f->SetBorderStyle(bsSingle);
    f->SetClientWidth(538);
    f->SetClientHeight(420);
    f->SetPosition(poScreenCenter);
    f->SetCaption("Configuracion v12_32");
    ui.Show(f);
    // The centring works out as (1920 - 538) / 2 = 691 and (1080 - 420) / 2 = 330, the default
    // headless screen being 1920 by 1080.
    EXPECT_EQ(f->Left(), 691);
    EXPECT_EQ(f->Top(), 330);
    const auto* w = ui.Backend().FindWindow(f->BackendWindow());
    EXPECT_EQ(w->params.Caption, "Configuracion v12_32");
    EXPECT_FALSE(w->params.Borderless);
    EXPECT_FALSE(w->params.Resizable);
}

TEST(Form, ReadFormLoadsEveryComponentMadeMeanwhileAndCallsLoadedInOrder) {
    HeadlessApp ui;
    std::vector<std::string> log;
    // Makes a timer of its own in the constructor, to show that components created indirectly
    // while a form is read count as being loaded too.
    struct TProbe : TComponent {
        TProbe(TComponent* o, std::vector<std::string>* l, std::string n) : TComponent(o), log(l), name(std::move(n)) {
            child = Make<TTimer>();
        }
        // Notes the timer's state before calling the base. The expected text says the timer is
        // still loading then, so a component must not rely in Loaded on the ones it owns having
        // finished.
        void Loaded() override {
            log->push_back(name + (child->Loading() ? " (timer loading)" : ""));
            TComponent::Loaded();
        }
        std::vector<std::string>* log;
        std::string name;
        TTimer* child;
    };
    auto* f = ui.App().CreateForm<TForm>();
    TProbe *p1 = nullptr, *p2 = nullptr;
    // Nothing is logged inside this function: both components are made first, and Loaded is called
    // for them, in the order they were made, only when the function has returned.
    f->ReadForm([&] {
        p1 = f->Make<TProbe>(&log, "p1");
        p2 = f->Make<TProbe>(&log, "p2");
        EXPECT_TRUE(p1->Loading());
        EXPECT_TRUE(p1->child->Loading());
    });
    EXPECT_EQ(log, (std::vector<std::string>{"p1 (timer loading)", "p2 (timer loading)"}));
    EXPECT_FALSE(f->Loading());
    EXPECT_FALSE(p2->Loading());
    EXPECT_FALSE(p2->child->Loading());
}

// ---------------------------------------------------------------- cursor, screen, help

TEST(Cursor, DisplayCountAndPosition) {
    HeadlessApp ui({1280, 1024});
    auto* f = ui.App().CreateForm<TForm>();
    ui.Show(f);
    struct Step {
        bool show;
        int count;
        bool visible;
    };
    // ShowCursor keeps a count that starts at 0, and the pointer shows while it is 0 or more. Two
    // calls to hide it need two calls to show it again: at -1 it is still hidden, and a further
    // call takes the count to 1.
    const Step steps[] = {{false, -1, false}, {false, -2, false}, {true, -1, false}, {true, 0, true}, {true, 1, true}};
    for (const Step& s : steps) {
        EXPECT_EQ(ShowCursor(s.show), s.count);
        EXPECT_EQ(ui.Backend().CursorVisible(), s.visible) << "count " << s.count;
    }
    ui.MoveMouse(700, 12);
    TPoint p;
    ASSERT_TRUE(GetCursorPos(p));
    EXPECT_EQ(p, (TPoint{700, 12}));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1024);
    EXPECT_EQ(Screen->Width(), 1280);
}

TEST(Help, OpensTheHelpFileOrSaysWhichFileIsMissing) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(ZEMTOR_BINARY_DIR) / "help_test";
    fs::create_directories(dir);
    const fs::path file = dir / "Zemtor11_32.HLP";
    std::ofstream(file) << "help";
    HeadlessApp ui;

    ui.App().SetHelpFile(file.string());
    EXPECT_TRUE(ui.App().HelpCommand(HELP_CONTENTS, 0));
    ASSERT_EQ(ui.Backend().OpenedFiles().size(), 1u);
    EXPECT_EQ(ui.Backend().OpenedFiles()[0], fs::absolute(file).string());
    EXPECT_TRUE(ui.MessageBoxes().empty());

    // Closing the help succeeds without opening anything, as the count of opened files at the end
    // confirms.
    EXPECT_TRUE(ui.App().HelpCommand(HELP_QUIT, 0));
    ui.Backend().SetOpenResult(false);
    EXPECT_FALSE(ui.App().HelpCommand(HELP_CONTENTS, 0));
    ASSERT_EQ(ui.MessageBoxes().size(), 1u);
    EXPECT_EQ(ui.MessageBoxes()[0].Text, "No program could show the help file " + file.string() + ".");

    const std::string missing = (dir / "nothing.HLP").string();
    ui.App().SetHelpFile(missing);
    EXPECT_FALSE(ui.App().HelpCommand(HELP_CONTENTS, 0));
    ui.App().SetHelpFile(dir.string());  // a folder is no help file
    EXPECT_FALSE(ui.App().HelpCommand(HELP_CONTENTS, 0));
    ASSERT_EQ(ui.MessageBoxes().size(), 3u);
    EXPECT_EQ(ui.MessageBoxes()[1].Text, "Cannot open the help file " + missing + ".");
    // The help file is now "nothing.HLP", so this caption is not taken from the file's name.
    EXPECT_EQ(ui.MessageBoxes()[1].Caption, "Zemtor11_32");
    // The first success and the refused attempt. The missing file and the folder are turned down
    // before the driver is asked to open them.
    EXPECT_EQ(ui.Backend().OpenedFiles().size(), 2u);
}

// Without the help file the help is our own page, opened with the desktop's
// handler; the box says what is missing, or where the page is, also when
// the handler took the page and failed a moment later.
TEST(Help, WithoutTheHelpFileThePageOpens) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(ZEMTOR_BINARY_DIR) / "help_page_box_test";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string file = (dir / "Zemtor11_32.HLP").string(), page = (dir / "zemtor.html").string();
    const std::string absent = (dir / "absent.html").string();
    // What is on disk and how the desktop answers, then what must be opened and said. An empty
    // page stands for none known, and the box then names only the help file.
    struct Case {
        const char* name;
        bool fileThere;
        std::string page;
        bool handler;
        std::string opened;       // empty: nothing
        std::string box;          // empty: none
        bool failsLater = false;  // the handler takes it, then ends with failure
    };
    const Case cases[] = {
        {"the help file wins", true, page, true, file, ""},
        {"the page in its place", false, page, true, page, ""},
        {"no handler for the page", false, page, false, page,
         "No program could show the help.\nIts page is " + page + ": open it in a web browser."},
        {"the page's handler fails later", false, page, true, page,
         "No program could show the help.\nIts page is " + page + ": open it in a web browser.", true},
        {"the help file's handler fails later", true, page, true, file,
         "No program could show the help file " + file + ".", true},
        {"neither there", false, absent, true, "",
         "Cannot open the help file " + file + " nor the help page " + absent + "."},
        {"no page known", false, "", true, "", "Cannot open the help file " + file + "."},
    };
    // Written once for all the cases. The help file, in contrast, is created or removed case by
    // case, and absent.html never exists.
    std::ofstream(page) << "<html>";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fileThere) std::ofstream(file) << "help";
        else fs::remove(file);
        HeadlessApp ui;
        ui.App().SetHelpFile(file);
        ui.App().SetHelpPage(c.page);
        ui.Backend().SetOpenResult(c.handler);
        // The call reports what is known when it returns. A handler that fails only later has
        // accepted the file by then, so the answer is true even though a box follows.
        EXPECT_EQ(ui.App().HelpCommand(HELP_CONTENTS, 0), c.box.empty() || c.failsLater);
        // A refused attempt is recorded as well: with no handler for the page, the page is still
        // listed as opened.
        EXPECT_EQ(ui.Backend().OpenedFiles(),
                  c.opened.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.opened});
        if (c.failsLater) {
            EXPECT_TRUE(ui.MessageBoxes().empty()) << "a box before the handler failed";
            TBackendEvent failed;
            failed.kind = TBackendEvent::OpenFailed;
            // The event names what failed, which decides between the message for the help file and
            // the one for the page.
            failed.Text = c.opened;
            ui.Backend().Inject(failed);
            ui.App().ProcessMessages();
        }
        ASSERT_EQ(ui.MessageBoxes().size(), c.box.empty() ? 0u : 1u);
        if (!c.box.empty()) {
            EXPECT_EQ(ui.MessageBoxes()[0].Text, c.box);
            EXPECT_EQ(ui.MessageBoxes()[0].Caption, "Zemtor11_32");
        }
    }
    fs::remove_all(dir);
}

TEST(Loop, AnIdleLoopWaitsInsteadOfSpinning) {
    HeadlessApp ui;
    auto* f = ui.App().CreateForm<TForm>();
    (void)f;
    ui.App().Run();  // the headless driver ends a wait that nothing can end
    EXPECT_EQ(ui.Backend().WaitCount(), 1);
    // The driver's clock has not moved: the loop went to wait at once and did not pass the time in
    // rounds.
    EXPECT_EQ(ui.NowUs(), 0u);
}

TEST(Loop, RunStopsAtTheTimeLimit) {
    HeadlessApp ui;
    auto* f = ui.App().CreateForm<TForm>();
    int ticks = 0;
    auto* t = f->Make<TTimer>();
    // The limit allows ten timer ticks and the timer fires ten times, so an interval of 1 comes
    // down to one firing for each tick.
    t->SetInterval(1);
    t->SetOnTimer([&](TObject*) { ++ticks; });
    ui.Backend().SetTimeLimitUs(10 * TApplication::TimerTickUs);
    ui.App().Run();
    EXPECT_EQ(ticks, 10);
    EXPECT_EQ(ui.Backend().WaitCount(), 11);  // one wait per tick, the last one ends it
}
