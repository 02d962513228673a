#pragma once
// The standard controls: TLabel (windowless text that sizes itself), TEdit
// (one line of text in a sunken white well, optionally read-only) and
// TListBox (a single-selection list of texts with fixed-height rows and a
// vertical scroll bar when they do not fit).
//
// Mouse coordinates are the control's own (0, 0 is its top-left corner, the
// border included); the list box's item geometry is given in the same terms.

#include <memory>
#include <string>

#include "platform/ui/Controls.h"
#include "platform/core/Strings.h"

namespace zemtor {

class TTimer;

// ---------------------------------------------------------------- TLabel

class TLabel : public TGraphicControl {
public:
    explicit TLabel(TComponent* AOwner);

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& s);
    // On: the label is as wide as its text and one line high.
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool v);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a);
    // Off: the label fills its rectangle with its colour before the text.
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool v);

protected:
    void Paint() override;
    void FontChanged() override;

private:
    void AdjustSize();
    std::string caption_;
    bool autoSize_ = true, transparent_ = false;
    TAlignment alignment_ = taLeftJustify;
};

// ---------------------------------------------------------------- TEdit

class TEdit : public TWinControl {
public:
    explicit TEdit(TComponent* AOwner);
    ~TEdit() override;

    const std::string& Text() const { return text_; }
    // Replaces the text; the caret goes to its start. Fires OnChange when
    // the text differs.
    void SetText(const std::string& s);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool v) { readOnly_ = v; }
    int MaxLength() const { return maxLength_; }  // bytes; 0 is no limit
    void SetMaxLength(int v) { maxLength_ = v < 0 ? 0 : v; }
    // On: receiving the focus by keyboard selects the whole text.
    bool AutoSelect() const { return autoSelect_; }
    void SetAutoSelect(bool v) { autoSelect_ = v; }

    // Selection in bytes of the UTF-8 text; the caret is at its moving end.
    int SelStart() const;
    int SelLength() const;
    void SetSelStart(int v);
    void SetSelLength(int v);
    void SelectAll();
    std::string SelText() const;

    TNotifyEvent OnChange;

    void MouseDown(TMouseButton b, TShiftState s, int x, int y) override;
    void MouseMove(TShiftState s, int x, int y) override;
    void MouseUp(TMouseButton b, TShiftState s, int x, int y) override;
    void DblClick() override;
    void KeyDown(uint16_t& key, TShiftState s) override;
    void KeyPress(char& key) override;
    void DoEnter() override;
    void DoExit() override;
    void WindowFocusChanged(bool focused) override;

    // True while the caret is drawn (it blinks while the edit has the focus).
    bool CaretShown() const { return caretOn_ && Focused(); }

protected:
    void Paint() override;
    void BoundsChanged() override;
    // The part of the control the text is drawn in.
    virtual TRect TextArea() const;
    // A typed character the editor does not take: the desktop's beep.
    void Refuse();
    // Whether typing may change the text (read-only edits refuse silently,
    // as the desktop's do).
    virtual bool TypingAllowed() const { return !readOnly_; }
    // Called for a typed character that typing may not change.
    virtual void TypingRefused() {}
    // Replaces the selection by s, as typing does.
    void ReplaceSelection(const std::string& s);

private:
    int OffsetAt(int x) const;  // text offset nearest to a control x
    int XOf(int offset) const;  // control x of a text offset
    // Collapse: the selection becomes empty at the caret; Extend: it runs
    // from where it started to the caret.
    enum class TSelectionMove { Collapse, Extend };
    void MoveCaret(int to, TSelectionMove selection);
    void ScrollToCaret();
    void RestartCaret();
    void SetTextInternal(std::string s, int caret);

    std::string text_;
    bool readOnly_ = false, autoSelect_ = true;
    int maxLength_ = 0;
    int anchor_ = 0, caret_ = 0;  // selection is [min, max) of the two
    int scrollX_ = 0;             // pixels of text hidden at the left
    bool selecting_ = false;      // left button held since a press in the text
    bool dblClicked_ = false;     // the press that follows is a double click's
    bool caretOn_ = false;
    TTimer* blink_ = nullptr;
};

// ---------------------------------------------------------------- TListBox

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
