// The standard widgets on a form of their own, through a real application on
// the headless driver: list box, edit, spin edit, speed buttons, notebook,
// menus, and the classic look at a few labelled pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/widgets/Bevel.h"
#include "platform/widgets/SpeedButton.h"
#include "platform/ui/Menus.h"
#include "platform/widgets/Panel.h"
#include "platform/widgets/SpinEdit.h"
#include "platform/widgets/Edit.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/ListBox.h"
#include "platform/widgets/TabbedNotebook.h"
#include "platform/graphics/TextEngine.h"
#include "tests/support/Headless.h"

using namespace zemtor;

namespace {

// Runs controls on a simulated 800 by 600 screen, feeding them mouse, keyboard and clock input and
// checking what they do. A test adds controls to the shared form, usually shows it, then sends
// input through the headless application, so events pass through the form's own dispatch instead
// of direct handler calls. Handlers append short strings to a common log, which makes the order of
// notifications as testable as the resulting state or painted pixels. Input and pixel reads take
// screen positions, so the helpers convert from client coordinates first. The menu fixture further
// down extends this one with a popup menu attached to a list.
class WidgetTest : public ::testing::Test {
protected:
    zemtor::test::HeadlessApp ui{{800, 600}};
    TForm* form = nullptr;
    // Handlers append here in the order they run. Tests clear it between steps, so a comparison
    // covers only what happened since the last clear.
    std::vector<std::string> log;

    void SetUp() override {
        form = ui.App().CreateForm<TForm>();
        // Without a menu bar the client area starts at screen position 100, 100. The menu bar test
        // relies on these exact numbers when it checks how the window grows.
        form->SetBounds(100, 100, 400, 300);
    }
    // The form makes the control even when another parent is given, such as a notebook page. The
    // bounds are then relative to that parent, not to the form.
    template <class T>
    T* Add(int l, int t, int w, int h, TWinControl* parent = nullptr) {
        T* c = form->Make<T>();
        c->SetParent(parent ? parent : form);
        c->SetBounds(l, t, w, h);
        return c;
    }
    void Show() { ui.Show(form); }
    TPoint Screen(const TControl* c, int x, int y) { return c->ClientToScreen({x, y}); }
    // Button 1 is the left button and 2 the right. The position may lie outside the control, since
    // it is only an offset from the control's client origin.
    void ClickOn(const TControl* c, int x, int y, int button = 1) {
        const TPoint p = Screen(c, x, y);
        ui.Click(p.x, p.y, button);
    }
    // The default height is a 2 pixel border above and below plus five rows of 13 pixels: 4 + 65 =
    // 69. Items are "Aitem", "Bitem" and so on, so their first letters differ and keyboard search
    // has one match for each.
    TListBox* List(int count, int l = 10, int t = 10, int w = 100, int h = 4 + 13 * 5) {
        auto* lb = Add<TListBox>(l, t, w, h);
        for (int i = 0; i < count; ++i) lb->Items().Add(std::string(1, static_cast<char>('A' + i)) + "item");
        // Logs the index as it stands when the notification arrives, so "click 1" also proves that
        // the selection had already moved by then.
        lb->OnClick = [this, lb](TObject*) { log.push_back("click " + std::to_string(lb->ItemIndex())); };
        lb->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) { log.push_back("down"); };
        return lb;
    }
    // The screen point inside item i of a list (at its left, mid-height).
    void ClickItem(TListBox* lb, int i, int button = 1) {
        // Five pixels from the left edge keeps the press clear of a scroll bar, and half the row
        // height keeps it away from the neighbouring rows.
        const TRect r = lb->ItemRect(i);
        ClickOn(lb, r.Left + 5, r.Top + r.Height() / 2, button);
    }
};

}  // namespace

// ---------------------------------------------------------------- TListBox

TEST_F(WidgetTest, ListBoxPressSelectsAndNotifiesBeforeTheMouseDownEvent) {
    TListBox* lb = List(3);
    Show();
    ClickItem(lb, 1);
    EXPECT_EQ(lb->ItemIndex(), 1);
    // The order matters to handlers: one for the mouse press can read ItemIndex and find the item
    // just pressed. The drag test below depends on it.
    EXPECT_EQ(log, (std::vector<std::string>{"click 1", "down"}));
    EXPECT_TRUE(lb->Focused());
    log.clear();
    ClickItem(lb, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"click 1", "down"})) << "the selected item notifies again";
    log.clear();
    // A fourth row would start at 2 + 3 * 13 = 41, so this press lands at y 43, inside the box but
    // on no item. It still raises the mouse down event without a click.
    ClickOn(lb, 10, lb->ItemRect(3).Top + 2);  // below the last item
    EXPECT_EQ(lb->ItemIndex(), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"down"}));
    log.clear();
    ClickItem(lb, 2, 2);  // right button
    EXPECT_EQ(lb->ItemIndex(), 1) << "a right click keeps the selection";
    // The log is not cleared after the right click, so the single "down" expected next covers both
    // steps: neither the right button nor the setter adds a "click".
    lb->SetItemIndex(0);
    EXPECT_EQ(log, (std::vector<std::string>{"down"})) << "setting the index does not notify";
}

TEST_F(WidgetTest, ListBoxItemAtPosKnowsRowsBorderAndScrollBar) {
    TListBox* lb = List(8);  // 5 rows fit: a scroll bar
    Show();
    ASSERT_TRUE(lb->ScrollBarShown());
    EXPECT_EQ(lb->PageRows(), 5);
    // The right edge is 100 less the 2 pixel border and the 16 pixel scroll bar, so 82. The bottom
    // is 69 - 2 = 67. Both edges are exclusive.
    EXPECT_EQ(lb->ItemArea(), (TRect{2, 2, 100 - 2 - 16, 4 + 13 * 5 - 2}));
    // Inside the item area the row is (y - 2) / 13: y 14 gives 0, y 15 gives 1 and y 66 gives 4.
    // Outside it the answer is -1 whatever the second argument says, as y 67 shows with false.
    const struct {
        TPoint p;
        bool existing;
        int want;
    } cases[] = {
        {{2, 2}, true, 0},    {{40, 14}, true, 0},   {{40, 15}, true, 1}, {{1, 20}, true, -1},  // border
        {{90, 20}, true, -1},                                                                   // scroll bar
        {{40, 66}, true, 4},  {{40, 67}, false, -1},                                            // bottom border
    };
    for (const auto& c : cases) EXPECT_EQ(lb->ItemAtPos(c.p, c.existing), c.want) << c.p.x << "," << c.p.y;
    // With 8 items and 5 visible rows the largest top index is 8 - 5 = 3. A larger request, like
    // the 9 below, is cut to 3 so that the last page stays full.
    lb->SetTopIndex(3);
    EXPECT_EQ(lb->TopIndex(), 3) << "the last page is 3 to 7";
    EXPECT_EQ(lb->ItemAtPos({40, 2}, true), 3);
    lb->SetTopIndex(9);
    EXPECT_EQ(lb->TopIndex(), 3);

    // Two items fill y 2 to 27, so y 40 is empty space within the item area. The flag decides the
    // answer there: -1 when only existing items count, otherwise the item count, which suits an
    // insert position.
    TListBox* few = List(2, 150, 10);
    EXPECT_FALSE(few->ScrollBarShown());
    EXPECT_EQ(few->ItemAtPos({40, 40}, true), -1);
    EXPECT_EQ(few->ItemAtPos({40, 40}, false), 2) << "past the end: Count";
}

TEST_F(WidgetTest, ListBoxKeysMoveTheSelectionAndKeepItInView) {
    TListBox* lb = List(12);
    Show();
    lb->SetFocus();
    // The steps build on each other, starting with nothing selected. A page key moves by one row
    // less than a page: from 1 to 1 + 4 = 5, and from 11 to 11 - 4 = 7. At either end the arrow
    // keys stay put.
    const struct {
        int key;
        int want;
    } steps[] = {{VK_DOWN, 0},  {VK_DOWN, 1},  {VK_NEXT, 5}, {VK_END, 11},
                 {VK_DOWN, 11}, {VK_PRIOR, 7}, {VK_HOME, 0}, {VK_UP, 0}};
    for (const auto& s : steps) {
        ui.Key(s.key);
        EXPECT_EQ(lb->ItemIndex(), s.want) << "key " << s.key;
        // Together these two checks say that the selected row lies within the visible page, so the
        // list must have scrolled along with the key.
        EXPECT_GE(lb->ItemIndex(), lb->TopIndex());
        EXPECT_LT(lb->ItemIndex(), lb->TopIndex() + lb->PageRows());
    }
    // Eight keys give six entries, because Down on the last item and Up on the first leave the
    // index as it was.
    EXPECT_EQ(log, (std::vector<std::string>{"click 0", "click 1", "click 5", "click 11", "click 7", "click 0"}))
        << "only changes notify";
    // The search ignores case: a small d finds "Ditem" at index 3, starting from index 0.
    ui.Type("d");
    EXPECT_EQ(lb->ItemIndex(), 3) << "a letter finds the next item it begins";
}

TEST_F(WidgetTest, ListBoxSelectionFollowsItsItem) {
    TListBox* lb = List(3);  // Aitem, Bitem, Citem
    lb->SetItemIndex(1);
    // Inserting at the selected index itself pushes the selected item down, so the index goes from
    // 1 to 2 and still means "Bitem".
    lb->Items().Insert(1, "D");
    EXPECT_EQ(lb->ItemIndex(), 2);
    lb->Items().Insert(2, "E");
    EXPECT_EQ(lb->Items().Items(), (std::vector<std::string>{"Aitem", "D", "E", "Bitem", "Citem"}));
    EXPECT_EQ(lb->ItemIndex(), 3);
    lb->Items().Add("F");
    // Removing an item above the selection lowers the index from 3 to 2. "Bitem" is now at 2, so
    // the next Delete removes the selected item itself.
    lb->Items().Delete(0);
    EXPECT_EQ(lb->ItemIndex(), 2);
    lb->Items().Delete(2);
    EXPECT_EQ(lb->ItemIndex(), -1) << "the selected item went";
    // Selects something again, so that Clear has a selection to drop.
    lb->SetItemIndex(1);
    lb->Clear();
    EXPECT_EQ(lb->ItemIndex(), -1);
    lb->SetItemIndex(5);
    EXPECT_EQ(lb->ItemIndex(), -1) << "no such item";
}

TEST_F(WidgetTest, ListBoxScrollBarArrowsTrackAndThumb) {
    TListBox* lb = List(20, 10, 10, 100, 4 + 13 * 10);  // 10 rows of 20
    Show();
    // The bar is 16 pixels wide inside the border and runs from y 2 to 132. Eight pixels in from
    // either end hits the middle of an arrow.
    const TRect bar{100 - 2 - 16, 2, 100 - 2, lb->Height() - 2};
    ClickOn(lb, bar.Left + 8, bar.Bottom - 8);  // the down arrow
    EXPECT_EQ(lb->TopIndex(), 1);
    ClickOn(lb, bar.Left + 8, bar.Top + 8);
    EXPECT_EQ(lb->TopIndex(), 0);
    // Twenty pixels above the bottom is just past the 16 pixel arrow, so this hits the track. A
    // page down from 0 leads to 10, which is also the highest top index possible, 20 - 10.
    ClickOn(lb, bar.Left + 8, bar.Bottom - 20);  // the track below the thumb
    EXPECT_EQ(lb->TopIndex(), 10);
    EXPECT_EQ(lb->ItemIndex(), -1) << "scrolling selects nothing";
    // Holding the up arrow repeats.
    const TPoint up = Screen(lb, bar.Left + 8, bar.Top + 8);
    ui.MoveMouse(up.x, up.y);
    ui.Press();
    // The list stands at 10 before the press, so reaching 0 takes more than the single step of the
    // press: the repeat has to supply the rest while the clock runs.
    ui.Advance(1000);
    ui.Release();
    EXPECT_EQ(lb->TopIndex(), 0);
    // Dragging the thumb to the bottom shows the last page.
    ui.Drag(bar.Left + 8 + lb->ClientToScreen({0, 0}).x, lb->ClientToScreen({0, 0}).y + bar.Top + 20,
            bar.Left + 8 + lb->ClientToScreen({0, 0}).x, lb->ClientToScreen({0, 0}).y + bar.Bottom + 40);
    // The drag starts 20 pixels below the bar's top, past the up arrow, and ends 40 pixels below
    // the bar. The overshoot is clamped, leaving the top index at 20 - 10 = 10.
    EXPECT_EQ(lb->TopIndex(), 10);
    // Moves the pointer off the bar and over the rows, as the wheel acts where the pointer is. One
    // notch up scrolls three rows, from 10 to 7.
    ui.MoveMouse(up.x - 40, up.y + 20);
    ui.Wheel(1);
    EXPECT_EQ(lb->TopIndex(), 7);
}

TEST_F(WidgetTest, ListBoxDraggingWithTheButtonHeldMovesTheSelection) {
    TListBox* lb = List(4);
    Show();
    const TRect r0 = lb->ItemRect(0), r2 = lb->ItemRect(2);
    const TPoint a = Screen(lb, 10, r0.Top + 3), b = Screen(lb, 10, r2.Top + 3);
    ui.Drag(a.x, a.y, b.x, b.y);
    EXPECT_EQ(lb->ItemIndex(), 2);
    // There is one "down" for the whole drag, as moving with the button held changes the selection
    // without another press event.
    EXPECT_EQ(log, (std::vector<std::string>{"click 0", "down", "click 2"}));
}

TEST_F(WidgetTest, ListBoxAsDragSourceKeepsThePressedItem) {
    TListBox* source = List(4);
    // Replaces the logging handler from List, which is why no "down" appears in the log later.
    // Passing false to BeginDrag makes the drag wait until the pointer has moved some way, so a
    // plain click still works.
    source->OnMouseDown = [source](TObject*, TMouseButton b, TShiftState, int x, int y) {
        if (b == mbLeft && source->ItemAtPos({x, y}, true) >= 0) source->BeginDrag(false);
    };
    auto* target = Add<TEdit>(200, 10, 121, 21);
    std::string dropped;
    target->OnDragOver = [](TObject*, TObject* src, int, int, TDragState, bool& accept) {
        accept = dynamic_cast<TListBox*>(src) != nullptr;
    };
    // Reads the selection at the moment of the drop, so a selection that had drifted on the way
    // would deliver the wrong item.
    target->OnDragDrop = [&](TObject*, TObject*, int, int) { dropped = source->Items()[source->ItemIndex()]; };
    Show();
    const TPoint a = Screen(source, 10, source->ItemRect(0).Top + 3);
    const TPoint b = Screen(target, 20, 10);
    // Over the other items on the way: the selection stays on the one pressed.
    ui.MoveMouse(a.x, a.y);
    ui.Press();
    // Client y goes from 5 to 35, which is row (35 - 2) / 13 = 2. Without the drag this move would
    // select that row, as the previous test shows.
    ui.MoveMouse(a.x, a.y + 30);
    ui.MoveMouse(b.x, b.y);
    ui.Release();
    EXPECT_EQ(dropped, "Aitem");
    EXPECT_EQ(source->ItemIndex(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"click 0"}));
    // Released before the drag starts: an ordinary click, nothing dropped.
    dropped.clear();
    const TPoint c = Screen(source, 10, source->ItemRect(2).Top + 3);
    // Four pixels each way is too short to start the drag, and y 31 to 35 stays within row 2, so
    // the selection is the pressed item.
    ui.Drag(c.x, c.y, c.x + 4, c.y + 4);
    EXPECT_EQ(source->ItemIndex(), 2);
    EXPECT_EQ(dropped, "");
}

TEST_F(WidgetTest, ListBoxLooksClassic) {
    TListBox* lb = List(3);
    Show();
    ClickItem(lb, 1);
    const TPoint o = Screen(lb, 0, 0);
    EXPECT_TRUE(ui.PixelIs(o.x, o.y, clBtnShadow)) << "outer edge, top-left";
    EXPECT_TRUE(ui.PixelIs(o.x + 1, o.y + 1, cl3DDkShadow)) << "inner edge, top-left";
    EXPECT_TRUE(ui.PixelIs(o.x + 99, o.y + lb->Height() - 1, clBtnHighlight)) << "outer edge, bottom-right";
    EXPECT_TRUE(ui.PixelIs(o.x + 98, o.y + lb->Height() - 2, cl3DLight)) << "inner edge, bottom-right";
    const TRect sel = lb->ItemRect(1);
    // Two pixels in from the right and three down avoids both the item's text and the focus
    // rectangle along the row's edge.
    EXPECT_TRUE(ui.PixelIs(o.x + sel.Right - 2, o.y + sel.Top + 3, clHighlight)) << "the selected row";
    // The dotted focus rectangle: every other pixel of its edge.
    const TColor dot = clHighlight ^ 0xFFFFFF;
    // Exactly one of two neighbouring pixels must have the dot colour, so the check holds
    // whichever of them the pattern starts on. The dot is the highlight colour with its bits
    // inverted.
    EXPECT_NE(ui.Pixel(o.x + sel.Left, o.y + sel.Top) == dot, ui.Pixel(o.x + sel.Left + 1, o.y + sel.Top) == dot);
    EXPECT_TRUE(ui.PixelIs(o.x + sel.Right - 2, o.y + sel.Bottom + 3, clWindow)) << "a row not selected";
}

// ---------------------------------------------------------------- TEdit

TEST_F(WidgetTest, ReadOnlyEditTakesNoTypingButShowsFocusAndCaret) {
    auto* e = Add<TEdit>(10, 10, 121, 21);
    e->SetReadOnly(true);
    // Read-only refuses the user's typing only; the program can still set the text.
    e->SetText("269-200");
    auto* other = List(1, 10, 50);
    Show();
    other->SetFocus();
    // The edit was added before the list, so Tab from the list wraps round to it.
    ui.Key(VK_TAB);
    ASSERT_TRUE(e->Focused());
    EXPECT_EQ(e->SelLength(), 7) << "entering by keyboard selects the text";
    ui.Type("x");
    ui.Key(VK_BACK);
    ui.Key(VK_DELETE);
    EXPECT_EQ(e->Text(), "269-200");
    EXPECT_EQ(ui.Backend().Beeps(), 0) << "refused quietly, as the desktop's read-only edits do";
    ui.Key(VK_HOME);
    // The second argument of Key is Shift. Two steps from the start of the text extend the
    // selection over "26", so a read-only edit still allows selecting.
    ui.Key(VK_RIGHT, true);
    ui.Key(VK_RIGHT, true);
    EXPECT_EQ(e->SelText(), "26");
    // The caret blinks while focused, and nothing ticks once the focus left.
    ASSERT_TRUE(e->CaretShown());
    // The caret changes state once in each interval of 540, so the first advance hides it and the
    // second shows it again.
    ui.Advance(540);
    EXPECT_FALSE(e->CaretShown());
    ui.Advance(540);
    EXPECT_TRUE(e->CaretShown());
    other->SetFocus();
    ui.Process();
    // No pending deadline means that no timer is left, so the application can sleep until real
    // input comes.
    EXPECT_FALSE(ui.App().NextDeadlineUs().has_value()) << "an idle form with no caret wakes nothing";
}

TEST_F(WidgetTest, EditableEditTypesDeletesAndPlacesTheCaretByMouse) {
    auto* e = Add<TEdit>(10, 10, 121, 21);
    int changes = 0;
    e->OnChange = [&](TObject*) { ++changes; };
    Show();
    e->SetFocus();
    ui.Type("9000");
    ui.Type("\xC3\xB1");  // a Latin-1 character arrives as one code point
    EXPECT_EQ(e->Text(), "9000\xC3\xB1");
    // Backspace removes the whole character, both of its UTF-8 bytes, not just the last byte.
    ui.Key(VK_BACK);
    ui.Key(VK_HOME);
    ui.Key(VK_DELETE);
    EXPECT_EQ(e->Text(), "000");
    // Four digits, the accented letter, Backspace and Delete make 4 + 1 + 1 + 1 = 7. Home moves
    // the caret without changing the text, so it does not count.
    EXPECT_EQ(changes, 7);
    // A click between the first and second character puts the caret there.
    const int x = 3 + text::Extent(e->Font(), "0").cx;
    // The text starts 3 pixels from the left edge, so x is exactly the width of one digit into it,
    // on the boundary between the first two characters.
    ClickOn(e, x, 10);
    EXPECT_EQ(e->SelStart(), 1);
    EXPECT_EQ(e->SelLength(), 0);
    // The clock has not advanced and the position is the same, so this click pairs with the one
    // before it.
    ClickOn(e, x, 10);  // the second click of a double click
    EXPECT_EQ(e->SelLength(), 3) << "a double click selects the text";
}

TEST_F(WidgetTest, TypedBytesThatAreNoUtf8ComeAsTheirLatin1Characters) {
    auto* e = Add<TEdit>(10, 10, 121, 21);
    Show();
    e->SetFocus();
    // A lone byte, and an overlong form that spells "A" in two bytes: each
    // byte is the Latin-1 character of its value, never the "A".
    ui.Type("\xE9");
    ui.Type("\xC1\x81");
    // Byte by byte: E9 becomes C3 A9, C1 becomes C3 81 and 81 becomes C2 81. Decoding the pair C1
    // 81 leniently would give 1 * 64 + 1 = 65, the letter A.
    EXPECT_EQ(e->Text(), "\xC3\xA9\xC3\x81\xC2\x81");
}

// ---------------------------------------------------------------- TSpinEdit

TEST_F(WidgetTest, SpinEditKeepsItsRangeAndReadsBadTextAsItsMinimum) {
    auto* s = Add<TSpinEdit>(10, 10, 61, 22);
    s->SetMinValue(1);
    s->SetMaxValue(5);
    // The range is set first, so the value is cut to it on the way in: 9 becomes 5, and -3 below
    // becomes 1.
    s->SetValue(9);
    EXPECT_EQ(s->Text(), "5");
    s->SetValue(-3);
    EXPECT_EQ(s->Text(), "1");
    s->SetText("$3");
    EXPECT_EQ(s->Value(), 3) << "the library's integer rules";
    s->SetText(" 4");
    EXPECT_EQ(s->Value(), 4);
    // One stray character makes the whole text unreadable, so the value is the minimum, not the
    // leading 4. The step up below therefore goes from 1 to 2.
    s->SetText("4x");
    EXPECT_EQ(s->Value(), 1);
    s->UpClick();
    EXPECT_EQ(s->Value(), 2);
    // Held while the window loses the mouse: the repeat stops with it.
    Show();
    const TPoint up = Screen(s, s->UpButtonRect().Left + 2, s->UpButtonRect().Top + 2);
    ui.MoveMouse(up.x, up.y);
    ui.Press();
    EXPECT_EQ(s->Value(), 3);
    ui.Focus(nullptr);
    // The press itself made the single step to 3. That is below the maximum of 5, so a repeat
    // still running would show as a higher value.
    ui.Advance(2000);
    EXPECT_EQ(s->Value(), 3);
    EXPECT_FALSE(ui.App().NextDeadlineUs().has_value()) << "nor does the caret blink in an inactive window";
    EXPECT_FALSE(s->CaretShown());
    ui.Release();
    ui.Focus(form);
    EXPECT_TRUE(s->CaretShown()) << "back in front, the caret shows again";
    s->SetValue(2);
    // Editable, it takes digits.
    s->SetEditorEnabled(true);
    s->SetFocus();
    ui.Key(VK_END);
    ui.Type("3");
    // Typing is not held to the range while it goes on: the text reads 23 although the maximum is
    // 5.
    EXPECT_EQ(s->Text(), "23");
    EXPECT_EQ(ui.Backend().Beeps(), 0);
}

// ---------------------------------------------------------------- TSpeedButton

TEST_F(WidgetTest, SpeedButtonClicksOnReleaseInsideAndGroupsKeepOneDown) {
    auto* a = Add<TSpeedButton>(10, 10, 29, 25);
    auto* b = Add<TSpeedButton>(40, 10, 29, 25);
    auto* c = Add<TSpeedButton>(70, 10, 29, 25);  // ungrouped
    // The third button keeps its default group, so the rules for staying down do not apply to it.
    for (TSpeedButton* s : {a, b}) s->SetGroupIndex(1);
    int clicks = 0;
    a->OnClick = [&](TObject*) { ++clicks; };
    Show();
    a->SetDown(true);
    b->SetDown(true);
    EXPECT_FALSE(a->Down()) << "putting one down raises the other";
    b->SetDown(false);
    EXPECT_TRUE(b->Down()) << "a group without AllowAllUp keeps one down";
    c->SetDown(true);
    EXPECT_FALSE(c->Down()) << "an ungrouped button never stays down";

    // The button is 25 pixels high, so y 40 lies below it and outside its neighbours.
    const TPoint p = Screen(a, 10, 10), out = Screen(a, 10, 40);
    ui.MoveMouse(p.x, p.y);
    ui.Press();
    EXPECT_TRUE(a->Pressed());
    ui.MoveMouse(out.x, out.y);
    EXPECT_FALSE(a->Pressed()) << "pops up while the pointer is off it";
    // Releasing outside cancels the press completely: there is no click, and the group still has b
    // down.
    ui.Release();
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(b->Down());
    ClickOn(a, 10, 10);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(a->Down());
    EXPECT_FALSE(b->Down());
    ClickOn(a, 10, 10);
    EXPECT_EQ(clicks, 2) << "clicks even when it stays down";
    EXPECT_TRUE(a->Down());
    // Only a is down in the group now. The click before left it down; with all buttons allowed up,
    // the same click raises it.
    a->SetAllowAllUp(true);
    ClickOn(a, 10, 10);
    EXPECT_FALSE(a->Down());
}

TEST_F(WidgetTest, SpeedButtonGlyphIsTransparentAndDownShowsTheDither) {
    TBitmap glyph(32, 16);
    glyph.FillRect({0, 0, 32, 16}, clOlive);
    glyph.FillRect({4, 4, 12, 12}, clRed);    // normal image
    glyph.FillRect({20, 4, 28, 12}, clGray);  // disabled image
    auto* a = Add<TSpeedButton>(10, 10, 29, 25);
    a->SetGlyph(glyph);
    // Splits the 32 pixel bitmap into two images of 16 by 16 side by side. The second square, at x
    // 20, therefore sits at 20 - 16 = 4 in its image, the same place as the red one.
    a->SetNumGlyphs(2);
    // Needed for SetDown below, since an ungrouped button does not stay down.
    a->SetGroupIndex(1);
    Show();
    const TPoint o = Screen(a, 0, 0);
    // The image is centred on the face, with halves dropped: 13 / 2 = 6 across and 9 / 2 = 4 down.
    const int gx = o.x + (29 - 16) / 2, gy = o.y + (25 - 16) / 2;
    EXPECT_TRUE(ui.PixelIs(o.x, o.y, clBtnHighlight)) << "raised: white top-left";
    EXPECT_TRUE(ui.PixelIs(o.x + 28, o.y + 24, cl3DDkShadow)) << "raised: black bottom-right";
    EXPECT_TRUE(ui.PixelIs(gx + 8, gy + 8, clRed));
    EXPECT_TRUE(ui.PixelIs(gx + 1, gy + 1, clBtnFace)) << "olive is transparent";
    a->SetDown(true);
    // Lets the pending repaint reach the screen before the pixels are read.
    ui.Process();
    EXPECT_TRUE(ui.PixelIs(o.x, o.y, cl3DDkShadow)) << "down: sunk";
    EXPECT_TRUE(ui.PixelIs(gx + 9, gy + 9, clRed)) << "the glyph moves one pixel";
    // Two neighbours on the bare face, left of the image that starts at x 7 while down, so any
    // difference comes from the pattern.
    const TColor d1 = ui.Pixel(o.x + 3, o.y + 3), d2 = ui.Pixel(o.x + 4, o.y + 3);
    EXPECT_NE(d1, d2) << "the face of a button that is down is dithered";
    a->SetControlEnabled(false);
    ui.Process();
    EXPECT_TRUE(ui.PixelIs(gx + 9, gy + 9, clGray)) << "the second image when disabled";
}

// ---------------------------------------------------------------- TTabbedNotebook

TEST_F(WidgetTest, NotebookShowsOnlyTheFrontPageAndTurnsByClickKeysAndCtrlTab) {
    auto* nb = Add<TTabbedNotebook>(10, 10, 257, 267);
    // Three tabs fit in one row, so there is one strip of tabs and the page starts at y 24 as
    // checked below.
    nb->SetTabsPerRow(3);
    std::vector<TEdit*> edits;
    for (const char* cap : {"1", "2", "3"}) {
        TTabPage* p = nb->AddPage(cap);
        // The edits sit at the same place on their pages. A click aimed at a hidden one thus lands
        // on the one in front, which the test uses further down.
        edits.push_back(Add<TEdit>(8, 20, 121, 21, p));
    }
    auto* outside = List(1, 280, 10);
    Show();
    EXPECT_EQ(nb->PageRect(), (TRect{4, 24, 257 - 4, 267 - 4}));
    EXPECT_TRUE(edits[0]->Showing());
    EXPECT_FALSE(edits[1]->Showing());

    ClickOn(nb, nb->TabRect(1).Left + 5, 8);
    EXPECT_EQ(nb->PageIndex(), 1);
    EXPECT_TRUE(nb->Focused()) << "a click on a tab focuses the notebook";
    EXPECT_TRUE(edits[1]->Showing());
    EXPECT_FALSE(edits[0]->Showing());
    ClickOn(edits[0], 5, 5);  // where the hidden page's edit would be
    EXPECT_FALSE(edits[0]->Focused());
    EXPECT_TRUE(edits[1]->Focused());

    ui.Key(VK_TAB, false, true);
    EXPECT_EQ(nb->PageIndex(), 2);
    EXPECT_TRUE(edits[2]->Focused()) << "the focus goes along to the page in front";
    // Key takes Shift, then Ctrl, so this is Ctrl+Shift+Tab, which turns the pages backwards.
    ui.Key(VK_TAB, true, true);
    EXPECT_EQ(nb->PageIndex(), 1);
    outside->SetFocus();
    ui.Key(VK_TAB, false, true);
    EXPECT_EQ(nb->PageIndex(), 2) << "Ctrl+Tab works from anywhere on the form";
    EXPECT_TRUE(outside->Focused());
    ui.Key(VK_TAB, false, true);
    EXPECT_EQ(nb->PageIndex(), 0) << "and wraps round";

    // With the notebook itself focused, the plain arrow keys turn the pages.
    nb->SetFocus();
    ui.Key(VK_RIGHT);
    EXPECT_EQ(nb->PageIndex(), 1);
    // The handler runs before the page turns and gets its answer out through the reference, so
    // setting it to false leaves the current page in front.
    nb->OnChange = [](TObject*, int, bool& allow) { allow = false; };
    ui.Key(VK_RIGHT);
    EXPECT_EQ(nb->PageIndex(), 1) << "OnChange may refuse";
}

// ---------------------------------------------------------------- menus

class MenuTest : public WidgetTest {
protected:
    TPopupMenu* popup = nullptr;
    TMenuItem *first = nullptr, *second = nullptr;
    TListBox* list = nullptr;

    void SetUp() override {
        // Must come first, as it creates the form on which everything below is made.
        WidgetTest::SetUp();
        popup = form->Make<TPopupMenu>();
        first = form->Make<TMenuItem>();
        first->SetCaption("Borrar");
        second = form->Make<TMenuItem>();
        second->SetCaption("Cancelar");
        popup->Items()->Add(first);
        popup->Items()->Add(second);
        first->OnClick = [this](TObject*) {
            // Records whether a menu is still active when the item runs, which is how the tests
            // establish the order of closing and running.
            log.push_back(std::string("first, menu open: ") + (menus::Active(form) ? "yes" : "no"));
        };
        list = List(3, 10, 10, 121, 133);
        list->SetPopupMenu(popup);
        list->OnMouseUp = [this](TObject*, TMouseButton b, TShiftState, int, int) {
            log.push_back(std::string("up, menu open: ") + (menus::Active(form) ? "yes" : "no") +
                          (b == mbRight ? " (right)" : ""));
        };
        Show();
        // Drops whatever was logged during setup, so the tests start with an empty log.
        log.clear();
    }
    // The surface point of a row of the open box, in screen coordinates.
    TPoint Row(int row) {
        // The open box is given in surface coordinates, whose origin is the top of the menu bar,
        // not of the client area. Going up by ClientTop finds that origin on the screen. The 3
        // skips the box's edge, and the 8 reaches into the row.
        const TRect box = menus::OpenBox(form);
        const TPoint o = form->ClientToScreen({0, -form->ClientTop()});
        return {o.x + box.Left + 20, o.y + box.Top + 3 + row * menus::kItemHeight + 8};
    }
};

TEST_F(MenuTest, RightReleaseOpensThePopupAfterTheControlsOwnMouseUp) {
    ClickOn(list, 30, 30, 2);
    // The mouse up handler still saw no menu, so the popup opens only after it returns. There is
    // no "click" because the right button leaves the selection alone.
    EXPECT_EQ(log, (std::vector<std::string>{"down", "up, menu open: no (right)"}));
    ASSERT_TRUE(menus::Active(form));
    EXPECT_EQ(popup->PopupComponent(), list);
    const TPoint at = Screen(list, 30, 30);
    const TPoint o = form->ClientToScreen({0, -form->ClientTop()});
    EXPECT_EQ(menus::OpenBox(form).Left, at.x - o.x);
    EXPECT_EQ(menus::OpenBox(form).Top, at.y - o.y);
    log.clear();
    const TPoint r = Row(0);
    ui.Click(r.x, r.y);
    EXPECT_EQ(log, (std::vector<std::string>{"first, menu open: no"})) << "the item runs after the menu closed";
    EXPECT_FALSE(menus::Active(form));
}

TEST_F(MenuTest, CancelAndClicksOutsideOnlyClose) {
    ClickOn(list, 30, 30, 2);
    // The second item has no handler, so choosing it does nothing but close the menu.
    const TPoint r = Row(1);
    ui.Click(r.x, r.y);
    EXPECT_FALSE(menus::Active(form));
    ClickOn(list, 30, 30, 2);
    log.clear();
    const int before = list->ItemIndex();
    // The press is at client x 2 + 5 = 7, while the menu opened at x 30, so it lands on the list
    // and outside the box.
    ClickItem(list, 2);  // under the menu? no: the list, left of it
    EXPECT_FALSE(menus::Active(form));
    EXPECT_EQ(list->ItemIndex(), before) << "the closing click does nothing else";
    EXPECT_TRUE(log.empty());
    ClickOn(list, 30, 30, 2);
    ui.Key(VK_ESCAPE);
    EXPECT_FALSE(menus::Active(form));
    // The log was cleared while the menu was open for the second time, so these entries come from
    // the third opening alone. Escape ran no item.
    EXPECT_EQ(log, (std::vector<std::string>{"down", "up, menu open: no (right)"}));
}

TEST_F(MenuTest, KeyboardChoosesAndTheContextKeyOpensAtTheTopLeft) {
    list->SetFocus();
    ui.Key(VK_APPS);
    ASSERT_TRUE(menus::Active(form));
    const TPoint at = Screen(list, 0, 0), o = form->ClientToScreen({0, -form->ClientTop()});
    EXPECT_EQ(menus::OpenBox(form).Left, at.x - o.x);
    EXPECT_EQ(menus::OpenBox(form).Top, at.y - o.y);
    // Opening by keyboard selects nothing yet; the first Down picks the first item, and two more
    // go through the second and back again.
    EXPECT_EQ(menus::HotItem(form), nullptr);
    ui.Key(VK_DOWN);
    EXPECT_EQ(menus::HotItem(form), first);
    ui.Key(VK_DOWN);
    ui.Key(VK_DOWN);
    EXPECT_EQ(menus::HotItem(form), first) << "wraps round";
    ui.Key(VK_RETURN);
    EXPECT_EQ(log, (std::vector<std::string>{"first, menu open: no"}));
    EXPECT_TRUE(list->Focused());
    ui.Key(VK_APPS, true);
    EXPECT_FALSE(menus::Active(form)) << "not with a shift key";
}

TEST_F(MenuTest, APopupNearTheEdgeOpensTowardsTheOtherSide) {
    // Five pixels inside the bottom right corner leaves no room for the box to open right and
    // down.
    const TPoint corner = form->ClientToScreen({form->Width() - 5, form->Height() - 5});
    popup->Popup(corner.x, corner.y);
    const TRect box = menus::OpenBox(form);
    ASSERT_FALSE(box.Empty());
    // The box is flipped both ways, so its bottom right corner is at the requested point. The
    // vertical check adds ClientTop, because the box is measured from the top of the surface.
    EXPECT_EQ(box.Right, form->Width() - 5);
    EXPECT_EQ(box.Bottom, form->ClientTop() + form->Height() - 5);
    // Painted over the form: the highlight of a hot row shows on screen.
    ui.Key(VK_DOWN);
    const TPoint r = Row(0);
    // Row adds 3 and 8 to the top of the box, so taking 6 off gives a point two pixels into the
    // row, near its upper edge.
    EXPECT_TRUE(ui.PixelIs(r.x + 30, r.y - 6, clHighlight));
    ui.Key(VK_ESCAPE);
    EXPECT_FALSE(ui.PixelIs(r.x + 30, r.y - 6, clHighlight)) << "and goes when it closes";
}

TEST_F(MenuTest, MenuBarOpensByMouseAltAndF10) {
    auto* bar = form->Make<TMainMenu>();
    auto* top = form->Make<TMenuItem>();
    top->SetCaption("Información");
    auto* item = form->Make<TMenuItem>();
    item->SetCaption("Ayuda sobre la configuración");
    item->OnClick = [this](TObject*) { log.push_back("help"); };
    top->Add(item);
    bar->Items()->Add(top);
    // Taken before the menu is attached, to show that adding the bar moves nothing inside the
    // client area.
    const TPoint clientBefore = form->ClientToScreen({0, 0});
    form->SetMenu(bar);
    ui.Process();
    EXPECT_EQ(form->ClientTop(), menus::kBarHeight);
    EXPECT_EQ(form->ClientToScreen({0, 0}), clientBefore) << "the client area keeps its place";
    // The window grows upwards by the height of the bar: its top moves up and its height increases
    // by the same amount, so its bottom edge stays where it was.
    EXPECT_EQ(ui.Backend().FindWindow(form->BackendWindow())->bounds,
              Bounds(100, 100 - menus::kBarHeight, 400, 300 + menus::kBarHeight));
    const TRect barItem = menus::BarItemRect(form, 0);
    const TPoint o = form->ClientToScreen({0, -form->ClientTop()});
    // Just right of the only entry, on the empty part of the bar.
    EXPECT_TRUE(ui.PixelIs(o.x + barItem.Right + 5, o.y + 5, clBtnFace));

    ui.Click(o.x + barItem.Left + 5, o.y + 5);
    EXPECT_TRUE(menus::Active(form));
    // The box hangs directly below the bar, and the bar's lower edge is where the client area
    // starts.
    EXPECT_EQ(menus::OpenBox(form).Top, form->ClientTop());
    ui.Click(o.x + barItem.Left + 5, o.y + 5);
    EXPECT_FALSE(menus::Active(form)) << "a second press closes it";

    ui.Key(VK_MENU, false, false, true);  // Alt pressed and released alone
    EXPECT_TRUE(menus::Active(form));
    EXPECT_TRUE(menus::OpenBox(form).Empty()) << "only the bar is selected";
    // From the selected bar, Down opens the box and makes its first item the current one.
    ui.Key(VK_DOWN);
    EXPECT_EQ(menus::HotItem(form), item);
    ui.Key(VK_ESCAPE);
    EXPECT_TRUE(menus::Active(form)) << "Escape steps back to the bar";
    ui.Key(VK_ESCAPE);
    EXPECT_FALSE(menus::Active(form));
    // F10 selects the bar as Alt does. The first Return then opens the box and the second runs the
    // item, so "help" is logged once.
    ui.Key(VK_F10);
    ui.Key(VK_RETURN);
    ui.Key(VK_RETURN);
    EXPECT_EQ(log, (std::vector<std::string>{"help"}));
    // The list under the bar still gets its clicks in client coordinates.
    log.clear();
    ClickItem(list, 0);
    EXPECT_EQ(list->ItemIndex(), 0);
    ui.Focus(nullptr);
    EXPECT_FALSE(menus::Active(form));
}

// ---------------------------------------------------------------- bevels, panels, labels

TEST_F(WidgetTest, BevelsPanelsAndLabels) {
    // The bevel is 6 pixels high and its line takes the last two rows, 4 and 5. Row 3 still shows
    // the form's own face.
    auto* bottom = Add<TBevel>(10, 10, 50, 6);
    bottom->SetShape(bsBottomLine);
    auto* right = Add<TBevel>(70, 10, 9, 40);
    // Nine pixels wide, so the vertical line takes columns 7 and 8.
    right->SetShape(bsRightLine);
    auto* panel = Add<TPanel>(100, 10, 60, 30);
    panel->SetColor(clBlack);
    panel->SetBevelOuter(bvLowered);
    // The empty size is deliberate input: the label takes its width and height from the caption,
    // measured in its own font.
    auto* label = Add<TLabel>(10, 60, 0, 0);
    label->SetCaption("Vagones:");
    Show();
    const TPoint b = Screen(bottom, 0, 0), r = Screen(right, 0, 0), p = Screen(panel, 0, 0);
    EXPECT_TRUE(ui.PixelIs(b.x + 20, b.y + 4, clBtnShadow)) << "bottom line: shadow above";
    EXPECT_TRUE(ui.PixelIs(b.x + 20, b.y + 5, clBtnHighlight)) << "bottom line: highlight under it";
    EXPECT_TRUE(ui.PixelIs(b.x + 20, b.y + 3, clBtnFace));
    EXPECT_TRUE(ui.PixelIs(r.x + 7, r.y + 20, clBtnShadow)) << "right line";
    EXPECT_TRUE(ui.PixelIs(r.x + 8, r.y + 20, clBtnHighlight));
    EXPECT_TRUE(ui.PixelIs(p.x, p.y, clBtnShadow)) << "lowered: shadow top-left";
    // The panel is 60 by 30, so this is its very last pixel.
    EXPECT_TRUE(ui.PixelIs(p.x + 59, p.y + 29, clBtnHighlight)) << "lowered: highlight bottom-right";
    EXPECT_TRUE(ui.PixelIs(p.x + 30, p.y + 15, clBlack));
    EXPECT_EQ(label->Width(), text::Extent(label->Font(), "Vagones:").cx) << "sized to its text";
    EXPECT_EQ(label->Height(), text::Extent(label->Font(), "Vagones:").cy);
}
