/*
 * Replaces picture_ through Assign and asks for a repaint, where Paint draws nothing while the
 * copy is empty.
 */
#include "platform/widgets/Image.h"

namespace zemtor {

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner) {
    SetBounds(0, 0, 105, 105);
    SetClickOnMouseUp(true);
}

void TImage::SetPicture(const TBitmap* picture) {
    picture_.Assign(picture);
    Invalidate();
}

void TImage::Paint() {
    if (!picture_.Empty()) Canvas().Draw(0, 0, picture_);
}

}  // namespace zemtor
