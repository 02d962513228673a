#include "platform/widgets/TabbedNotebook.h"

#include <algorithm>

#include "platform/graphics/ClassicLook.h"
#include "platform/graphics/TextEngine.h"

namespace zemtor {

namespace {

// The tab row: tabs at rest stand kTabTop..kBodyTop; the tab in front grows
// 2 pixels up and to each side and joins the body. The body's raised edge is
// 2 pixels, and the pages sit 2 pixels inside it.
constexpr int kTabTop = 2;
constexpr int kBodyTop = 20;
constexpr int kEdge = 2, kMargin = 2;
constexpr int kRowLeft = 2;

bool HasFocusInside(const TWinControl* w) {
    for (TControl* c : w->Controls()) {
        auto* wc = dynamic_cast<TWinControl*>(c);
        if (!wc) continue;
        if (wc->Focused() || HasFocusInside(wc)) return true;
    }
    return false;
}

// The first control in tab order on a page (depth first, as Tab walks).
TWinControl* FirstTabStop(const TWinControl* w) {
    for (TWinControl* k : w->TabList()) {
        if (!k->Visible() || !k->ControlEnabled()) continue;
        if (k->TabStop() && k->CanFocus()) return k;
        if (TWinControl* inner = FirstTabStop(k)) return inner;
    }
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- TTabPage

TTabPage::TTabPage(TComponent* AOwner) : TWinControl(AOwner) {}

void TTabPage::Paint() {
    TCanvas& c = Canvas();
    c.Brush.Color = Color();
    c.FillRect(ClientRect());
}

// ---------------------------------------------------------------- TTabbedNotebook

TTabbedNotebook::TTabbedNotebook(TComponent* AOwner) : TWinControl(AOwner) {
    SetClickOnMouseUp(false);  // clicks when the user turns a page
    SetTabStop(true);
    SetBounds(0, 0, 300, 250);
}

TTabPage* TTabbedNotebook::AddPage(const std::string& caption) {
    auto* p = Make<TTabPage>();
    p->SetCaption(caption);
    p->SetParent(this);
    pages_.push_back(p);
    if (pageIndex_ < 0) pageIndex_ = 0;
    LayoutPages();
    Invalidate();
    return p;
}

TTabPage* TTabbedNotebook::Page(int index) const {
    if (index < 0 || index >= PageCount()) return nullptr;
    return pages_[static_cast<size_t>(index)];
}

std::string TTabbedNotebook::ActivePage() const {
    const TTabPage* p = Page(pageIndex_);
    return p ? p->Caption() : std::string();
}

void TTabbedNotebook::SetTabFont(const TFont& f) {
    tabFont_ = f;
    Invalidate();
}

void TTabbedNotebook::SetTabsPerRow(int v) {
    if (v < 1 || v == tabsPerRow_) return;
    tabsPerRow_ = v;
    Invalidate();
}

TRect TTabbedNotebook::PageRect() const {
    const int in = kEdge + kMargin;
    return {in, kBodyTop + in, Width() - in, Height() - in};
}

void TTabbedNotebook::LayoutPages() {
    const TRect r = PageRect();
    for (int i = 0; i < PageCount(); ++i) {
        TTabPage* p = pages_[static_cast<size_t>(i)];
        p->SetBounds(r.Left, r.Top, r.Width(), r.Height());
        p->SetVisible(i == pageIndex_);
    }
}

void TTabbedNotebook::BoundsChanged() {
    LayoutPages();
    Invalidate();
}

TRect TTabbedNotebook::TabRect(int index) const {
    if (index < 0 || index >= PageCount()) return {};
    const int perRow = std::max(1, tabsPerRow_);
    const int w = (Width() - 2 * kRowLeft) / perRow;
    // Tabs beyond one row continue in the same row: the dialog never has more.
    const int x = kRowLeft + index * w;
    return {x, kTabTop, x + w, kBodyTop};
}

int TTabbedNotebook::TabAtPos(TPoint p) const {
    // The tab in front is larger and lies on top of its neighbours.
    const TRect front = TabRect(pageIndex_);
    if (pageIndex_ >= 0 && TRect{front.Left - 2, 0, front.Right + 2, kBodyTop}.Contains(p)) return pageIndex_;
    for (int i = 0; i < PageCount(); ++i)
        if (TabRect(i).Contains(p)) return i;
    return -1;
}

void TTabbedNotebook::SetPageIndex(int v) {
    if (v < 0 || v >= PageCount() || v == pageIndex_) return;
    const bool focusInside = pageIndex_ >= 0 && HasFocusInside(pages_[static_cast<size_t>(pageIndex_)]);
    pageIndex_ = v;
    LayoutPages();
    Invalidate();
    if (focusInside) {
        // The focused control just went out of sight: its successor is the
        // first control of the page in front, else the notebook itself.
        if (TWinControl* first = FirstTabStop(pages_[static_cast<size_t>(v)])) first->SetFocus();
        else if (CanFocus()) SetFocus();
    }
}

bool TTabbedNotebook::UserChange(int index) {
    if (index == pageIndex_ || index < 0 || index >= PageCount()) return false;
    bool allow = true;
    if (OnChange) OnChange(this, index, allow);
    if (!allow) return false;
    SetPageIndex(index);
    Click();
    return true;
}

bool TTabbedNotebook::SelectNextPage(bool forward) {
    const int n = PageCount();
    if (n < 2) return false;
    return UserChange((pageIndex_ + (forward ? 1 : n - 1)) % n);
}

void TTabbedNotebook::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
    if (b == mbLeft) {
        const int tab = TabAtPos({x, y});
        if (tab >= 0) {
            UserChange(tab);
            if (CanFocus() && !Focused()) SetFocus();
        }
    }
    TWinControl::MouseDown(b, s, x, y);
}

void TTabbedNotebook::KeyDown(uint16_t& key, TShiftState s) {
    TWinControl::KeyDown(key, s);
    if (key == VK_RIGHT || key == VK_DOWN) {
        if (pageIndex_ + 1 < PageCount()) UserChange(pageIndex_ + 1);
    } else if (key == VK_LEFT || key == VK_UP) {
        if (pageIndex_ > 0) UserChange(pageIndex_ - 1);
    }
}

bool TTabbedNotebook::DialogKey(uint16_t key, TShiftState shift) {
    if (key != VK_TAB || !(shift & ssCtrl)) return false;
    SelectNextPage(!(shift & ssShift));
    return true;
}

void TTabbedNotebook::DoEnter() {
    Invalidate();
    TWinControl::DoEnter();
}

void TTabbedNotebook::DoExit() {
    Invalidate();
    TWinControl::DoExit();
}

void TTabbedNotebook::Paint() {
    TCanvas& c = Canvas();
    const int w = Width(), h = Height();
    c.Brush.Color = Color();
    c.FillRect(ClientRect());
    look::RaisedEdge(c, {0, kBodyTop, w, h});

    c.Font = tabFont_;
    const int lineH = text::Extent(tabFont_, "Ag").cy;
    // A tab: white top and left edges with a cut corner, dark right edge;
    // it stands on the body's top edge, which the tab in front covers.
    enum class TTabPlace { Behind, Front };
    auto tab = [&](int i, TTabPlace place) {
        const bool front = place == TTabPlace::Front;
        TRect r = TabRect(i);
        if (front) r = {r.Left - 2, 0, r.Right + 2, kBodyTop + 2};
        const int bottom = front ? kBodyTop + 2 : kBodyTop;
        c.Brush.Color = Color();
        c.FillRect({r.Left + 1, r.Top + 1, r.Right - 1, bottom});
        c.HLine(r.Left + 2, r.Right - 2, r.Top, clBtnHighlight);
        c.Pixel(r.Left + 1, r.Top + 1, clBtnHighlight);
        c.VLine(r.Left, r.Top + 2, bottom, clBtnHighlight);
        c.VLine(r.Left + 1, r.Top + 2, bottom, cl3DLight);
        c.HLine(r.Left + 2, r.Right - 2, r.Top + 1, cl3DLight);
        c.Pixel(r.Right - 2, r.Top + 1, cl3DDkShadow);
        c.VLine(r.Right - 1, r.Top + 2, bottom, cl3DDkShadow);
        c.VLine(r.Right - 2, r.Top + 2, bottom, clBtnShadow);
        if (front) {
            // Joins the body: its white edge runs on under the tab's sides.
            c.HLine(r.Left + 2, r.Right - 2, kBodyTop, Color());
            c.HLine(r.Left + 2, r.Right - 2, kBodyTop + 1, Color());
        }
        const std::string& cap = pages_[static_cast<size_t>(i)]->Caption();
        const int tw = text::Extent(tabFont_, cap).cx;
        const int tx = r.Left + (r.Width() - tw) / 2;
        const int ty = (front ? r.Top + 1 : r.Top) + (kBodyTop - kTabTop - lineH) / 2 + 1;
        c.TextOut(tx, ty, cap, TCanvas::TTextBackground::Transparent);
        if (front && Focused()) look::FocusRect(c, {tx - 3, ty - 1, tx + tw + 3, ty + lineH + 1}, Color());
    };
    for (int i = 0; i < PageCount(); ++i)
        if (i != pageIndex_) tab(i, TTabPlace::Behind);
    if (pageIndex_ >= 0) tab(pageIndex_, TTabPlace::Front);
}

}  // namespace zemtor
