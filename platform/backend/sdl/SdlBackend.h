#pragma once
// The SDL2 driver: a real window on X11 (or Wayland) through SDL's window
// surface, presenting only the regions that changed.

#include <memory>
#include <string>

#include "platform/backend/Backend.h"

namespace zemtor {

// nullptr with a reason when SDL cannot open a display.
std::unique_ptr<TBackend> CreateSdlBackend(std::string* whyNot);

}  // namespace zemtor
