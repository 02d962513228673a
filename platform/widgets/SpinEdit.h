#pragma once
// TSpinEdit: an edit box for an integer with two arrow buttons at its right
// edge. The buttons (held: repeating) and the Up and Down keys step the
// value by Increment within MinValue..MaxValue. With EditorEnabled off the
// text cannot be typed into: typed characters are refused with a beep.

#include "platform/widgets/StdCtrls.h"

namespace zemtor {

class TSpinEdit : public TEdit {
public:
    explicit TSpinEdit(TComponent* AOwner);

    int MinValue() const { return minValue_; }
    void SetMinValue(int v);
    int MaxValue() const { return maxValue_; }
    void SetMaxValue(int v);
    int Increment() const { return increment_; }
    void SetIncrement(int v) { increment_ = v; }
    // The text read as an integer; a text that is not one counts as
    // MinValue. Setting it brings it into MinValue..MaxValue first (when the
    // two differ).
    int Value() const;
    void SetValue(int v);
    bool EditorEnabled() const { return editorEnabled_; }
    void SetEditorEnabled(bool v) { editorEnabled_ = v; }

    void UpClick();
    void DownClick();

    // The two arrow buttons, in control coordinates.
    TRect UpButtonRect() const;
    TRect DownButtonRect() const;

    void MouseDown(TMouseButton b, TShiftState s, int x, int y) override;
    void MouseMove(TShiftState s, int x, int y) override;
    void MouseUp(TMouseButton b, TShiftState s, int x, int y) override;
    void KeyDown(uint16_t& key, TShiftState s) override;

protected:
    void Paint() override;
    TRect TextArea() const override;
    bool TypingAllowed() const override { return !ReadOnly() && editorEnabled_; }
    void TypingRefused() override;

private:
    enum TPart : uint8_t { spNone, spUp, spDown };
    TPart PartAt(TPoint p) const;
    void Step(TPart part);
    void EndPress();
    int CheckValue(int v) const;

    int minValue_ = 0, maxValue_ = 0, increment_ = 1;
    bool editorEnabled_ = true;
    TPart pressed_ = spNone;
    bool over_ = false;
    TTimer* repeat_ = nullptr;
};

}  // namespace zemtor
