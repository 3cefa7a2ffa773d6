// The command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tavro::app {

// Carries what the user asked for from ParseCommandLine to the code that starts the program. An
// option not given stays at its default, and the kinds of default differ: an empty string, an
// empty optional or false. Parsing yields either a whole CommandLine or nullopt with an error
// text, so half-read options are not passed on. kUsage repeats the options in words and has to be
// kept in step by hand.
struct CommandLine {
  std::string root;    // --root DIR
  // ChooseCd takes an empty string to mean no --cd and may then fall back on the saved disc.
  std::string cd;      // --cd DIR|IMAGE
  // The optional keeps "not given" apart from a given number. The usage text promises 1 to 8, the
  // same range ParseScale accepts for the settings file.
  std::optional<int> scale;        // --scale N
  // Empty, true and false are three states, as in Settings, where SaveSettings leaves the line of
  // an empty one alone.
  std::optional<bool> fullscreen;  // --fullscreen
  std::optional<bool> speech;      // --speech
  std::string script;  // --script FILE
  // OpenTraceAndScript opens this before it reads the script, so a script that cannot be read
  // still leaves the trace opened.
  std::string trace;   // --trace FILE|-
  std::string video_shots;  // --video-shots DIR
  bool demo = false;   // --demo
  bool save = false;   // --save
  // None is a run without --check. Plain --check is Quick and --check=full is Full.
  enum class Check { None, Quick, Full };
  Check check = Check::None;  // --check[=full]
  std::string map;     // --map FILE
  std::string export_web;  // --export-web DIR
  bool force = false;      // --force: export into a folder holding other files
  bool help = false;
  bool version = false;
};

// The pieces are adjacent literals that the language joins into one string, so each must carry its
// own line break. Being inline, the constant may stand in a header that several sources include.
inline constexpr const char* kUsage =
    "usage: tavro [--root DIR] [--cd DIR|IMAGE] [--demo] [--scale N] [--fullscreen] [--speech]\n"
    "             [--script FILE] [--trace FILE|-] [--video-shots DIR] [--save] [--help] [--version]\n"
    "       tavro --check[=full] [--root DIR] [--cd DIR|IMAGE]\n"
    "       tavro --map FILE.dot\n"
    "       tavro --export-web DIR [--force] [--root DIR] [--cd DIR]\n"
    "  --root DIR      the folder of the title (velmor.INI, finl_ims/, txtfiles/, audio/); default: the\n"
    "                  settings' root, else this program's folder when the title is there, else the demo title\n"
    "  --cd DIR|IMAGE  the disc: the folder it is mounted on or copied to, or an ISO 9660 image of it\n"
    "                  (default: ROOT/drives/<letter>, else the first mounted disc holding intro.avi)\n"
    "  --demo          show the demo title installed with the program\n"
    "  --scale N       draw every pixel N x N (1 to 8)\n"
    "  --fullscreen    use the whole screen at the largest whole scale that fits (Alt+Enter toggles)\n"
    "  --speech        speak the focused button, the text rows, message boxes and new screens\n"
    "                  through speech-dispatcher (F2 switches speech on and off, Ctrl silences it)\n"
    "  --script FILE   replay input from FILE, one action per line\n"
    "  --trace FILE|-  write one line per event of the title to FILE (- for standard output)\n"
    "  --video-shots DIR  save the first and last picture of every video segment in DIR\n"
    "                  (segment-N-first.png, segment-N-last.png)\n"
    "  --save          remember --root, --cd, --scale, --fullscreen and --speech in the settings file\n"
    "                  ($XDG_CONFIG_HOME/tavro/tavro.ini, by default ~/.config/tavro/tavro.ini)\n"
    "  --check[=full]  read every file the title uses and name each problem, without a window\n"
    "                  (=full also decodes every frame of the video); exit 0 complete, 1 problems\n"
    "  --map FILE|-    write the title's navigation as a Graphviz graph (dot -Tsvg FILE -o map.svg;\n"
    "                  - for standard output)\n"
    "  --export-web DIR  make DIR the browser edition of the title (for any static web server): a new\n"
    "                  or empty folder, or an earlier export, outside the title and its disc\n"
    "  --force         with --export-web: write into DIR even though it holds other files\n";

// Parses the arguments after the program's name. On a mistake, returns nullopt and sets
// `error` to a message that names the offending argument.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args, std::string& error);

}  // namespace tavro::app
