#pragma once
// The left button held on a button control (a push button, a speed button):
// the press lasts until the release, and the control looks pressed only while
// the pointer is over it; a release over it is a click.

#include "platform/ui/Controls.h"

namespace zemtor {

class TPressTracking {
public:
    bool Pressed() const { return tracking_ && over_; }

    void Begin() { tracking_ = over_ = true; }
    // A movement during the press; true when the look changed. A movement
    // without the left button means the release went elsewhere (the window
    // lost the mouse): the press ends without a click.
    bool Move(TShiftState s, bool pointerOver) {
        if (!tracking_) return false;
        if (!(s & ssLeft)) {
            tracking_ = false;
            return true;
        }
        if (pointerOver == over_) return false;
        over_ = pointerOver;
        return true;
    }
    // The left button released: whether there was a press to end.
    bool End() {
        const bool was = tracking_;
        tracking_ = false;
        return was;
    }

private:
    bool tracking_ = false, over_ = false;
};

}  // namespace zemtor
