#pragma once
// TSpeedButton: a windowless push button with a caption and/or a glyph. It
// never takes the keyboard focus; only a click presses it.
//
// Buttons of the same parent with the same non-zero group index form a
// group: at most one of them is down, putting one down raises the others,
// and (unless AllowAllUp) a click on the one that is down leaves it down.
//
// The glyph holds NumGlyphs images side by side: up, disabled, clicked,
// down. Its bottom-left pixel's colour is transparent.

#include <string>

#include "platform/ui/Controls.h"
#include "platform/widgets/PressTracking.h"

namespace zemtor {

enum TButtonLayout : uint8_t { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

class TSpeedButton : public TGraphicControl {
public:
    explicit TSpeedButton(TComponent* AOwner);

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& s);
    const TBitmap& Glyph() const { return glyph_; }
    void SetGlyph(const TBitmap& b);
    int NumGlyphs() const { return numGlyphs_; }
    void SetNumGlyphs(int n);
    TButtonLayout Layout() const { return layout_; }
    void SetLayout(TButtonLayout l);
    // Pixels between glyph and caption.
    int Spacing() const { return spacing_; }
    void SetSpacing(int v);

    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int v);
    bool Down() const { return down_; }
    // Only a grouped button stays down; putting it down raises the others of
    // its group. A down button of a group without AllowAllUp does not come up.
    void SetDown(bool v);
    bool AllowAllUp() const { return allowAllUp_; }
    void SetAllowAllUp(bool v);

    // Held by the left button with the pointer over it: drawn pressed.
    bool Pressed() const { return press_.Pressed(); }

    void MouseDown(TMouseButton b, TShiftState s, int x, int y) override;
    void MouseMove(TShiftState s, int x, int y) override;
    void MouseUp(TMouseButton b, TShiftState s, int x, int y) override;

protected:
    void Paint() override;

private:
    void RaiseOthers();
    std::string caption_;
    TBitmap glyph_;
    int numGlyphs_ = 1, spacing_ = 4;
    TButtonLayout layout_ = blGlyphLeft;
    int groupIndex_ = 0;
    bool down_ = false, allowAllUp_ = false;
    TPressTracking press_;
};

}  // namespace zemtor
