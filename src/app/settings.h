// The user's settings: $XDG_CONFIG_HOME/tavro/tavro.ini (~/.config/tavro/tavro.ini by
// default), read at every start; `--save` writes the options given with it there. The
// program writes no other file.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tavro::app {

struct Settings {
  std::optional<std::string> root;  // the folder of the title
  std::optional<std::string> cd;    // the folder or disc image of the disc
  std::optional<int> scale;
  std::optional<bool> fullscreen;
  std::optional<bool> speech;
  std::optional<bool> controller_swap_ab;  // a game controller's A and B exchanged
  bool Empty() const { return !root && !cd && !scale && !fullscreen && !speech && !controller_swap_ab; }
  bool operator==(const Settings&) const = default;
};

// The settings file for these values of XDG_CONFIG_HOME and HOME (either may be null);
// "" when neither names a folder.
std::string SettingsPath(const char* xdg_config_home, const char* home);

// Reads the file (a missing file: no settings). A value that cannot be used, a key the
// program does not know, a line that is no key=value, a file without a [tavro] section
// are left out and described in `warnings`. A root or cd written as "~" or "~/..." is
// taken under `home` (when it is not empty).
Settings ReadSettings(const std::string& path, std::vector<std::string>& warnings, const std::string& home = "");

// Writes the given settings into the file, changing only their lines: every other line
// (comments, other sections, keys it does not know) stays as it was, and so do the file's
// permissions; a file that is a symbolic link has its target replaced. A new root without
// a new cd drops the saved cd, which belonged to the old root (said in `notes`). The folder
// is made when needed. A value that the file's reader would not give back as it is (a line
// break, blanks at an end, enclosing quotes, more than the reader takes) is refused. False
// with `error` set when it cannot save; the file is then as it was.
bool SaveSettings(const std::string& path, const Settings& given, std::string& error,
                  std::vector<std::string>* notes = nullptr, const std::string& home = "");

// "1".."8" as a scale; nullopt for anything else.
std::optional<int> ParseScale(const std::string& text);
// true/yes/on/1 and false/no/off/0, any case.
std::optional<bool> ParseSwitch(const std::string& text);

}  // namespace tavro::app
