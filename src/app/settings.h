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
  std::optional<bool> controller_swap_ab;  // a game controller's A and B exchanged
  bool Empty() const { return !root && !cd && !scale && !fullscreen && !controller_swap_ab; }
};

// The settings file for these values of XDG_CONFIG_HOME and HOME (either may be null);
// "" when neither names a folder.
std::string SettingsPath(const char* xdg_config_home, const char* home);

// Reads the file (a missing file: no settings). A value that cannot be used is left out
// and described in `warnings`.
Settings ReadSettings(const std::string& path, std::vector<std::string>& warnings);

// Writes the given settings over those in the file, keeping the others, creating the
// folder when needed. False with `error` set when it cannot.
bool SaveSettings(const std::string& path, const Settings& given, std::string& error);

// "1".."8" as a scale; nullopt for anything else.
std::optional<int> ParseScale(const std::string& text);
// true/yes/on/1 and false/no/off/0, any case.
std::optional<bool> ParseSwitch(const std::string& text);

}  // namespace tavro::app
