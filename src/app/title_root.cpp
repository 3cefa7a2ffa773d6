/*
 * Decides which folder the title is run from, which disc goes with it, and where a copy lies
 * inside a folder the user points at. HoldsTitle is the common test of a title folder. ChooseRoot
 * tries its sources in a fixed order and records where the winner came from, and ChooseCd needs
 * that record, so the root is chosen first. ChooseOwnCopy stands apart and searches downwards from
 * one place. Failures are reported as text for the caller to show, not thrown.
 */
#include "app/title_root.h"

#include <algorithm>
#include <filesystem>

#include "system/files.h"

namespace tavro::app {
namespace {

// A lookup that found nothing counts as no folder, so callers can pass its result on unchecked.
bool IsFolder(const std::optional<std::string>& p) { return p && platform::FolderExists(*p); }

}  // namespace

// Both folders must be there, found without regard to case. The title's other files are not looked
// at, so a true result does not mean a complete title.
bool HoldsTitle(const std::string& dir) {
  return IsFolder(platform::FindPathNoCase(platform::JoinPath(dir, "finl_ims"))) &&
         IsFolder(platform::FindPathNoCase(platform::JoinPath(dir, "txtfiles")));
}

// The order matters, as ChooseRoot takes the first that holds a title. For a program in /usr/bin
// the second is /usr/share/tavro/demo-title.
std::vector<std::string> DemoTitleFolders(const std::string& exe_dir) {
  return {platform::JoinPath(exe_dir, "demo-title"), platform::JoinPath(exe_dir, "../share/tavro/demo-title")};
}

// looked gathers the places that gave nothing, to explain a nullopt, while notes may be filled on
// success too. Both are added to and not cleared.
std::optional<RootChoice> ChooseRoot(const RootSearch& s, std::vector<std::string>& looked,
                                     std::vector<std::string>& notes) {
  using From = RootChoice::From;
  // A folder the user named is taken even when it holds no title, with a note. Only a folder that
  // does not exist is turned down.
  auto named = [&](const std::string& dir, From from, const char* what) -> std::optional<RootChoice> {
    if (!IsFolder(dir)) {
      looked.push_back(dir + " (" + what + "): no such folder");
      return std::nullopt;
    }
    if (!HoldsTitle(dir))
      notes.push_back(dir + " (" + what + ") holds no finl_ims/ or txtfiles/ folder; tavro --check --root " + dir +
                      " names what is missing");
    return RootChoice{dir, from};
  };
  // found captures this by reference, so a value set further down still reaches the RootChoice it
  // makes.
  std::optional<std::string> unusable;
  auto found = [&](std::string dir, From from) {
    RootChoice r{std::move(dir), from};
    r.settings_root_unusable = unusable;
    return r;
  };
  // With demo set, even a given --root is passed over.
  if (!s.demo) {
    // Returns even when named gives nullopt: a mistyped --root ends the search and does not
    // quietly show another title.
    if (s.option) return named(*s.option, From::Option, "--root");
    if (s.settings) {
      if (auto r = named(*s.settings, From::Settings, "root of the settings")) return r;
      // Moved, renamed, or on a disc not mounted now: the title shown instead must not
      // pass for the user's copy.
      unusable = s.settings;
      notes.push_back("the settings' root " + *s.settings +
                      " is not a folder (moved, or not mounted?), so it is not used; "
                      "tavro --root DIR --save names another");
    } else {
      looked.push_back("the settings: no root");
    }
    // Nobody named this folder, so it must hold the title and not merely exist.
    if (HoldsTitle(s.exe_dir)) return found(s.exe_dir, From::ProgramFolder);
    looked.push_back(s.exe_dir + " (the program's folder): no title there");
  }
  for (const std::string& demo : DemoTitleFolders(s.exe_dir)) {
    if (HoldsTitle(demo)) {
      std::error_code ec;
      // In UTF-8 both ways, whatever the system's code page.
      auto clean = std::filesystem::weakly_canonical(std::filesystem::path(std::u8string(demo.begin(), demo.end())), ec);
      const std::u8string text = clean.u8string();
      // The cleaned path has its ".." and links resolved. If that fails, the path is used as it
      // was put together.
      return found(ec ? demo : std::string(text.begin(), text.end()), From::Demo);
    }
    looked.push_back(demo + " (the demo title): not there");
  }
  return std::nullopt;
}

// Returns an empty string when no disc is named. The saved disc belongs to the saved root: with /a
// saved and --root /b given it is not used, unless both are the same folder. A disc given on the
// command line wins in every case, even with the demo title.
std::string ChooseCd(const std::string& option_cd, const std::optional<std::string>& settings_cd,
                     const std::optional<std::string>& settings_root, const RootChoice& root) {
  if (!option_cd.empty()) return option_cd;
  if (!settings_cd || root.from == RootChoice::From::Demo) return "";
  // A root taken from the settings is the saved one already and needs no comparison. Without a
  // saved root there is nothing to compare, and the saved disc is used.
  if (settings_root && root.from != RootChoice::From::Settings) {
    if (!platform::SameFile(*settings_root, root.root)) return "";
  }
  return *settings_cd;
}

std::optional<OwnCopyChoice> ChooseOwnCopy(const std::string& place, const std::string& disc_place,
                                           const std::string& video, std::string& why) {
  std::optional<std::string> root;
  // Breadth first: the folders of one depth, in the order of their names, before the next.
  std::vector<std::string> level{place};
  // Depth 0 is the place itself and the limit is included, so a limit of 2 would reach its
  // grandchildren.
  for (int depth = 0; depth <= kOwnCopyTitleDepth && !root && !level.empty(); ++depth) {
    std::vector<std::string> next;
    for (const std::string& dir : level) {
      if (HoldsTitle(dir)) {
        // The break leaves only the loop over this level. The test of root in the outer loop then
        // ends the search.
        root = dir;
        break;
      }
      std::vector<std::string> subs;
      std::error_code ec;
      // In UTF-8 both ways, whatever the system's code page.
      const std::filesystem::path at(std::u8string(dir.begin(), dir.end()));
      // The error code keeps a folder that cannot be read from throwing. It just adds no
      // subfolders and the search goes on.
      for (std::filesystem::directory_iterator it(at, ec), end; !ec && it != end; it.increment(ec)) {
        // is_directory follows links, so they need a test of their own. Skipping them keeps the
        // search inside the place and out of circles.
        if (!it->is_directory(ec) || it->is_symlink(ec)) continue;
        const std::u8string name = it->path().filename().u8string();
        subs.emplace_back(name.begin(), name.end());
      }
      // A directory is listed in no set order. Sorting makes the same copy win on every run when
      // several lie at one depth.
      std::sort(subs.begin(), subs.end());
      for (const std::string& s : subs) next.push_back(platform::JoinPath(dir, s));
    }
    level = std::move(next);
  }
  if (!root) {
    why = "no folder of it holds the title's finl_ims/ and txtfiles/";
    return std::nullopt;
  }
  OwnCopyChoice choice{*root, disc_place};
  // A disc place given by the caller is kept. Otherwise the video must lie directly in the place,
  // not in the root found below it, and if it does not, cd stays empty.
  if (choice.cd.empty() && platform::FileExists(platform::JoinPath(place, video))) choice.cd = place;
  return choice;
}

}  // namespace tavro::app
