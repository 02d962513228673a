#pragma once
// The rules of start-up, as plain functions: the application's title and
// help file, the mode switch read from the first argument, and the mode the
// switch table chooses. Creating the window and running the loop are the
// entry point's; nothing here has a side effect.

#include <string>
#include <string_view>
#include <vector>

namespace zemtor {

inline constexpr char kApplicationTitle[] = "Zemtor11_32";
inline constexpr char kHelpFileName[] = "Zemtor11_32.HLP";

enum class TStartMode {
    None,    // no window: the program ends at once
    Config,  // the configuration dialog, TConfiguracion
    Saver,   // the screensaver scene, TSalvapantallas
};

// Argument 1 with its ASCII letters upper-cased and nothing else changed;
// empty when there is none. Only the first argument counts.
std::string ModeSwitch(int argc, const char* const argv[]);

// "/C..." opens the dialog, "/S..." runs the scene (after upper-casing);
// anything else, "/" alone and the empty switch included, is None. Only the
// first two characters are looked at, and only when both are there.
TStartMode ChooseMode(std::string_view modeSwitch);

// The directory of the program's path, up to and including its last "\",
// ":" or "/", followed by "Zemtor11_32.HLP". C:\Savers\trains.scr gives
// C:\Savers\Zemtor11_32.HLP; a path without any gives the name alone.
std::string HelpFilePath(std::string_view programPath);

// Our own help, one HTML page with its pictures beside it, for a system
// without the help file: the places where it may be, in order. In a build
// tree it lies beside the program (help/); installed, in the data folder of
// the tree the program is in (../share/zemtor/help/ from its folder, so that
// a moved or unpacked tree finds its own), else in dataDir/zemtor/help/, the
// data folder the program was built for.
inline constexpr char kHelpPageName[] = "zemtor.html";
std::vector<std::string> HelpPagePlaces(std::string_view programPath, std::string_view dataDir);
// The first of those places that holds a file; the last place when none
// does, so that a message can say where it belongs.
std::string FindHelpPage(std::string_view programPath, std::string_view dataDir);

// The full path of the running executable as the system reports it
// (/proc/self/exe); argv0 when the system cannot tell. On Windows argv0
// itself, which the entry point takes from GetModuleFileNameW.
std::string ProgramPath(std::string_view argv0);

}  // namespace zemtor
