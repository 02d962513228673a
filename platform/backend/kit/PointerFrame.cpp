/*
 * Adds a shift to each position: with last 100, a fresh 10 makes it 90.
 */
#include "platform/backend/kit/PointerFrame.h"

namespace zemtor {

TPoint TPointerFrame::Seen(TPoint pos) {
    if (fresh_) {
        shift_ = {last_.x - pos.x, last_.y - pos.y};
        fresh_ = false;
    }
    last_ = {pos.x + shift_.x, pos.y + shift_.y};
    return last_;
}

}  // namespace zemtor
