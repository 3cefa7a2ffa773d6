/*
 * Passes on the POSIX argument strings unchanged after the program's name; an argc of 0 gives an
 * empty list.
 */
#include <unistd.h>

#include "system/console.h"

namespace tavro::platform {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void UseParentConsole() {}

bool StandardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

}  // namespace tavro::platform
