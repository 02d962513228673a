#pragma once
// Which driver a run gets. The drivers this build has form one table, made
// from the list in CMake (one folder and one entry each), tried in order as
// a run asks: the first that can serve it and starts is its driver.
// ZEMTOR_DRIVER=name takes that one alone.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend/Backend.h"

namespace zemtor {

// How a display driver shows our windows, as the command line asks.
struct TDisplayOptions {
    // Every pixel of ours as Scale by Scale pixels of the display; the screen
    // the forms see is the display's divided by Scale. kAutoScale: by the
    // screen's height (AutoScale), the embedding window's when embedded.
    int Scale = 1;
    // Draw into a window of another program (a screensaver host's) instead
    // of windows of our own. That window is the whole screen: the first form
    // shown draws into it, at its size, and it is never mapped, raised,
    // moved or resized by us; the host keeps its input and its cursor. It
    // going away ends the program like the display going away. Needs X11.
    bool Embed = false;
    uint64_t EmbedWindow = 0;  // 0: the screen's root window
    // Rows of ours that must show in that window: a lower one shows them
    // scaled down to fit (see MakeViewport). 0: no such rule.
    int FitRows = 0;
    // The forms are laid out for 96 DPI and do not scale themselves: where
    // the system can stretch such windows on a monitor of more DPI (Windows
    // 10 and later), it does so for ours. The scene leaves it off: it is
    // drawn in the display's own pixels.
    bool StretchedBySystem = false;
    // The windows are a screensaver's own (not with Embed, where the host
    // holds the input): while one is shown, every key and click is ours,
    // whoever has the focus, and no other program gets one. On X11 an
    // active grab of the keyboard and the pointer, taken over again by
    // each window given the keyboard; once the last is gone the focus goes
    // back where it was before the first was shown. On Windows the window
    // shown takes the foreground even where the system would refuse it.
    bool HoldInput = false;
};

// The largest screen a driver keeps in memory, per side.
inline constexpr int kMaxScreenSide = 16384;

// What kind of driver a run asks for.
enum class TDriver {
    Display,   // a real display: SDL on X11 or Wayland, the system's own on Windows
    Headless,  // a screen in memory, no display needed (snapshots, nothing to show)
};

// Everything a driver needs to start.
struct TBackendRequest {
    TDriver Driver = TDriver::Display;
    // Headless: the screen in the display's pixels, and its monitors (the
    // primary first; empty: the screen is one monitor). The forms see them
    // divided by Display.Scale (the auto scale goes by the primary
    // monitor), and the snapshot blows every pixel up again.
    TSize ScreenSize{1920, 1080};
    std::vector<TRect> Monitors;
    // Headless: the loop ends once it would wait past this time.
    std::optional<uint64_t> TimeLimitUs;
    // The display driver takes all of them; the headless driver its Scale.
    TDisplayOptions Display;
};

// One driver of the table.
struct TDriverEntry {
    const char* Name;  // as ZEMTOR_DRIVER names it
    TDriver Serves;    // the kind of run it is for
    // Whether it can serve this run here (its display is named, the
    // request is one it takes); false with the reason, or with none for a
    // run it is simply not for, so that the next entry's reason is told.
    bool (*CanServe)(const TBackendRequest& request, std::string* whyNot);
    // The driver, started; nullptr with the reason when it cannot start.
    // May raise an error for a request it cannot meet (a screen too large).
    std::unique_ptr<TBackend> (*Create)(const TBackendRequest& request, std::string* whyNot);
    // Tried ahead of a more general driver for the runs it does better (the
    // native Wayland driver before SDL): where it cannot serve or start, the
    // reason told is the next entries', its own only where none of them
    // gave one, or where it was named.
    bool GivesWay = false;
};

// The drivers of this build, in the order they are tried.
std::span<const TDriverEntry* const> DriverTable();

// From table: the entry named asked alone (empty: none named), else the
// first of the request's kind that can serve it and starts. nullptr with
// one line when none does: for a name the table lacks, the names it has;
// else the first reason an entry gave (see GivesWay).
std::unique_ptr<TBackend> CreateBackendFrom(std::span<const TDriverEntry* const> table, const TBackendRequest& request,
                                            std::string_view asked, std::string* whyNot);

// The same from this build's table, ZEMTOR_DRIVER naming the one asked.
std::unique_ptr<TBackend> CreateBackend(const TBackendRequest& request, std::string* whyNot);

}  // namespace zemtor
