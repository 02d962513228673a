#pragma once
// TPanel: a window control that holds other controls on a face of its own
// colour, framed by an outer and an inner bevel, with an optional centred
// caption. Its children are placed relative to its top-left corner.

#include <string>

#include "platform/ui/Controls.h"

namespace zemtor {

enum TPanelBevel : uint8_t { bvNone, bvLowered, bvRaised };

class TPanel : public TWinControl {
public:
    explicit TPanel(TComponent* AOwner);

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& s);
    TPanelBevel BevelOuter() const { return outer_; }
    void SetBevelOuter(TPanelBevel b);
    TPanelBevel BevelInner() const { return inner_; }
    void SetBevelInner(TPanelBevel b);
    int BevelWidth() const { return bevelWidth_; }
    void SetBevelWidth(int w);
    int BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int w);

protected:
    void Paint() override;

private:
    std::string caption_;
    TPanelBevel outer_ = bvRaised, inner_ = bvNone;
    int bevelWidth_ = 1, borderWidth_ = 0;
};

}  // namespace zemtor
