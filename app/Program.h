#pragma once
// The program from its command line to its exit code: start-up as the
// system does it (title, help file, mode switch, the one window, the loop),
// plus our own options, which may only follow the mode switch:
//
//   zemtor /s --snapshot=FILE.png [--ticks=N] [--screen=WxH]
//
// renders the scene on the headless driver on a screen of W by H (default
// 1920 by 1080), lets N ticks of 1/64 s pass after the window is shown (every
// banner makes N steps; default 0), writes the screen to FILE.png and ends.
// Arguments after the switch that do not begin with "--" are ignored, as the
// system's own extra arguments are.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "platform/Graphics.h"

namespace zemtor {

struct TRunOptions {
    std::optional<std::string> Snapshot;  // the PNG to write; none: run on the display
    uint32_t Ticks = 0;
    TSize ScreenSize{1920, 1080};
};

// The options among args (the arguments after the mode switch). nullopt with
// a one-line reason in *error for an unknown option or a bad value.
std::optional<TRunOptions> ParseRunOptions(const std::vector<std::string>& args, std::string* error);

// The whole program; returns its exit code. Problems that keep it from
// running at all go to err as one line.
int RunProgram(int argc, const char* const argv[], std::ostream& err);

}  // namespace zemtor
