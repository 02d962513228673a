#pragma once
// The SDL2 driver: a real window on X11 (or Wayland) through SDL's window
// surface, presenting only the regions that changed; or, embedded, a window
// of another program on X11 (SDL_CreateWindowFrom, see TDisplayOptions).
//
// - No GL: framebuffer acceleration is off, so nothing pulls in a software
//   rasteriser; our pixels are copied into the window surface (converted only
//   when its format is not 0x00RRGGBB) and only the changed rectangles are
//   sent to the server. PresentRegions sends a frame's rectangles in one
//   update at once; a lone Present is sent with whatever else comes before
//   the next PollEvent or WaitEvent.
// - No vsync on this path: FrameUs() is 0 and the loop keeps its 1/64 s tick.
// - WaitEvent blocks on the X connection and an eventfd until an event, the
//   deadline or Wake (callable from any thread); it never spins.
// - SDL never keeps the system's screensaver from starting.
// - A window that is shown takes the keyboard, unless it is a pop-up.
// - Only SDL's X11 and Wayland drivers are used, for the displays that
//   DISPLAY and WAYLAND_DISPLAY name: never one that shows nothing.
// - When the display goes away, the next poll gives Quit, DisplayLost says
//   which display it was, and every call after that does nothing; SDL itself
//   is left alone (its shutdown would talk to the dead server). Where the
//   loss meets SDL inside a call that cannot be left in order, the process
//   ends there with that line and exit code 1 (see X11HandleDisplayLoss).
// - While it runs, a write to a peer that went away (the X server) fails
//   as an error instead of raising SIGPIPE; the signals that end the
//   program are the program's, SDL installs none.
// - With a Scale, every pixel of ours is shown as Scale by Scale; sizes,
//   positions and the pointer are ours, the driver maps them.

#include <memory>
#include <string>

#include "platform/backend/Drivers.h"

namespace zemtor {

// nullptr with a reason when SDL cannot open a display, or cannot draw into
// the window that options name.
std::unique_ptr<TBackend> CreateSdlBackend(std::string* whyNot, const TDisplayOptions& options = {});

}  // namespace zemtor
