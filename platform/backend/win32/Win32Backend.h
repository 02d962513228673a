#pragma once
// The Win32 driver: our windows are real windows of the system, made with
// CreateWindowExW, and our pixels reach them from a DIB section with
// SetDIBitsToDevice, only the rectangles that changed.
//
// - A borderless window is a pop-up without frame; full screen it covers
//   its monitor and stays on top. A window with a border has a caption bar
//   and a single, fixed frame, no system menu (so no caption buttons).
//   Pop-ups (menus) never take the focus; a window with an owner is kept
//   above it.
// - The form's surface is held in the DIB section itself (SurfaceMemory):
//   presenting copies nothing of ours; WM_PAINT shows the section again.
// - Input arrives in our terms: keys are the system's virtual-key codes,
//   typed characters come as UTF-8, positions in client and screen
//   coordinates. The system asking to start its screensaver (SC_SCREENSAVE)
//   reaches the program as that system command; only what the program does
//   not swallow goes back to the system (StartScreenSaver).
// - WaitEvent sleeps in MsgWaitForMultipleObjectsEx until input, the
//   deadline or Wake (callable from any thread); the clock is
//   QueryPerformanceCounter's.
// - The message box is the system's, modal, owned by our active window.
// - WM_QUIT and the end of the session end the loop in order (Quit). There
//   is no display to lose.
// - With a Scale every pixel of ours is Scale by Scale pixels of the
//   screen; embedding in another program's window needs X11 and is refused.

#include <memory>
#include <string>

#include "platform/backend/Drivers.h"

namespace zemtor {

// nullptr with a reason when the driver cannot start (or is asked to draw
// into another program's window).
std::unique_ptr<TBackend> CreateWin32Backend(std::string* whyNot, const TDisplayOptions& options = {});

// The system's handle (an HWND) of a window of a Win32 driver, nullptr for
// none: for tests that talk to the window as the system would.
void* Win32WindowHandle(TBackend& backend, TWindowId id);

}  // namespace zemtor
