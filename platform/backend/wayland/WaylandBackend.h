#pragma once
// The native Wayland driver: a screensaver's windows as layer surfaces of
// the compositor's overlay layer (zwlr_layer_shell_v1), one over each output,
// anchored to its four edges, covering bars and full-screen windows without
// changing their state, and holding every key. The outputs are the
// monitors; each window goes to the output its bounds lie on and is as big
// as that output in buffer pixels, whatever the output's scale.
//
// Only a screensaver's own run (TDisplayOptions::HoldInput, not embedded)
// on a compositor that offers layer shell: everything else on Wayland (the
// dialog, compositors without layer shell) stays with SDL. The table asks
// CanServe, and Create says why not when the compositor lacks what it needs.
//
// - Pixels go in wl_shm buffers (XRGB8888, two per surface), each frame's
//   changed rectangles as damage, committed when the compositor's frame
//   callback says the last one is shown.
// - Input: keys by evdev code (no keymap is read), the pointer from the
//   corner of the surface it is over (see TPointerFrame), the cursor hidden
//   over our surfaces while the program hides it. No seat at all is fine.
// - The compositor going away ends the loop (DisplayLost says which).
// - Outputs that go lose their surfaces; a surface the compositor closes
//   otherwise is a request to close its window.

#include <memory>
#include <string>

#include "platform/backend/Drivers.h"

namespace zemtor {

// nullptr with a reason when no compositor answers, or when it lacks layer shell.
std::unique_ptr<TBackend> CreateWaylandBackend(std::string* whyNot, const TDisplayOptions& options = {});

}  // namespace zemtor
