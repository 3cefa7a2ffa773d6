#include "app/settings.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <strings.h>

#include "forms/inifile.h"

namespace tavro::app {
namespace {

constexpr const char* kSection = "tavro";
// A default no value can equal: tells a missing key from an empty one.
constexpr const char* kMissing = "\x01";

std::optional<std::string> Read(const platform::TIniFile& ini, const char* key) {
  std::string v = ini.ReadString(kSection, key, kMissing);
  if (v == kMissing) return std::nullopt;
  return v;
}

}  // namespace

std::string SettingsPath(const char* xdg_config_home, const char* home) {
  // A relative XDG_CONFIG_HOME is to be ignored.
  if (xdg_config_home && xdg_config_home[0] == '/') return std::string(xdg_config_home) + "/tavro/tavro.ini";
  if (home && home[0] == '/') return std::string(home) + "/.config/tavro/tavro.ini";
  return "";
}

std::optional<int> ParseScale(const std::string& text) {
  if (text.size() != 1 || text[0] < '1' || text[0] > '8') return std::nullopt;
  return text[0] - '0';
}

std::optional<bool> ParseSwitch(const std::string& text) {
  for (const char* t : {"true", "yes", "on", "1"})
    if (::strcasecmp(text.c_str(), t) == 0) return true;
  for (const char* f : {"false", "no", "off", "0"})
    if (::strcasecmp(text.c_str(), f) == 0) return false;
  return std::nullopt;
}

Settings ReadSettings(const std::string& path, std::vector<std::string>& warnings) {
  Settings s;
  if (path.empty()) return s;
  platform::TIniFile ini(path);
  auto bad = [&](const char* key, const std::string& v, const char* want) {
    warnings.push_back(path + ": " + key + "=" + v + " is left out (" + want + ")");
  };
  if (auto v = Read(ini, "root"); v && !v->empty()) s.root = *v;
  if (auto v = Read(ini, "cd"); v && !v->empty()) s.cd = *v;
  if (auto v = Read(ini, "scale")) {
    s.scale = ParseScale(*v);
    if (!s.scale) bad("scale", *v, "a whole number from 1 to 8");
  }
  if (auto v = Read(ini, "fullscreen")) {
    s.fullscreen = ParseSwitch(*v);
    if (!s.fullscreen) bad("fullscreen", *v, "true or false");
  }
  if (auto v = Read(ini, "controller_swap_ab")) {
    s.controller_swap_ab = ParseSwitch(*v);
    if (!s.controller_swap_ab) bad("controller_swap_ab", *v, "true or false");
  }
  return s;
}

bool SaveSettings(const std::string& path, const Settings& given, std::string& error) {
  if (path.empty()) {
    error = "neither XDG_CONFIG_HOME nor HOME names a folder for the settings";
    return false;
  }
  std::vector<std::string> ignored;
  Settings s = ReadSettings(path, ignored);
  if (given.root) s.root = given.root;
  if (given.cd) s.cd = given.cd;
  if (given.scale) s.scale = given.scale;
  if (given.fullscreen) s.fullscreen = given.fullscreen;
  // A value is one line of the file, read back trimmed: a path that a line cannot hold
  // would write other keys or lose its blanks, so it is refused rather than saved wrong.
  for (const auto* value : {&s.root, &s.cd}) {
    if (!*value) continue;
    const std::string& v = **value;
    if (v.find_first_of("\r\n") != std::string::npos || (!v.empty() && (std::isspace(static_cast<unsigned char>(v.front())) || std::isspace(static_cast<unsigned char>(v.back()))))) {
      error = "the settings file cannot hold the path \"" + v + "\" (a line break, or blanks at an end)";
      return false;
    }
  }

  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path file(path);
  fs::create_directories(file.parent_path(), ec);
  if (ec) {
    error = "cannot create " + file.parent_path().string() + ": " + ec.message();
    return false;
  }
  // Written beside the file and renamed over it, so a failed write leaves the old one.
  const fs::path temp = file.string() + ".new";
  {
    std::ofstream out(temp, std::ios::trunc);
    out << "; tavro's settings, read at every start; options on the command line override them.\n"
           "; tavro --save writes the options given with it here.\n"
           "[" << kSection << "]\n";
    if (s.root) out << "root=" << *s.root << "\n";
    if (s.cd) out << "cd=" << *s.cd << "\n";
    if (s.scale) out << "scale=" << *s.scale << "\n";
    if (s.fullscreen) out << "fullscreen=" << (*s.fullscreen ? "true" : "false") << "\n";
    if (s.controller_swap_ab) out << "controller_swap_ab=" << (*s.controller_swap_ab ? "true" : "false") << "\n";
    out.flush();
    if (!out) {
      fs::remove(temp, ec);
      error = "cannot write " + temp.string();
      return false;
    }
  }
  fs::rename(temp, file, ec);
  if (ec) {
    error = "cannot write " + path + ": " + ec.message();
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace tavro::app
