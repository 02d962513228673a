#pragma once
// TEdit: one line of text in a sunken white well, optionally read-only.
//
// Mouse coordinates are the control's own (0, 0 is its top-left corner, the
// border included).

#include <string>

#include "platform/ui/Controls.h"

namespace zemtor {

class TTimer;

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

}  // namespace zemtor
