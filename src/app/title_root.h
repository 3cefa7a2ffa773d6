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

// The browser's own copy: the place the visitor gave for the title (a folder, or the files
// of a disc image laid out as a folder) and the one given for the disc, if any.
struct OwnCopyChoice {
  std::string root;
  std::string cd;  // empty: the title's own drives/<letter>
};

// How far below the place given the title's folder is looked for (a disc that holds it in
// a folder of its own, as an installer's would).
inline constexpr int kOwnCopyTitleDepth = 3;

// The title's folder in `place`: `place` itself when it holds the title (HoldsTitle), else
// the first folder below it that does, nearest first and in the order of their names. The
// disc, as --cd takes it: `disc_place` when given, else `place` when `video` lies at its
// top (an image of the whole disc, the title on it too), else none. nullopt with `why`
// when no folder there holds the title.
std::optional<OwnCopyChoice> ChooseOwnCopy(const std::string& place, const std::string& disc_place,
                                           const std::string& video, std::string& why);

}  // namespace tavro::app
