/*
 * Finds the folder for screenshots and a file path in it that is still free. The call without
 * arguments takes HOME and XDG_CONFIG_HOME from the environment and hands them to the two-argument
 * form, which tries the configured folder, then home/Pictures, then the current folder.
 * NewShotPath builds on the time stamp of ShotFileName. File system errors go into error codes, so
 * they lead to the next choice and not to an exception.
 */
#include "system/user_dirs.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

#include "system/files.h"

namespace tavro::platform {
namespace {

namespace fs = std::filesystem;

// The error code overload makes a missing or unreadable path count as no folder, where the plain
// one would throw.
bool IsFolder(const std::string& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

// The value of XDG_PICTURES_DIR in a user-dirs.dirs file: a shell assignment of a quoted
// path that is absolute or starts with "$HOME/" (or is "$HOME"), backslash escaping the
// next character.
std::optional<std::string> PicturesEntry(const std::string& file, const std::string& home) {
  std::ifstream in(file);
  if (!in) return std::nullopt;
  std::optional<std::string> found;
  for (std::string line; std::getline(in, line);) {
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] == '#') continue;
    static const std::string kKey = "XDG_PICTURES_DIR=";
    // The key includes its "=", so a longer name that merely begins the same way does not match.
    if (line.compare(at, kKey.size(), kKey) != 0) continue;
    at += kKey.size();
    if (at >= line.size() || line[at] != '"') continue;
    std::string value;
    bool closed = false;
    for (size_t i = at + 1; i < line.size(); ++i) {
      // An escaped quote is taken as text and does not end the value. A backslash at the very end
      // of the line has nothing to escape and is kept as it is.
      if (line[i] == '\\' && i + 1 < line.size()) {
        value += line[++i];
      } else if (line[i] == '"') {
        closed = true;
        break;
      } else {
        value += line[i];
      }
    }
    if (!closed) continue;
    // With home "/home/u", "$HOME/Shots" loses its first 6 characters and "Shots" is joined to
    // "/home/u".
    if (value == "$HOME") value = home;
    else if (value.rfind("$HOME/", 0) == 0) value = JoinPath(home, value.substr(6));
    else if (value.empty() || value[0] != '/') continue;  // the only two forms the file may use
    found = value;  // a later line overrides an earlier one, as the shell would
  }
  return found;
}

}  // namespace

std::string PicturesDir(const std::string& home, const std::string& config_home) {
  std::string config;
  if (!config_home.empty() && config_home[0] == '/') config = config_home;
  else if (!home.empty()) config = JoinPath(home, ".config");
  if (!config.empty()) {
    if (auto dir = PicturesEntry(JoinPath(config, "user-dirs.dirs"), home)) {
      std::error_code ec;
      // The error is not looked at here: the folder test on the next line decides, whether the
      // folder was just made, was there before or could not be made.
      fs::create_directories(*dir, ec);
      if (IsFolder(*dir)) return *dir;
    }
  }
  if (!home.empty() && IsFolder(JoinPath(home, "Pictures"))) return JoinPath(home, "Pictures");
  return ".";
}

std::string PicturesDir() {
  const char* home = std::getenv("HOME");
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // getenv gives null for an unset variable, and a std::string must not be built from null.
  return PicturesDir(home ? home : "", config ? config : "");
}

std::optional<std::string> AppDataDir() { return std::nullopt; }

std::string ShotFileName(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  char name[64];
  std::strftime(name, sizeof name, "tavro-%Y%m%d-%H%M%S.png", &local);
  return name;
}

std::string NewShotPath(const std::string& dir, std::time_t t) {
  const std::string name = ShotFileName(t);
  // Drops the 4 characters of ".png" so that the number can go before the extension.
  const std::string stem = name.substr(0, name.size() - 4);
  std::string path = JoinPath(dir, name);
  std::error_code ec;
  for (int n = 2; fs::exists(path, ec); ++n) path = JoinPath(dir, stem + "-" + std::to_string(n) + ".png");
  return path;
}

}  // namespace tavro::platform
