// The zemtor executable: zemtor /s runs the screensaver, zemtor /c its
// configuration dialog; any other start ends at once.
#include <iostream>

#include "app/Program.h"
#include "app/EndSignals.h"

int main(int argc, char* argv[]) {
    const int code = zemtor::RunProgram(argc, argv, std::cout, std::cerr);
    // Stopped by SIGTERM, SIGINT or SIGHUP: ended in order, now by the signal.
    if (const int sig = zemtor::EndSignalReceived()) zemtor::EndBySignal(sig);
    return code;
}
