// The zemtor executable: zemtor /s runs the screensaver, zemtor /c its
// configuration dialog; any other start ends at once.
#include <iostream>

#include "app/Program.h"

int main(int argc, char* argv[]) { return zemtor::RunProgram(argc, argv, std::cerr); }
