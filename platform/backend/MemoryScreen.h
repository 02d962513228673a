#pragma once
// What a driver that keeps its screen in memory (the headless one) offers
// besides: what a run without a display leaves behind.

#include <string>
#include <vector>

#include "platform/backend/Backend.h"

namespace zemtor {

class TMemoryScreen {
public:
    virtual ~TMemoryScreen() = default;

    // The message boxes nobody saw, as "caption: text", in their order.
    virtual std::vector<std::string> UnseenMessageBoxes() const = 0;
    // Writes the screen as the display would show it to a PNG file; false
    // with a reason.
    virtual bool WriteScreenPng(const std::string& path, std::string* error) const = 0;
};

// The driver's screen in memory; nullptr for a driver that keeps none.
inline const TMemoryScreen* MemoryScreenOf(const TBackend& backend) {
    return dynamic_cast<const TMemoryScreen*>(&backend);
}

}  // namespace zemtor
