// Which folder is the title's: --root, the settings' root, the program's own folder when
// the title is there, else the demo title installed with the program.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tavro::app {

// True when the folder holds the title's pictures and texts (finl_ims/ and txtfiles/,
// names matched without regard to case).
bool HoldsTitle(const std::string& dir);

// Where the demo title is looked for beside the program: EXEDIR/demo-title (the build
// tree) and EXEDIR/../share/tavro/demo-title (an installed program).
std::vector<std::string> DemoTitleFolders(const std::string& exe_dir);

struct RootChoice {
  enum class From { Option, Settings, ProgramFolder, Demo };
  std::string root;
  From from = From::Option;
  // The settings' root when it was not a folder and another was taken in its place.
  std::optional<std::string> settings_root_unusable = std::nullopt;
};

struct RootSearch {
  std::optional<std::string> option;    // --root
  std::optional<std::string> settings;  // the settings' root
  bool demo = false;                    // --demo: the demo title at once
  std::string exe_dir;
};

// The folder of the title, or nullopt. `looked` gets every place tried, in order, with
// what was wrong with it; `notes` what the user should hear even when a folder is found
// (a saved root that is no folder any more is named there).
std::optional<RootChoice> ChooseRoot(const RootSearch& search, std::vector<std::string>& looked,
                                     std::vector<std::string>& notes);

// The disc for the chosen title: --cd, else the settings' cd, which belongs to the
// settings' root and so is left out for the demo title and for another --root.
std::string ChooseCd(const std::string& option_cd, const std::optional<std::string>& settings_cd,
                     const std::optional<std::string>& settings_root, const RootChoice& root);

}  // namespace tavro::app
