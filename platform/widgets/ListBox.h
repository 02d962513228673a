#pragma once
// TListBox: a single-selection list of texts with fixed-height rows and a
// vertical scroll bar when they do not fit.
//
// Mouse coordinates are the control's own (0, 0 is its top-left corner, the
// border included); the item geometry is given in the same terms.

#include <memory>
#include <string>

#include "platform/core/Strings.h"
#include "platform/ui/Controls.h"

namespace zemtor {

class TTimer;

class TListBox : public TWinControl {
public:
    explicit TListBox(TComponent* AOwner);
    ~TListBox() override;

    TStrings& Items();
    const TStrings& Items() const;
    void Clear() { Items().Clear(); }

    // The selected item, -1 for none. Setting it does not fire OnClick.
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int v);
    int ItemHeight() const { return itemHeight_; }
    void SetItemHeight(int v);
    // The first item shown at the top.
    int TopIndex() const { return topIndex_; }
    void SetTopIndex(int v);

    // The item under a point; for a point below the last item -1 when
    // existing is set, else Count. Outside the client area: -1.
    int ItemAtPos(TPoint p, bool existing) const;
    // The row of an item, in control coordinates (may lie outside the view).
    TRect ItemRect(int index) const;
    // The area the rows are drawn in: inside the border, left of the bar.
    TRect ItemArea() const;
    // Rows that fit whole in the item area (at least 1).
    int PageRows() const;
    bool ScrollBarShown() const;

    void MouseDown(TMouseButton b, TShiftState s, int x, int y) override;
    void MouseMove(TShiftState s, int x, int y) override;
    void MouseUp(TMouseButton b, TShiftState s, int x, int y) override;
    void MouseWheel(TShiftState s, int delta, int x, int y) override;
    void KeyDown(uint16_t& key, TShiftState s) override;
    void KeyPress(char& key) override;
    void DoEnter() override;
    void DoExit() override;
    void DoEndDrag(TObject* target, int x, int y) override;

protected:
    void Paint() override;
    void BoundsChanged() override;
    void FontChanged() override;

private:
    class TItems;
    friend class TItems;
    enum TBarPart : uint8_t { bpNone, bpUp, bpDown, bpPageUp, bpPageDown, bpThumb };

    void ItemsChanged(TStrings::TListChange kind, int index);
    void ClampTop();
    void MakeVisible(int index);
    // Selects by user action: shows the item and fires OnClick.
    void UserSelect(int index);
    int MaxTop() const;
    // Scroll bar geometry, in control coordinates.
    TRect BarRect() const;
    TRect ThumbRect() const;
    TBarPart BarPartAt(TPoint p) const;
    void BarStep(TBarPart part);
    void BarRepeat();
    void PaintBar(TCanvas& c);

    std::unique_ptr<TItems> items_;
    int itemIndex_ = -1, itemHeight_ = 13, topIndex_ = 0;
    // Mouse tracking: a left press on the rows, or one on the scroll bar.
    bool tracking_ = false;
    int trackStart_ = -1;
    TBarPart barPressed_ = bpNone, barHot_ = bpNone;
    int thumbGrab_ = 0;  // pointer's offset into the thumb while dragging it
    TPoint barPoint_{};
    TTimer* repeat_ = nullptr;
};

}  // namespace zemtor
