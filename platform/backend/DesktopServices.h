#pragma once
// What a driver may offer of the desktop it runs on: the message box, the
// desktop's handler for a file, the bell and the system's screensaver.
// A driver without them: the application draws its boxes itself, a file
// cannot be opened, the bell is silent and the screensaver is not asked.

#include <string>

#include "platform/backend/Backend.h"

namespace zemtor {

enum class TBoxIcon { None, Stop, Information };

// A modal message box with one OK button is about to open. ByDriver: the
// driver has dealt with it (noted it, or written it where the host of a
// window we draw into keeps what we say); ByApplication: the application
// draws it with its own controls, in its own loop.
enum class TBoxShown { ByDriver, ByApplication };

class TDesktopServices {
public:
    virtual ~TDesktopServices() = default;

    virtual TBoxShown MessageBox(const std::string& text, const std::string& caption, TBoxIcon icon) = 0;
    // Opens a file with the desktop's handler (never through a shell);
    // false when it could not be handed over. A handler that takes it and
    // soon ends with failure is told later, as the event OpenFailed; one
    // that keeps running (the browser it started) has shown it.
    virtual bool OpenWithDesktop(const std::string& path) = 0;
    virtual void Beep() = 0;
    // Asks the desktop to start its screensaver (SC_SCREENSAVE reaching
    // DefWindowProcA).
    virtual void StartScreenSaver() = 0;
};

// The driver's desktop services; nullptr for a driver without them.
inline TDesktopServices* DesktopOf(TBackend& backend) { return dynamic_cast<TDesktopServices*>(&backend); }

}  // namespace zemtor
