#include "platform/widgets/ListBox.h"

#include <algorithm>

#include "platform/core/SysUtils.h"
#include "platform/graphics/ClassicLook.h"
#include "platform/ui/Timer.h"
#include "platform/widgets/WidgetMetrics.h"

namespace zemtor {

using widgets::kBorder;
using widgets::LineHeight;

namespace {

constexpr int kBarWidth = 16;  // a vertical scroll bar
constexpr int kMinThumb = 8;
constexpr unsigned kRepeatDelayMs = 400, kRepeatMs = 50;

}  // namespace

class TListBox::TItems : public TStrings {
public:
    explicit TItems(TListBox* owner) : owner_(owner) {}

protected:
    void ItemChanged(TListChange kind, int index) override { owner_->ItemsChanged(kind, index); }

private:
    TListBox* owner_;
};

TListBox::TListBox(TComponent* AOwner) : TWinControl(AOwner), items_(std::make_unique<TItems>(this)) {
    SetClickOnMouseUp(false);  // a list box clicks when its selection is made
    SetColor(clWindow);
    SetTabStop(true);
    SetBounds(0, 0, 121, 97);
}

TListBox::~TListBox() = default;

TStrings& TListBox::Items() { return *items_; }
const TStrings& TListBox::Items() const { return *items_; }

void TListBox::ItemsChanged(TStrings::TListChange kind, int index) {
    switch (kind) {
        case TStrings::lcInserted:
            // The selection stays on the item it was on.
            if (itemIndex_ >= index && itemIndex_ >= 0) ++itemIndex_;
            break;
        case TStrings::lcDeleted:
            if (itemIndex_ == index) itemIndex_ = -1;
            else if (itemIndex_ > index) --itemIndex_;
            break;
        case TStrings::lcReset:
            itemIndex_ = -1;
            topIndex_ = 0;
            tracking_ = false;
            break;
        case TStrings::lcPut:
            break;
    }
    ClampTop();
    Invalidate();
}

void TListBox::SetItemIndex(int v) {
    if (v < -1 || v >= items_->Count()) v = -1;
    if (v == itemIndex_) return;
    itemIndex_ = v;
    if (v >= 0) MakeVisible(v);
    Invalidate();
}

void TListBox::SetItemHeight(int v) {
    if (v < 1 || v == itemHeight_) return;
    itemHeight_ = v;
    ClampTop();
    Invalidate();
}

void TListBox::SetTopIndex(int v) {
    const int t = std::clamp(v, 0, MaxTop());
    if (t == topIndex_) return;
    topIndex_ = t;
    Invalidate();
}

TRect TListBox::ItemArea() const {
    return {kBorder, kBorder, Width() - kBorder - (ScrollBarShown() ? kBarWidth : 0), Height() - kBorder};
}

bool TListBox::ScrollBarShown() const { return items_->Count() * itemHeight_ > Height() - 2 * kBorder; }

int TListBox::PageRows() const { return std::max(1, (Height() - 2 * kBorder) / itemHeight_); }

int TListBox::MaxTop() const { return std::max(0, items_->Count() - PageRows()); }

void TListBox::ClampTop() { topIndex_ = std::clamp(topIndex_, 0, MaxTop()); }

void TListBox::MakeVisible(int index) {
    if (index < 0) return;
    if (index < topIndex_) SetTopIndex(index);
    else if (index >= topIndex_ + PageRows()) SetTopIndex(index - PageRows() + 1);
}

TRect TListBox::ItemRect(int index) const {
    const TRect a = ItemArea();
    const int top = a.Top + (index - topIndex_) * itemHeight_;
    return {a.Left, top, a.Right, top + itemHeight_};
}

int TListBox::ItemAtPos(TPoint p, bool existing) const {
    const TRect a = ItemArea();
    if (!a.Contains(p)) return -1;
    const int i = topIndex_ + (p.y - a.Top) / itemHeight_;
    if (i >= items_->Count()) return existing ? -1 : items_->Count();
    return i;
}

void TListBox::UserSelect(int index) {
    itemIndex_ = index;
    MakeVisible(index);
    Invalidate();
    Click();
}

void TListBox::BoundsChanged() {
    ClampTop();
    Invalidate();
}

void TListBox::FontChanged() { Invalidate(); }

// ---- scroll bar

TRect TListBox::BarRect() const {
    return {Width() - kBorder - kBarWidth, kBorder, Width() - kBorder, Height() - kBorder};
}

TRect TListBox::ThumbRect() const {
    const TRect bar = BarRect();
    const int track = bar.Height() - 2 * kBarWidth;
    const int maxTop = MaxTop();
    if (track < kMinThumb || maxTop == 0) return {};
    const int count = items_->Count();
    const int size = std::clamp(track * PageRows() / std::max(count, 1), kMinThumb, track);
    const int pos = (track - size) * topIndex_ / maxTop;
    return {bar.Left, bar.Top + kBarWidth + pos, bar.Right, bar.Top + kBarWidth + pos + size};
}

TListBox::TBarPart TListBox::BarPartAt(TPoint p) const {
    if (!ScrollBarShown()) return bpNone;
    const TRect bar = BarRect();
    if (!bar.Contains(p)) return bpNone;
    if (p.y < bar.Top + kBarWidth) return bpUp;
    if (p.y >= bar.Bottom - kBarWidth) return bpDown;
    const TRect th = ThumbRect();
    if (th.Empty()) return bpNone;
    if (p.y < th.Top) return bpPageUp;
    if (p.y >= th.Bottom) return bpPageDown;
    return bpThumb;
}

void TListBox::BarStep(TBarPart part) {
    switch (part) {
        case bpUp:
            SetTopIndex(topIndex_ - 1);
            break;
        case bpDown:
            SetTopIndex(topIndex_ + 1);
            break;
        case bpPageUp:
            SetTopIndex(topIndex_ - PageRows());
            break;
        case bpPageDown:
            SetTopIndex(topIndex_ + PageRows());
            break;
        default:
            break;
    }
}

void TListBox::BarRepeat() {
    if (!MouseCapture()) {
        // The press ended where we were not told of it.
        barPressed_ = barHot_ = bpNone;
        repeat_->SetEnabled(false);
        Invalidate();
        return;
    }
    // Page parts repeat only while the thumb has not reached the pointer.
    barHot_ = BarPartAt(barPoint_) == barPressed_ ? barPressed_ : bpNone;
    if (barHot_ != bpNone && barPressed_ != bpThumb) BarStep(barPressed_);
    repeat_->SetInterval(kRepeatMs);
    Invalidate();
}

void TListBox::PaintBar(TCanvas& c) {
    const TRect bar = BarRect();
    const TRect up{bar.Left, bar.Top, bar.Right, bar.Top + kBarWidth};
    const TRect down{bar.Left, bar.Bottom - kBarWidth, bar.Right, bar.Bottom};
    auto button = [&](const TRect& r, look::TArrowDir dir, bool pressed) {
        c.Brush.Color = clBtnFace;
        c.FillRect(r);
        TRect in = r;
        if (pressed) {
            look::Frame(c, r, clBtnShadow, clBtnShadow);
            in = r.Offset(1, 1);
        } else {
            look::RaisedEdge(c, r);
        }
        look::Arrow(c, in, dir, 7, MaxTop() > 0 ? clBlack : clGrayText);
    };
    button(up, look::adUp, barHot_ == bpUp && barPressed_ == bpUp);
    button(down, look::adDown, barHot_ == bpDown && barPressed_ == bpDown);
    const TRect track{bar.Left, up.Bottom, bar.Right, down.Top};
    look::Dither(c, track, clBtnHighlight, clBtnFace);
    const TRect th = ThumbRect();
    if (th.Empty()) return;
    // The pressed part of the track shows dark while it repeats.
    if (barPressed_ == bpPageUp && barHot_ == bpPageUp)
        look::Dither(c, {track.Left, track.Top, track.Right, th.Top}, clBlack, clBtnShadow);
    if (barPressed_ == bpPageDown && barHot_ == bpPageDown)
        look::Dither(c, {track.Left, th.Bottom, track.Right, track.Bottom}, clBlack, clBtnShadow);
    c.Brush.Color = clBtnFace;
    c.FillRect(th);
    look::RaisedEdge(c, th);
}

// ---- input

void TListBox::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
    if (b == mbLeft) {
        if (CanFocus() && !Focused()) SetFocus();
        const TBarPart part = BarPartAt({x, y});
        if (part != bpNone) {
            barPressed_ = barHot_ = part;
            barPoint_ = {x, y};
            if (part == bpThumb) {
                thumbGrab_ = y - ThumbRect().Top;
            } else {
                BarStep(part);
                if (!repeat_) {
                    repeat_ = Make<TTimer>();
                    repeat_->SetEnabled(false);
                    repeat_->SetOnTimer([this](TObject*) { BarRepeat(); });
                }
                repeat_->SetInterval(kRepeatDelayMs);
                repeat_->SetEnabled(true);
            }
            Invalidate();
        } else {
            const int i = ItemAtPos({x, y}, true);
            if (i >= 0) {
                tracking_ = true;
                trackStart_ = i;
                // Pressing an item selects it and notifies, even when it was
                // selected already.
                UserSelect(i);
            }
        }
    }
    TWinControl::MouseDown(b, s, x, y);
}

void TListBox::MouseMove(TShiftState s, int x, int y) {
    if (barPressed_ != bpNone && !(s & ssLeft)) {
        barPressed_ = barHot_ = bpNone;
        if (repeat_) repeat_->SetEnabled(false);
        Invalidate();
    }
    if (!(s & ssLeft)) tracking_ = false;
    if (barPressed_ != bpNone) {
        barPoint_ = {x, y};
        if (barPressed_ == bpThumb) {
            const TRect bar = BarRect();
            const TRect th = ThumbRect();
            const int track = bar.Height() - 2 * kBarWidth;
            const int room = track - th.Height();
            if (room > 0) {
                const int pos = std::clamp(y - thumbGrab_ - (bar.Top + kBarWidth), 0, room);
                SetTopIndex((pos * MaxTop() + room / 2) / room);
            }
        } else {
            const TBarPart hot = BarPartAt(barPoint_) == barPressed_ ? barPressed_ : bpNone;
            if (hot != barHot_) {
                barHot_ = hot;
                Invalidate();
            }
        }
    } else if (tracking_ && (s & ssLeft)) {
        // The selection follows the pointer while the button is held.
        const int i = ItemAtPos({std::clamp(x, ItemArea().Left, ItemArea().Right - 1), y}, true);
        if (i >= 0 && i != itemIndex_) {
            itemIndex_ = i;
            Invalidate();
        }
    }
    TWinControl::MouseMove(s, x, y);
}

void TListBox::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
    if (b == mbLeft) {
        if (barPressed_ != bpNone) {
            barPressed_ = barHot_ = bpNone;
            if (repeat_) repeat_->SetEnabled(false);
            Invalidate();
        }
        if (tracking_) {
            tracking_ = false;
            if (itemIndex_ != trackStart_) Click();
        }
    }
    TWinControl::MouseUp(b, s, x, y);
}

void TListBox::MouseWheel(TShiftState s, int delta, int x, int y) {
    // Three rows per notch of 120, as the desktop scrolls.
    SetTopIndex(topIndex_ - 3 * delta / 120);
    TWinControl::MouseWheel(s, delta, x, y);
}

void TListBox::KeyDown(uint16_t& key, TShiftState s) {
    TWinControl::KeyDown(key, s);
    const int count = items_->Count();
    if (count == 0) return;
    const int cur = itemIndex_;
    int to = cur;
    switch (key) {
        case VK_UP:
            to = cur < 0 ? 0 : cur - 1;
            break;
        case VK_DOWN:
            to = cur < 0 ? 0 : cur + 1;
            break;
        case VK_HOME:
            to = 0;
            break;
        case VK_END:
            to = count - 1;
            break;
        case VK_PRIOR:
            to = cur < 0 ? 0 : cur - (PageRows() - 1 > 0 ? PageRows() - 1 : 1);
            break;
        case VK_NEXT:
            to = cur < 0 ? 0 : cur + (PageRows() - 1 > 0 ? PageRows() - 1 : 1);
            break;
        default:
            return;
    }
    to = std::clamp(to, 0, count - 1);
    if (to != cur) UserSelect(to);
}

void TListBox::KeyPress(char& key) {
    TWinControl::KeyPress(key);
    const unsigned char k = static_cast<unsigned char>(key);
    if (k <= 32) return;
    // Typing a letter selects the next item that begins with it.
    const int count = items_->Count();
    for (int step = 1; step <= count; ++step) {
        const int i = ((itemIndex_ < 0 ? -1 : itemIndex_) + step) % count;
        const std::string& t = (*items_)[i];
        if (!t.empty() && SameTextAscii(t.substr(0, 1), std::string(1, key))) {
            if (i != itemIndex_) UserSelect(i);
            return;
        }
    }
}

void TListBox::DoEnter() {
    Invalidate();
    TWinControl::DoEnter();
}

void TListBox::DoEndDrag(TObject* target, int x, int y) {
    // A drag of the list took the button's release: the press is over.
    tracking_ = false;
    TWinControl::DoEndDrag(target, x, y);
}

void TListBox::DoExit() {
    tracking_ = false;
    Invalidate();
    TWinControl::DoExit();
}

void TListBox::Paint() {
    TCanvas& c = Canvas();
    c.Brush.Color = Color();
    c.FillRect(ClientRect());
    look::SunkenEdge(c, ClientRect());
    const TRect area = ItemArea();
    TCanvas t = c.Clipped(area);
    t.Font = Font();
    const int lineH = LineHeight(t.Font);
    const int count = items_->Count();
    const int focusRow = itemIndex_ >= 0 ? itemIndex_ : 0;
    const bool focused = Focused();
    for (int i = topIndex_; i < count; ++i) {
        const TRect r = ItemRect(i);
        if (r.Top >= area.Bottom) break;
        const bool sel = i == itemIndex_;
        if (sel) {
            t.Brush.Color = clHighlight;
            t.FillRect(r);
        }
        t.Font.Color = sel ? clHighlightText : (ControlEnabled() ? Font().Color : clGrayText);
        t.TextOut(r.Left + 2, r.Top + (itemHeight_ - lineH) / 2, (*items_)[i], TCanvas::TTextBackground::Transparent);
        if (focused && i == focusRow) look::FocusRect(t, r, sel ? clHighlight : Color());
    }
    if (focused && count == 0) look::FocusRect(t, ItemRect(0), Color());
    if (ScrollBarShown()) PaintBar(c);
}

}  // namespace zemtor
