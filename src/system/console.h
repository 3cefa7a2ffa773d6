// The program's command line and console as the system hands them over.
#pragma once

#include <string>
#include <vector>

namespace tavro::platform {

// The arguments after the program's name, in UTF-8 (Windows: from the wide command line,
// whatever the code page).
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// A program without a console of its own (Windows' GUI programs) writes to the console of
// the one that started it: standard output and error that are not redirected to a file or
// a pipe are tied to that console, if there is one. Elsewhere nothing is done.
void UseParentConsole();

// True when standard output is a terminal (a progress bar may be drawn there).
bool StandardOutputIsTerminal();

}  // namespace tavro::platform
