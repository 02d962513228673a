// zemtor.scr, entered as a GUI program: Windows starts it with /s to run the
// screensaver and /c (or /c:HWND) to configure it, and with /p HWND for the
// preview, which ends at once; the same rules as zemtor on Linux
// (RunProgram), on the command line Windows gives.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Program.h"

// After our headers: <windows.h> defines RGB as a macro, which would
// rewrite the graphics layer's RGB function.
#include <windows.h>

namespace {

bool Usable(HANDLE h) { return h && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN; }

// A GUI program has no console of its own: what --help, --version and the
// one-line errors print goes where the standard handles already lead (a
// pipe, a file, wine's terminal), else to the console of the program that
// started this one, if it has one.
void ConnectStandardStreams() {
    const bool out = Usable(GetStdHandle(STD_OUTPUT_HANDLE));
    const bool err = Usable(GetStdHandle(STD_ERROR_HANDLE));
    if (out && err) return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    SetConsoleOutputCP(CP_UTF8);
    FILE* f = nullptr;
    if (!out) freopen_s(&f, "CONOUT$", "w", stdout);
    if (!err) freopen_s(&f, "CONOUT$", "w", stderr);
    std::cout.clear();
    std::cerr.clear();
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    ConnectStandardStreams();
    const std::vector<std::string> args = zemtor::CommandLineArguments(GetCommandLineW(), zemtor::ModuleFileName());
    std::vector<const char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    const int code = zemtor::RunProgram(static_cast<int>(args.size()), argv.data(), std::cout, std::cerr);
    std::cout.flush();
    std::cerr.flush();
    return code;
}
