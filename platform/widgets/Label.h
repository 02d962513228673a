#pragma once
// TLabel: windowless text that sizes itself.

#include <string>

#include "platform/ui/Controls.h"

namespace zemtor {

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

}  // namespace zemtor
