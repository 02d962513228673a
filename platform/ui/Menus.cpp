#include "platform/ui/Menus.h"

#include <algorithm>

#include "platform/ui/Application.h"
#include "platform/graphics/ClassicLook.h"
#include "platform/ui/Forms.h"
#include "platform/graphics/TextEngine.h"

namespace zemtor {

namespace menus {
namespace {
// Declared ahead because the item destructor needs it before the menu state is defined; the
// reopened unnamed namespace further down is the same one.
void ItemGone(const TMenuItem* item);
}
}  // namespace menus

// ================================================================ items

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

TMenuItem::~TMenuItem() {
    menus::ItemGone(this);  // an open menu that lists it closes
    if (parent_) parent_->Remove(this);
    // Sub-items are only listed here, not deleted, so they must drop the pointer to this dying
    // parent.
    for (TMenuItem* i : items_) i->parent_ = nullptr;
}

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

void TMenuItem::Insert(int index, TMenuItem* item) {
    if (!item || item == this) return;
    if (index < 0 || index > Count()) throw Exception("Menu index out of range");
    if (item->parent_) item->parent_->Remove(item);
    items_.insert(items_.begin() + index, item);
    item->parent_ = this;
}

// An item that is not listed here is ignored and keeps its parent_. Nothing is deleted.
void TMenuItem::Remove(TMenuItem* item) {
    auto it = std::find(items_.begin(), items_.end(), item);
    if (it == items_.end()) return;
    items_.erase(it);
    item->parent_ = nullptr;
}

void TMenuItem::Click() {
    if (OnClick) OnClick(this);
}

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), root_(Make<TMenuItem>()) {}

TMenu::~TMenu() {
    // Items owned elsewhere may outlive the menu: they stop pointing at it.
    while (root_->Count() > 0) root_->Remove(root_->Items(0));
}

// The hook is static and filled only while empty, so one handler serves all pop-ups: it receives
// the menu as an argument and captures nothing.
TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {
    // Controls ask for their pop-up menu through this hook, so that the
    // control layer needs no menus of its own.
    if (!TControl::PopupMenuHandler)
        TControl::PopupMenuHandler = [](TPopupMenu& menu, TControl& control, TPoint screen) {
            // Must precede Popup, which finds its form through this component.
            menu.SetPopupComponent(&control);
            menu.Popup(screen.x, screen.y);
        };
}

// The form comes from the popup component, else from the owner, else from the active form. If none
// is found, nothing opens and OnPopup does not run.
void TPopupMenu::Popup(int X, int Y) {
    TCustomForm* form = nullptr;
    if (auto* c = dynamic_cast<TControl*>(popupComponent_)) form = c->ParentForm();
    if (!form) form = dynamic_cast<TCustomForm*>(Owner());
    if (!form && Application) form = Application->ActiveForm();
    if (!form) return;
    // Runs before OpenPopup collects the visible rows, so a handler can still add, hide or show
    // items for this opening.
    if (OnPopup) OnPopup(this);
    // Turns screen into surface coordinates. The surface starts with the bar strip, hence the
    // added ClientTop: with the form at (100, 100) and a 19-pixel strip, screen (150, 130) becomes
    // (50, 49).
    menus::OpenPopup(form, this, {X - form->Left(), Y - form->Top() + form->ClientTop()});
}

// ================================================================ menu mode

namespace menus {
namespace {

constexpr int kBoxEdge = 3;       // 2-pixel raised edge and 1 pixel of face
constexpr int kGutterLeft = 17;   // room for a check mark, as the desktop leaves
constexpr int kGutterRight = 17;  // room for a sub-menu arrow
constexpr int kLineHeight = 8;    // a separator row
constexpr int kBarPad = 7;        // each side of a bar item's text

// mdBar means a bar item is selected with no box showing; mdOpen means a box is showing, either a
// drop-down or a pop-up.
enum TMode : uint8_t { mdNone, mdBar, mdOpen };

struct TState {
    TCustomForm* form = nullptr;
    TMode mode = mdNone;
    int barIndex = -1;                 // the bar item selected or open
    TPopupMenu* popup = nullptr;       // the open pop-up, if that is what is open
    TMenuItem* parent = nullptr;       // whose sub-items the open box lists
    TRect box{};                       // surface coordinates
    int hot = -1;                      // row in `rows`
    std::vector<TMenuItem*> rows;      // the visible sub-items of `parent`
    TCustomForm* altForm = nullptr;    // Alt went down alone on this form
    TCustomForm* swallowUp = nullptr;  // a press there closed the menu: its release is ours too
};

TState g;

TFont MenuFont() { return TFont{}; }  // the desktop's menu font: 11-pixel sans

int TextW(const std::string& s) { return s.empty() ? 0 : text::Extent(MenuFont(), s).cx; }
int LineH() { return text::Extent(MenuFont(), "Ag").cy; }

TMainMenu* BarOf(const TCustomForm* f) { return f ? f->Menu() : nullptr; }

// Positions in the result count visible items only, and barIndex and hot are such positions. With
// the second of three items hidden, the third has index 1, not 2.
std::vector<TMenuItem*> VisibleItems(const TMenuItem* parent) {
    std::vector<TMenuItem*> v;
    if (!parent) return v;
    for (int i = 0; i < parent->Count(); ++i)
        if (parent->Items(i)->Visible()) v.push_back(parent->Items(i));
    return v;
}

std::vector<TMenuItem*> BarItems(const TCustomForm* f) {
    const TMainMenu* m = BarOf(f);
    return m ? VisibleItems(m->Items()) : std::vector<TMenuItem*>{};
}

// Accepts null, so the result of HotItem can be passed straight in.
bool Selectable(const TMenuItem* i) { return i && i->Enabled() && !i->IsLine(); }

int RowHeight(const TMenuItem* i) { return i->IsLine() ? kLineHeight : kItemHeight; }

// Needs a valid index into g.rows. With the box top at 19 and the rows item, separator, item, the
// third row starts at 19 + 3 + 17 + 8 = 47 and ends at 64.
TRect RowRect(int row) {
    int y = g.box.Top + kBoxEdge;
    for (int i = 0; i < row; ++i) y += RowHeight(g.rows[static_cast<size_t>(i)]);
    return {g.box.Left + kBoxEdge, y, g.box.Right - kBoxEdge, y + RowHeight(g.rows[static_cast<size_t>(row)])};
}

// Must add up the same edges and row heights as RowRect, or rows would miss the box. A widest
// caption of 60 gives a width of 6 + 17 + 60 + 17 = 100; separators add height but no width.
TSize BoxSize(const std::vector<TMenuItem*>& rows) {
    int w = 0, h = 2 * kBoxEdge;
    for (const TMenuItem* i : rows) {
        if (!i->IsLine()) w = std::max(w, TextW(i->Caption()));
        h += RowHeight(i);
    }
    return {2 * kBoxEdge + kGutterLeft + w + kGutterRight, h};
}

void InvalidateBox() {
    if (g.form && !g.box.Empty()) g.form->InvalidateSurface(g.box);
}

void InvalidateBar(TCustomForm* f) {
    if (f && f->ClientTop() > 0) f->InvalidateSurface({0, 0, f->Width(), f->ClientTop()});
}

// The repaint request comes first because it needs the old form and rectangle. Form, mode and
// barIndex are left to the caller, which lets Escape fall back from an open box to the bar.
void CloseBox() {
    InvalidateBox();
    g.box = {};
    g.rows.clear();
    g.parent = nullptr;
    g.popup = nullptr;
    g.hot = -1;
}

// The form is kept in a local because the bar is repainted after g.form has been cleared.
void Exit() {
    TCustomForm* f = g.form;
    CloseBox();
    g.mode = mdNone;
    g.barIndex = -1;
    g.form = nullptr;
    InvalidateBar(f);
}

// CloseBox has to run before g.form changes, so that the old box is repainted on the form that
// showed it. It also clears g.popup, so a pop-up is recorded after this call.
void Show(TCustomForm* f, TMenuItem* parent, TRect box) {
    CloseBox();
    g.form = f;
    g.parent = parent;
    g.rows = VisibleItems(parent);
    g.box = box;
    g.hot = -1;
    g.mode = mdOpen;
    InvalidateBox();
}

// Opening a bar item by keyboard selects its first row; by mouse, none.
enum class TFirstRow { Unselected, Selected };

void OpenBarItem(TCustomForm* f, int index, TFirstRow firstRow) {
    const std::vector<TMenuItem*> bar = BarItems(f);
    if (index < 0 || index >= static_cast<int>(bar.size())) return;
    // Exit resets barIndex to -1, so it has to come before the new index is stored.
    if (g.form && g.form != f) Exit();
    const TRect item = BarItemRect(f, index);
    const std::vector<TMenuItem*> rows = VisibleItems(bar[static_cast<size_t>(index)]);
    g.barIndex = index;
    InvalidateBar(f);
    if (rows.empty()) {
        // A bar item without sub-items stays selected, as in keyboard mode.
        CloseBox();
        g.form = f;
        g.mode = mdBar;
        return;
    }
    const TSize s = BoxSize(rows);
    int left = item.Left;
    // Shifts the box left to fit: at item left 150 a box 100 wide on a form 200 wide moves to 100.
    // A box wider than the form starts at 0.
    if (left + s.cx > f->Width()) left = std::max(0, f->Width() - s.cx);
    Show(f, bar[static_cast<size_t>(index)], Bounds(left, f->ClientTop(), s.cx, s.cy));
    if (firstRow == TFirstRow::Selected)
        for (int r = 0; r < static_cast<int>(g.rows.size()); ++r)
            if (Selectable(g.rows[static_cast<size_t>(r)])) {
                g.hot = r;
                break;
            }
}

void EnterBarMode(TCustomForm* f) {
    if (BarItems(f).empty()) return;
    // Also closes a menu of another form, and must come before the new state is set because it
    // clears the same fields.
    if (g.form) Exit();
    g.form = f;
    g.mode = mdBar;
    g.barIndex = 0;
    InvalidateBar(f);
}

void Invoke(TMenuItem* item) {
    // The menu is gone before the item's action runs, as on the desktop.
    Exit();
    item->Click();
}

// Steps past separators and disabled rows and wraps at both ends. Of 4 rows, down from row 3 gives
// (3 + 1 + 4) % 4 = 0, and up from row 0 gives 3. With nothing highlighted, down starts at the
// first row and up at the last.
void MoveHot(int dir) {
    const int n = static_cast<int>(g.rows.size());
    if (n == 0) return;
    int r = g.hot;
    for (int step = 0; step < n; ++step) {
        r = r < 0 ? (dir > 0 ? 0 : n - 1) : (r + dir + n) % n;
        if (Selectable(g.rows[static_cast<size_t>(r)])) break;
    }
    // After n steps without a match the loop ends on an unselectable row; the highlight then stays
    // as it was.
    if (!Selectable(g.rows[static_cast<size_t>(r)])) return;
    g.hot = r;
    InvalidateBox();
}

// Only y is tested, so the empty strip to the right of the last item counts as bar too.
bool OnBar(const TCustomForm* f, TPoint p) { return f->ClientTop() > 0 && p.y >= 0 && p.y < f->ClientTop(); }

// Called from the item's destructor, so it only compares pointers. Destroying an item that is
// neither the open box's parent nor one of its rows leaves the menu open.
void ItemGone(const TMenuItem* item) {
    if (!g.form) return;
    if (g.parent == item || std::find(g.rows.begin(), g.rows.end(), item) != g.rows.end()) Exit();
}

}  // namespace

bool Active(const TCustomForm* form) { return form && g.form == form && g.mode != mdNone; }

TRect OpenBox(const TCustomForm* form) { return Active(form) && g.mode == mdOpen ? g.box : TRect{}; }

TMenuItem* HotItem(const TCustomForm* form) {
    if (!Active(form) || g.hot < 0 || g.hot >= static_cast<int>(g.rows.size())) return nullptr;
    return g.rows[static_cast<size_t>(g.hot)];
}

// Widths add up from the left: captions 20 and 30 wide give items spanning 0 to 34 and 34 to 78.
// An index outside the visible items gives an empty rectangle.
TRect BarItemRect(const TCustomForm* form, int index) {
    const std::vector<TMenuItem*> bar = BarItems(form);
    int x = 0;
    for (int i = 0; i < static_cast<int>(bar.size()); ++i) {
        const int w = TextW(bar[static_cast<size_t>(i)]->Caption()) + 2 * kBarPad;
        if (i == index) return {x, 1, x + w, kBarHeight - 1};
        x += w;
    }
    return {};
}

int BarItemAt(const TCustomForm* form, TPoint p) {
    const int n = static_cast<int>(BarItems(form).size());
    for (int i = 0; i < n; ++i)
        if (BarItemRect(form, i).Contains(p)) return i;
    return -1;
}

// The 3-pixel edge belongs to the box but to no row, so -1 does not mean the point is outside.
// Callers that care also test g.box.
int BoxItemAt(const TCustomForm* form, TPoint p) {
    if (!Active(form) || g.mode != mdOpen || !g.box.Contains(p)) return -1;
    for (int r = 0; r < static_cast<int>(g.rows.size()); ++r)
        if (RowRect(r).Contains(p)) return r;
    return -1;
}

void OpenPopup(TCustomForm* form, TPopupMenu* menu, TPoint p) {
    // An open menu closes even when the new one turns out to have no visible rows.
    if (g.form) Exit();
    const std::vector<TMenuItem*> rows = VisibleItems(menu->Items());
    if (rows.empty()) return;
    const TSize s = BoxSize(rows);
    // Open towards the other side where the form ends.
    const int w = form->Width(), h = form->ClientTop() + form->Height();
    int left = p.x, top = p.y;
    // On a form 300 wide, a box of 100 opened at 250 flips to 150. Where flipping would go below
    // 0, it is pushed against the far edge instead: width 150 and point 80 give 50.
    if (left + s.cx > w) left = left - s.cx >= 0 ? left - s.cx : std::max(0, w - s.cx);
    if (top + s.cy > h) top = top - s.cy >= 0 ? top - s.cy : std::max(0, h - s.cy);
    Show(form, menu->Items(), Bounds(left, top, s.cx, s.cy));
    g.popup = menu;
}

// The three pointers are checked separately because altForm and swallowUp can refer to a form that
// has no menu open.
void Cancel(TCustomForm* form) {
    if (g.altForm == form) g.altForm = nullptr;
    if (g.swallowUp == form) g.swallowUp = nullptr;
    if (g.form == form) Exit();
}

bool MouseInput(TCustomForm* form, UINT msg, TPoint p) {
    // A double-click message takes the place of the second press, so it has to count as one.
    const bool down = msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN ||
                      msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK;
    const bool up = msg == WM_LBUTTONUP || msg == WM_RBUTTONUP || msg == WM_MBUTTONUP;
    if (down || up) g.altForm = nullptr;
    // After a press that closed the menu, moves and the matching release are held back, so the
    // controls below never see a release without its press.
    if (g.swallowUp == form && (up || msg == WM_MOUSEMOVE)) {
        if (up) g.swallowUp = nullptr;
        return true;
    }
    if (!Active(form)) {
        if (!OnBar(form, p)) return false;
        // The bar strip is no control's: a left press there opens a menu.
        if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) {
            const int i = BarItemAt(form, p);
            if (i >= 0) OpenBarItem(form, i, TFirstRow::Unselected);
        }
        return true;
    }
    const int bar = OnBar(form, p) ? BarItemAt(form, p) : -1;
    const int row = BoxItemAt(form, p);
    if (msg == WM_MOUSEMOVE) {
        // While a drop-down is open, moving onto another bar item switches to that one. Pop-ups
        // and mere bar selection do not follow the mouse.
        if (g.mode == mdOpen && !g.popup && bar >= 0 && bar != g.barIndex) {
            OpenBarItem(form, bar, TFirstRow::Unselected);
            return true;
        }
        const int hot = (row >= 0 && Selectable(g.rows[static_cast<size_t>(row)])) ? row : -1;
        // Over a separator, a disabled row or the edge, the last highlight stays; it is cleared
        // only once the pointer leaves the box.
        if (g.mode == mdOpen && hot != g.hot && (hot >= 0 || !g.box.Contains(p))) {
            g.hot = hot;
            InvalidateBox();
        }
        return true;
    }
    if (down) {
        if (row >= 0 || g.box.Contains(p)) return true;  // chosen on release
        if (bar >= 0 && !g.popup) {
            if (g.mode == mdOpen && bar == g.barIndex) {
                Exit();  // a second press closes it
                g.swallowUp = form;
            } else {
                OpenBarItem(form, bar, TFirstRow::Unselected);
            }
            return true;
        }
        // A press anywhere else only closes the menu.
        Exit();
        g.swallowUp = form;
        return true;
    }
    // Choosing on release also lets the user press on the bar, drag to a row and let go there.
    // Releasing on a disabled row or a separator leaves the menu open.
    if (up && msg != WM_MBUTTONUP && row >= 0) {
        TMenuItem* item = g.rows[static_cast<size_t>(row)];
        if (Selectable(item)) Invoke(item);
    }
    return true;
}

bool KeyInput(TCustomForm* form, UINT msg, uint16_t key, TShiftState shift) {
    const bool keyDown = msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN;
    const bool keyUp = msg == WM_KEYUP || msg == WM_SYSKEYUP;
    if (!Active(form)) {
        if (BarItems(form).empty()) return false;
        if (keyDown && key == VK_F10 && !(shift & (ssShift | ssCtrl | ssAlt))) {
            EnterBarMode(form);
            return true;
        }
        // Alt pressed and released alone enters menu mode.
        if (keyDown) g.altForm = key == VK_MENU ? form : nullptr;
        if (keyUp && key == VK_MENU && g.altForm == form) {
            g.altForm = nullptr;
            EnterBarMode(form);
            return true;
        }
        return false;
    }
    g.altForm = nullptr;
    if (!keyDown) return true;  // key releases and characters go nowhere meanwhile
    const int barCount = static_cast<int>(BarItems(form).size());
    switch (key) {
        case VK_ESCAPE:
            if (g.mode == mdOpen && !g.popup) {
                CloseBox();
                g.mode = mdBar;
                InvalidateBar(form);
            } else {
                Exit();
            }
            break;
        case VK_MENU:
        case VK_F10:
            Exit();
            break;
        case VK_LEFT:
        case VK_RIGHT:
            if (!g.popup && barCount > 0) {
                const int next = (g.barIndex + (key == VK_RIGHT ? 1 : barCount - 1)) % barCount;
                if (g.mode == mdOpen) OpenBarItem(form, next, TFirstRow::Selected);
                else {
                    g.barIndex = next;
                    InvalidateBar(form);
                }
            }
            break;
        case VK_UP:
        case VK_DOWN:
            if (g.mode == mdBar) OpenBarItem(form, g.barIndex, TFirstRow::Selected);
            else MoveHot(key == VK_DOWN ? 1 : -1);
            break;
        case VK_RETURN:
        case VK_SPACE:
            if (g.mode == mdBar) OpenBarItem(form, g.barIndex, TFirstRow::Selected);
            else if (TMenuItem* item = HotItem(form); Selectable(item)) Invoke(item);
            break;
        default:
            break;
    }
    return true;
}

void Paint(TCustomForm* form, TBitmap& surface, const TRect& region) {
    TCanvas c(&surface);
    c.SetTarget(&surface, {0, 0}, region);
    c.Font = MenuFont();
    const int lineH = LineH();
    const int top = form->ClientTop();
    // The strip is redrawn whole as soon as the region touches it. It comes before the box so that
    // the box lies on top.
    if (top > 0 && region.Top < top) {
        c.Brush.Color = clBtnFace;
        c.FillRect({0, 0, form->Width(), top});
        const std::vector<TMenuItem*> bar = BarItems(form);
        for (int i = 0; i < static_cast<int>(bar.size()); ++i) {
            const TRect r = BarItemRect(form, i);
            const bool selected = g.form == form && g.barIndex == i && !g.popup;
            const bool open = selected && g.mode == mdOpen;
            if (open) look::Frame(c, r, clBtnShadow, clBtnHighlight);
            else if (selected) look::Frame(c, r, clBtnHighlight, clBtnShadow);
            // The caption of an open bar item moves one pixel right and down along with its
            // changed frame.
            const int d = open ? 1 : 0;
            const TMenuItem* item = bar[static_cast<size_t>(i)];
            const int ty = r.Top + (r.Height() - lineH) / 2 + d;
            if (item->Enabled()) {
                c.Font.Color = clWindowText;
                c.TextOut(r.Left + kBarPad + d, ty, item->Caption(), TCanvas::TTextBackground::Transparent);
            } else {
                look::EmbossedText(c, r.Left + kBarPad + d, ty, item->Caption());
            }
        }
    }
    if (g.form != form || g.mode != mdOpen || g.box.Empty() || g.box.Intersect(region).Empty()) return;
    c.Brush.Color = clBtnFace;
    c.FillRect(g.box);
    look::WindowEdge(c, g.box);
    for (int r = 0; r < static_cast<int>(g.rows.size()); ++r) {
        const TMenuItem* item = g.rows[static_cast<size_t>(r)];
        const TRect rr = RowRect(r);
        if (item->IsLine()) {
            // Two adjacent lines form the groove in the middle of the 8-pixel row: for a row top
            // of 47 they lie at 50 and 51.
            const int y = rr.Top + kLineHeight / 2 - 1;
            c.HLine(rr.Left + 1, rr.Right - 1, y, clBtnShadow);
            c.HLine(rr.Left + 1, rr.Right - 1, y + 1, clBtnHighlight);
            continue;
        }
        const bool hot = r == g.hot;
        if (hot) {
            c.Brush.Color = clHighlight;
            c.FillRect(rr);
        }
        const int tx = rr.Left + kGutterLeft, ty = rr.Top + (rr.Height() - lineH) / 2;
        if (!item->Enabled()) {
            // Only selectable rows become highlighted, so this case arises when an item is
            // disabled while it is hot.
            if (hot) {
                c.Font.Color = clGrayText;
                c.TextOut(tx, ty, item->Caption(), TCanvas::TTextBackground::Transparent);
            } else {
                look::EmbossedText(c, tx, ty, item->Caption());
            }
        } else {
            c.Font.Color = hot ? clHighlightText : clWindowText;
            c.TextOut(tx, ty, item->Caption(), TCanvas::TTextBackground::Transparent);
        }
    }
}

}  // namespace menus

}  // namespace zemtor
