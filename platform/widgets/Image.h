#pragma once
// TImage: a windowless control that shows its own copy of a picture at the
// picture's own size from the control's top-left corner, cut at the
// control's edges (neither stretched, nor centred, nor repeated). Where the
// picture does not cover the control, what lies beneath shows through.

#include "platform/ui/Controls.h"

namespace zemtor {

class TImage : public TGraphicControl {
public:
    explicit TImage(TComponent* AOwner);

    // The image's own picture; 0 by 0 when it has none.
    const TBitmap& Picture() const { return picture_; }
    bool HasPicture() const { return !picture_.Empty(); }
    // Takes a copy (the caller may free its own at once); nullptr removes
    // the picture. The control is drawn again at the next paint.
    void SetPicture(const TBitmap* picture);
    void SetPicture(const TBitmap& picture) { SetPicture(&picture); }

protected:
    void Paint() override;

private:
    TBitmap picture_;
};

}  // namespace zemtor
