#pragma once
// The program from its command line to its exit code: start-up as the
// system does it (title, help file, mode switch, the one window, the loop),
// plus our own options, which may only follow the mode switch. One table in
// Program.cpp holds every option with its usage lines: what each takes,
// where it goes, what --help prints of it (the manual page and the README
// are checked against it).
//
// Embedded, the window is the screen; xscreensaver keeps the input and the
// cursor, and SIGTERM ends the scene. SIGTERM, SIGINT and SIGHUP end either
// mode in order, and then the process by that same signal (SIGINT and SIGHUP
// that the program was started with ignored stay ignored). A window lower
// than the scene's six tracks at that scale shows all of them, scaled down.
// Arguments after the switch that do not begin with "--" are ignored, as the
// system's own extra arguments are.
//
// Before the switch table, a first argument that is one of the table's
// words that stand alone prints the usage or the version on stdout, and the
// program ends with 0: words that a Windows host never passes. So is
// --idle MINUTES (Linux only), for a Wayland desktop without an idle daemon:
// one process that sleeps until the compositor says the seat has been idle
// that long, runs the scene as /s does, and waits again, until a signal
// ends it; without a compositor that tells idle time, one line and 1.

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
    std::vector<TRect> Monitors;       // --monitors; empty: the screen is one monitor
    int Scale = 1;                     // kAutoScale for auto
    bool ScaleGiven = false;           // --scale was given: the settings file's Escala does not count
    bool Root = false;                 // --root
    std::optional<uint64_t> WindowId;  // --window-id
    bool PrintXscreensaverEntry = false;
    // zemtor --idle MINUTES: the scene each time the seat has been idle so
    // many milliseconds (Wayland's compositor tells).
    std::optional<uint64_t> IdleMs;
    // Whether any option that only the scene takes was given.
    bool SceneOnly = false;
};

// Every word of the option table as this build takes it: the options after
// the switch and the words that stand alone instead of it.
std::vector<std::string> OptionWords();

// The options among args (the arguments after the mode switch). nullopt with
// a one-line reason in *error for an unknown option or a bad value.
std::optional<TRunOptions> ParseRunOptions(const std::vector<std::string>& args, std::string* error);

// The options of a start by idle time: args is the whole line after the
// program's name, --idle MINUTES first (or --idle=MINUTES), then the scene's
// options that go on a display (--scale). nullopt with a one-line reason in
// *error otherwise.
std::optional<TRunOptions> ParseIdleStart(const std::vector<std::string>& args, std::string* error);

// MINUTES as --idle takes it, in milliseconds: a whole number or one with
// one or two decimals after a point ("5", "2.5", "0.25"), from 0.1 to 1440
// (a day). nullopt for anything else.
std::optional<uint64_t> ParseIdleMinutes(std::string_view s);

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
