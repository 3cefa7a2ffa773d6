// The command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tavro::app {

struct CommandLine {
  std::string root;    // --root DIR
  std::string cd;      // --cd DIR
  int scale = 1;       // --scale N
  bool fullscreen = false;
  std::string script;  // --script FILE
  std::string trace;   // --trace FILE|-
  std::string export_web;  // --export-web DIR
  bool help = false;
  bool version = false;
};

inline constexpr const char* kUsage =
    "usage: tavro [--root DIR] [--cd DIR] [--scale N] [--fullscreen] [--script FILE] [--trace FILE|-] [--help] "
    "[--version]\n"
    "       tavro --export-web DIR [--root DIR] [--cd DIR]\n"
    "  --root DIR      the folder of the title (default: the folder of this program)\n"
    "  --cd DIR        the folder that stands for the title's CD drive (default: ROOT/drives/<letter>)\n"
    "  --scale N       draw every pixel N x N (1 to 8)\n"
    "  --fullscreen    use the whole screen at the largest whole scale that fits (Alt+Enter toggles)\n"
    "  --script FILE   replay input from FILE, one action per line\n"
    "  --trace FILE|-  write one line per event of the title to FILE (- for standard output)\n"
    "  --export-web DIR  make DIR the browser edition of the title (for any static web server)\n";

// Parses the arguments after the program's name. On a mistake, returns nullopt and sets
// `error` to a message that names the offending argument.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args, std::string& error);

}  // namespace tavro::app
