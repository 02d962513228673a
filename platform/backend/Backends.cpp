// The one place that names the drivers: SDL when a display is there, the
// headless driver when asked for.
#include <cstdlib>

#include "platform/backend/Backend.h"
#include "platform/backend/headless/HeadlessBackend.h"
#ifdef ZEMTOR_HAVE_SDL
#include "platform/backend/sdl/SdlBackend.h"
#endif

namespace zemtor {

namespace {

bool Set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

}  // namespace

std::unique_ptr<TBackend> CreateBackend(bool headless, std::string* whyNot, const TDisplayOptions& options) {
    if (headless) return std::make_unique<THeadlessBackend>();
    if (options.Embed && !Set("DISPLAY")) {
        if (whyNot)
            *whyNot = Set("WAYLAND_DISPLAY")
                          ? "drawing into another program's window needs an X session (DISPLAY is not set; "
                            "xscreensaver does not run on Wayland)"
                          : "no X display to draw on (DISPLAY is not set)";
        return nullptr;
    }
    if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY")) {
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

int EndSignalReceived() {
#ifdef ZEMTOR_HAVE_SDL
    return SdlEndSignal();
#else
    return 0;
#endif
}

}  // namespace zemtor
