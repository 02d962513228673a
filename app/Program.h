#pragma once
// The program from its command line to its exit code: start-up as the
// system does it (title, help file, mode switch, the one window, the loop),
// plus our own options, which may only follow the mode switch:
//
//   zemtor /s --snapshot=FILE.png [--ticks=N] [--screen=WxH]
//             [--monitors=WxH+X+Y,WxH+X+Y...]
//
// renders the scene on the headless driver on a screen of W by H (default
// 1920 by 1080), lets N ticks of 1/64 s pass after the window is shown (every
// banner makes N steps; default 0), writes the screen to FILE.png and ends.
// With --monitors the screen is split into those monitors, the first the
// primary, each with a scene of its own; the screen is then as large as the
// monitors need unless --screen says otherwise.
//
//   zemtor /s --root            as an xscreensaver hack: draws into the window
//                               $XSCREENSAVER_WINDOW names (hex with 0x, or
//                               decimal), or the root window without it
//   zemtor /s --window-id ID    the same into window ID (xscreensaver's
//                               preview); it wins over --root
//   zemtor /s --scale=N         every pixel of the scene as N by N (1 to 4);
//                               auto: by the screen's height (AutoScale)
//   zemtor /s --print-xscreensaver-entry
//                               prints the line for ~/.xscreensaver's
//                               programs list and ends
//
// Embedded, the window is the screen; xscreensaver keeps the input and the
// cursor, and SIGTERM ends the scene. SIGTERM, SIGINT and SIGHUP end either
// mode in order, and then the process by that same signal (SIGINT and SIGHUP
// that the program was started with ignored stay ignored). A window lower than the scene's six
// tracks at that scale shows all of them, scaled down.
// Arguments after the switch that do not begin with "--" are ignored, as the
// system's own extra arguments are.
//
// Before the switch table, a first argument of exactly --help or -h prints
// the usage and --version the version, on stdout, and the program ends with
// 0: words that a Windows host never passes.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/Startup.h"
#include "platform/graphics/Graphics.h"

namespace zemtor {

class TApplication;
class TIniFile;

struct TRunOptions {
    std::optional<std::string> Snapshot;  // the PNG to write; none: run on the display
    uint32_t Ticks = 0;
    TSize ScreenSize{1920, 1080};
    std::vector<TRect> Monitors;  // --monitors; empty: the screen is one monitor
    int Scale = 1;                      // kAutoScale for auto
    bool ScaleGiven = false;            // --scale was given: the settings file's Escala does not count
    bool Root = false;                  // --root
    std::optional<uint64_t> WindowId;   // --window-id
    bool PrintXscreensaverEntry = false;
    // Whether any option that only the scene takes was given.
    bool SceneOnly = false;
};

// The options among args (the arguments after the mode switch). nullopt with
// a one-line reason in *error for an unknown option or a bad value.
std::optional<TRunOptions> ParseRunOptions(const std::vector<std::string>& args, std::string* error);

// A list of monitors as --monitors takes it: WxH+X+Y, comma-separated, as
// xrandr writes a geometry; at least one, none empty. nullopt for anything
// else.
std::optional<std::vector<TRect>> ParseMonitors(std::string_view s);

// An X window id as xscreensaver writes it: hexadecimal after 0x (or 0X),
// else decimal; 1 to 0xFFFFFFFF. nullopt for anything else.
std::optional<uint64_t> ParseWindowId(std::string_view s);

// The window to draw into, for --root or --window-id: the given id, else the
// one $XSCREENSAVER_WINDOW names (xscreensaverWindow, nullptr when unset),
// else 0 for the root window. nullopt with a reason when that variable holds
// no window id.
std::optional<uint64_t> EmbedWindow(const TRunOptions& o, const char* xscreensaverWindow, std::string* error);

// The entry for the programs list of ~/.xscreensaver, as one line:
// "zemtor /s --root" when xscreensaver finds this program under that name
// (on path, or in its own hacks folder hackDir), else with the program's
// full path; with "--scale N" (or auto) after it for any scale but 1.
std::string XscreensaverEntry(const std::string& programPath, const char* path, const std::string& hackDir,
                              int scale = 1);

// The pixel size the settings file asks of the scene, for a run without
// --scale: key Escala of section [Pantalla], a whole number from 1 to 4 or
// auto in any case (kAutoScale), as --scale takes it. Missing or empty: 1.
// Any other value: 1 too, and *why says in one line what was wrong.
int ScaleFromSettings(const TIniFile& ini, std::string* why);
inline constexpr char kScreenSection[] = "Pantalla";
inline constexpr char kScaleKey[] = "Escala";

// The project's version, as --version prints it.
inline constexpr char kVersion[] = ZEMTOR_VERSION;

// What --help prints: the two modes, the options, where the settings file
// is (settingsFile, the one this user has; empty when there is no home) and
// the help page (helpPage; empty for none).
std::string Usage(const std::string& settingsFile, const std::string& helpPage);

// The application as start-up makes it: its title, its help file and page,
// its message box (TMessageForm), and the form the mode shows (none for
// TStartMode::None). Nothing of this is wired behind start-up's back.
void StartForms(TApplication& app, TStartMode mode, const std::string& programPath);

// The whole program; returns its exit code. What it is asked to print goes
// to out; problems that keep it from running at all go to err as one line.
int RunProgram(int argc, const char* const argv[], std::ostream& out, std::ostream& err);

// Ends the process by sig with its default action, as a program stopped by
// a signal does once it has ended in order (windows gone, cursor shown):
// whoever started it sees how it ended (xscreensaver logs "exited normally
// with SIGTERM"). What was written is flushed first. Does not return.
// Windows has no such signals (see EndSignals.h).
#ifndef _WIN32
[[noreturn]] void EndBySignal(int sig);
#endif

}  // namespace zemtor
