#pragma once
// SIGTERM (how xscreensaver stops a hack), SIGINT and SIGHUP end a run on a
// display in order: the loop ends as by Terminate, windows go, the cursor
// comes back, and the program then ends by that signal (EndBySignal).
// SIGINT or SIGHUP found ignored at the start (nohup, a job in the
// background) stays ignored, as shells expect; SIGTERM always ends it.
//
// The handler only notes the signal. A handler may not call the driver, so
// a thread of ours that waits for the note wakes the loop through the
// driver (TApplication::TerminateFromAnyThread).
//
// POSIX only: Windows has no such signals.

#include <thread>

namespace zemtor {

class TApplication;

class TEndSignals {
public:
    // Installs the handlers; the first signal from now on is noted. One at
    // a time in a process: a second raises an error.
    TEndSignals();
    // The handlers found are back.
    ~TEndSignals();
    TEndSignals(const TEndSignals&) = delete;
    TEndSignals& operator=(const TEndSignals&) = delete;

    // Readable from the first signal on, for a wait of the program's own
    // while no watch lives (a watch reads it); never to be read.
    int WakeFd() const;

    // While it lives, a signal ends app's loop, one noted before it too.
    // It must end before app does.
    class TWatch {
    public:
        TWatch(TEndSignals& signals, TApplication& app);
        ~TWatch();
        TWatch(const TWatch&) = delete;
        TWatch& operator=(const TWatch&) = delete;

    private:
        int stop_[2] = {-1, -1};  // written to end the thread
        std::thread thread_;
    };
};

// The first of those signals since the handlers were last installed, or 0.
// It stays known after they are gone, so that the program can end by it,
// as Unix programs stopped by a signal do.
int EndSignalReceived();

}  // namespace zemtor
