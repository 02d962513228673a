#pragma once
// TButton: a push button that takes the keyboard focus, in the classic look:
// a raised face with its caption centred, pressed while the left button
// holds it with the pointer over it. The default button (Default) has a dark
// frame around its edge; the focused one shows a dotted rectangle inside.
// A click, or Return or Space while it has the focus, runs Click (OnClick).

#include <string>

#include "platform/ui/Controls.h"
#include "platform/widgets/PressTracking.h"

namespace zemtor {

class TButton : public TWinControl {
public:
    explicit TButton(TComponent* AOwner);  // 75 by 23, a tab stop

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& s);
    bool Default() const { return default_; }
    void SetDefault(bool v);

    // Held by the left button with the pointer over it: drawn pressed.
    bool Pressed() const { return press_.Pressed(); }

    void MouseDown(TMouseButton b, TShiftState s, int x, int y) override;
    void MouseMove(TShiftState s, int x, int y) override;
    void MouseUp(TMouseButton b, TShiftState s, int x, int y) override;
    void KeyDown(uint16_t& key, TShiftState s) override;
    void DoEnter() override;
    void DoExit() override;

protected:
    void Paint() override;

private:
    std::string caption_;
    bool default_ = false;
    TPressTracking press_;
};

}  // namespace zemtor
