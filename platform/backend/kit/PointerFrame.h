#pragma once
// Where a platform tells where the pointer is only from the corner of the
// window it is over (Wayland), and not where that window lies on the screen:
// the positions of pointer events put into one frame of reference that
// stands in for the screen's.
//
// A window that moves or changes size under a still pointer (the scene going
// from its first placement to full screen), or the pointer coming into a
// window, moves the origin of what the platform tells: a new reference
// starts there. The first position after it continues from the last one
// given before, so that neither is a movement; only what the pointer does
// within one reference is. Positions are taken from the events themselves,
// in their order, never from a state that may already be ahead of them.

#include "platform/graphics/Graphics.h"

namespace zemtor {

class TPointerFrame {
public:
    // The pointer came into a window, or the window's geometry changed.
    void NewReference() { fresh_ = true; }
    // A pointer event at pos, from the corner of its window: the position in
    // the one frame, which Last() gives from now on.
    TPoint Seen(TPoint pos);
    // The last position given; before the first event, where the frame
    // starts (0, 0), which the first event then continues from.
    TPoint Last() const { return last_; }

private:
    bool fresh_ = true;
    TPoint shift_{}, last_{};
};

}  // namespace zemtor
