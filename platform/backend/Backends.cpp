// The one place that names the drivers: on Windows the system's own, else
// SDL when a display is there; the headless driver when asked for.
#include <cstdlib>

#include "platform/backend/Backend.h"
#include "platform/backend/Monitors.h"
#include "platform/backend/Viewport.h"
#include "platform/backend/headless/HeadlessBackend.h"
#ifdef ZEMTOR_HAVE_SDL
#include "platform/backend/sdl/SdlBackend.h"
#endif
#ifdef ZEMTOR_HAVE_WIN32
#include "platform/backend/win32/Win32Backend.h"
#endif

namespace zemtor {

namespace {

// Whether the environment variable is set to something: an empty one names
// no display.
bool EnvironmentHas(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// The screen as the scale makes it, standing for the screen asked for.
// Auto goes by the primary monitor's height, where the scene proper is.
std::unique_ptr<TBackend> CreateHeadless(const TBackendRequest& request) {
    const std::vector<TRect>& monitors = request.Monitors;
    const int scale =
        ResolveScale(request.Display.Scale, monitors.empty() ? request.ScreenSize.cy : monitors[0].Height());
    const TViewport view = MakeViewport(request.ScreenSize, scale);
    auto headless = std::make_unique<THeadlessBackend>(view.Logical);
    headless->SetShownAs(view);
    if (!monitors.empty()) {
        std::vector<TRect> ours;
        for (const TRect& m : monitors)
            ours.push_back(MonitorInOurs(m, scale).Intersect({0, 0, view.Logical.cx, view.Logical.cy}));
        headless->SetMonitors(ours);
    }
    headless->SetTimeLimitUs(request.TimeLimitUs);
    return headless;
}

std::unique_ptr<TBackend> CreateDisplay(const TDisplayOptions& options, std::string* whyNot) {
#ifdef ZEMTOR_HAVE_WIN32
    // Windows always has its screen; the driver refuses what needs X11.
    return CreateWin32Backend(whyNot, options);
#endif
    if (options.Embed && !EnvironmentHas("DISPLAY")) {
        if (whyNot)
            *whyNot = EnvironmentHas("WAYLAND_DISPLAY")
                          ? "drawing into another program's window needs an X session (DISPLAY is not set; "
                            "xscreensaver does not run on Wayland)"
                          : "no X display to draw on (DISPLAY is not set)";
        return nullptr;
    }
    if (!EnvironmentHas("DISPLAY") && !EnvironmentHas("WAYLAND_DISPLAY")) {
        if (whyNot) *whyNot = "no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        return nullptr;
    }
#ifdef ZEMTOR_HAVE_SDL
    return CreateSdlBackend(whyNot, options);
#else
    if (whyNot) *whyNot = "this build has no display driver (SDL2 was not found when it was built)";
    return nullptr;
#endif
}

}  // namespace

std::unique_ptr<TBackend> CreateBackend(const TBackendRequest& request, std::string* whyNot) {
    switch (request.Driver) {
        case TDriver::Headless:
            return CreateHeadless(request);
        case TDriver::Display:
            break;
    }
    return CreateDisplay(request.Display, whyNot);
}

int EndSignalReceived() {
#ifdef ZEMTOR_HAVE_SDL
    return SdlEndSignal();
#else
    return 0;
#endif
}

}  // namespace zemtor
