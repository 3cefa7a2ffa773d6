#include "app/settings.h"

#include <cctype>
#include <filesystem>
#include <strings.h>

#include "base/errors.h"
#include "forms/inifile.h"
#include "system/files.h"
#include "system/safe_files.h"

namespace tavro::app {
namespace {

constexpr const char* kSection = "tavro";
constexpr const char* kKeys[] = {"root", "cd", "scale", "fullscreen", "speech", "controller_swap_ab"};
constexpr const char* kKeyList = "root, cd, scale, fullscreen, speech and controller_swap_ab";
// A default no value can equal: tells a missing key from an empty one.
constexpr const char* kMissing = "\x01";
constexpr char kBom[] = "\xEF\xBB\xBF";

std::optional<std::string> Read(const platform::TIniFile& ini, const char* key) {
  std::string v = ini.ReadString(kSection, key, kMissing);
  if (v == kMissing) return std::nullopt;
  return v;
}

// The blanks the file's reader drops around names and values.
std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// One line of the file, with the end it had ("\r\n", "\n", "\r", or none for a last line
// without one), so that a line nobody changes is written back byte for byte.
struct FileLine {
  std::string text;
  std::string end;
};

std::vector<FileLine> SplitLines(const std::string& text) {
  std::vector<FileLine> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t e = text.find_first_of("\r\n", pos);
    if (e == std::string::npos) {
      lines.push_back({text.substr(pos), ""});
      break;
    }
    const size_t len = text[e] == '\r' && e + 1 < text.size() && text[e + 1] == '\n' ? 2 : 1;
    lines.push_back({text.substr(pos, e - pos), text.substr(e, len)});
    pos = e + len;
  }
  return lines;
}

// A line as the profile reader sees it.
struct Parsed {
  enum class Kind { Blank, Comment, Section, Key, Other };
  Kind kind = Kind::Blank;
  std::string name;  // the section's or the key's
};

Parsed Classify(const std::string& text) {
  const std::string t = Trim(text);
  if (t.empty()) return {};
  if (t[0] == ';') return {Parsed::Kind::Comment, ""};
  if (t[0] == '[') {
    const size_t close = t.find(']');
    return {Parsed::Kind::Section, Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1))};
  }
  const size_t eq = t.find('=');
  if (eq == std::string::npos) return {Parsed::Kind::Other, ""};
  return {Parsed::Kind::Key, Trim(t.substr(0, eq))};
}

bool Same(const std::string& a, const char* b) { return ::strcasecmp(a.c_str(), b) == 0; }

// The lines of the file's [tavro] section: [begin, end); found false when it has none.
struct Section {
  bool found = false;
  size_t begin = 0, end = 0;
};

Section FindSection(const std::vector<FileLine>& lines) {
  Section s;
  for (size_t i = 0; i < lines.size(); ++i) {
    const Parsed p = Classify(lines[i].text);
    if (p.kind != Parsed::Kind::Section) continue;
    if (s.found) {
      s.end = i;
      return s;
    }
    if (Same(p.name, kSection)) {
      s.found = true;
      s.begin = i + 1;
    }
  }
  s.end = lines.size();
  return s;
}

std::string WithoutBom(const std::string& text) { return text.rfind(kBom, 0) == 0 ? text.substr(3) : text; }

std::string ExpandHome(const std::string& value, const std::string& home) {
  if (home.empty()) return value;
  if (value == "~") return home;
  if (value.rfind("~/", 0) == 0) return platform::JoinPath(home, value.substr(2));
  return value;
}

bool SameFolder(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  if (platform::SameFile(a, b)) return true;
  auto clean = [](const std::string& p) {
    std::string s = fs::path(std::u8string(p.begin(), p.end())).lexically_normal().generic_string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
  };
  return clean(a) == clean(b);
}

// A key to write (value) or to take out (no value).
struct Change {
  const char* key;
  std::optional<std::string> value;
};

std::string Compose(const std::string& existing, const std::vector<Change>& changes) {
  const bool bom = existing.rfind(kBom, 0) == 0;
  std::vector<FileLine> lines = SplitLines(bom ? existing.substr(3) : existing);
  const std::string eol = lines.empty() || lines[0].end.empty() ? "\n" : lines[0].end;
  auto ended = [&](size_t i) {
    if (lines[i].end.empty()) lines[i].end = eol;
  };
  Section section = FindSection(lines);
  if (!section.found) {
    if (lines.empty()) {
      lines = {{"; tavro's settings, read at every start; options on the command line override them.", eol},
               {"; tavro --save writes the options given with it here.", eol}};
    } else {
      ended(lines.size() - 1);
      if (!Trim(lines.back().text).empty()) lines.push_back({"", eol});
    }
    lines.push_back({std::string("[") + kSection + "]", eol});
    section = {true, lines.size(), lines.size()};
  }
  for (const Change& change : changes) {
    bool written = false;
    for (size_t i = section.begin; i < section.end;) {
      const Parsed p = Classify(lines[i].text);
      if (p.kind != Parsed::Kind::Key || !Same(p.name, change.key)) {
        ++i;
        continue;
      }
      if (change.value && !written) {
        // The first is the one the reader takes; later ones stay, unread as before.
        lines[i].text = std::string(change.key) + "=" + *change.value;
        written = true;
        ++i;
      } else if (!change.value) {
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
        --section.end;
      } else {
        ++i;
      }
    }
    if (change.value && !written) {
      // After the section's last key, else right below its name.
      size_t at = section.begin;
      for (size_t i = section.begin; i < section.end; ++i)
        if (Classify(lines[i].text).kind == Parsed::Kind::Key) at = i + 1;
      if (at > 0) ended(at - 1);
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), {std::string(change.key) + "=" + *change.value, eol});
      ++section.end;
    }
  }
  std::string out = bom ? kBom : "";
  for (const FileLine& l : lines) out += l.text + l.end;
  return out;
}

// Why a path cannot be one value of the file, read back as it was written; empty when it can.
std::string CannotHold(const std::string& v) {
  const std::string what = "the settings file cannot hold the path \"" + v + "\"";
  if (v.find_first_of("\r\n") != std::string::npos ||
      (!v.empty() && (std::isspace(static_cast<unsigned char>(v.front())) || std::isspace(static_cast<unsigned char>(v.back())))))
    return what + " (a line break, or blanks at an end)";
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return what + " (its reader takes the enclosing quotes off)";
  if (v.size() > platform::TIniFile::kMaxValue)
    return what + " (" + std::to_string(v.size()) + " characters; its reader takes " +
           std::to_string(platform::TIniFile::kMaxValue) + ")";
  return "";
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

Settings ReadSettings(const std::string& path, std::vector<std::string>& warnings, const std::string& home) {
  Settings s;
  if (path.empty()) return s;
  std::vector<uint8_t> bytes;
  try {
    bytes = platform::ReadFileBytes(path, platform::kMaxProfileBytes);  // as the reader below reads it
  } catch (const platform::EFOpenError& e) {
    if (platform::FindPathNoCase(path)) warnings.push_back(std::string(e.what()) + ": no settings are read from it");
    return s;
  }
  // What the reader passes over without a word: a line it cannot use is most likely a
  // typing mistake the user wants to hear about.
  const std::vector<FileLine> lines = SplitLines(WithoutBom(std::string(bytes.begin(), bytes.end())));
  const Section section = FindSection(lines);
  if (!section.found) warnings.push_back(path + ": no [" + kSection + "] section, so nothing in it is read");
  for (size_t i = section.begin; i < section.end; ++i) {
    const Parsed p = Classify(lines[i].text);
    const std::string where = path + ": line " + std::to_string(i + 1);
    if (p.kind == Parsed::Kind::Other) {
      warnings.push_back(where + " (" + Trim(lines[i].text) + ") is no key=value and is left out");
    } else if (p.kind == Parsed::Kind::Key) {
      bool known = false;
      for (const char* k : kKeys) known = known || Same(p.name, k);
      if (!known) warnings.push_back(where + ": unknown key " + p.name + " is left out (the keys are " + kKeyList + ")");
    }
  }

  platform::TIniFile ini(path);
  auto bad = [&](const char* key, const std::string& v, const char* want) {
    warnings.push_back(path + ": " + key + "=" + v + " is left out (" + want + ")");
  };
  if (auto v = Read(ini, "root"); v && !v->empty()) s.root = ExpandHome(*v, home);
  if (auto v = Read(ini, "cd"); v && !v->empty()) s.cd = ExpandHome(*v, home);
  if (auto v = Read(ini, "scale")) {
    s.scale = ParseScale(*v);
    if (!s.scale) bad("scale", *v, "a whole number from 1 to 8");
  }
  if (auto v = Read(ini, "fullscreen")) {
    s.fullscreen = ParseSwitch(*v);
    if (!s.fullscreen) bad("fullscreen", *v, "true or false");
  }
  if (auto v = Read(ini, "speech")) {
    s.speech = ParseSwitch(*v);
    if (!s.speech) bad("speech", *v, "true or false");
  }
  if (auto v = Read(ini, "controller_swap_ab")) {
    s.controller_swap_ab = ParseSwitch(*v);
    if (!s.controller_swap_ab) bad("controller_swap_ab", *v, "true or false");
  }
  return s;
}

bool SaveSettings(const std::string& path, const Settings& given, std::string& error, std::vector<std::string>* notes,
                  const std::string& home) {
  namespace fs = std::filesystem;
  if (path.empty()) {
    error = "neither XDG_CONFIG_HOME nor HOME names a folder for the settings";
    return false;
  }
  for (const auto* value : {&given.root, &given.cd}) {
    if (!*value) continue;
    error = CannotHold(**value);
    if (!error.empty()) return false;
  }
  const auto target = platform::FinalTarget(path);
  if (!target) {
    error = "cannot write " + path + ": its symbolic links lead round in a loop";
    return false;
  }
  std::error_code ec;
  // The path is UTF-8: made a path as such, whatever the system's code page (Windows).
  const fs::path folder = fs::path(std::u8string(target->begin(), target->end())).parent_path();
  if (!folder.empty()) fs::create_directories(folder, ec);
  if (ec) {
    const std::u8string name = folder.u8string();
    error = "cannot create " + std::string(name.begin(), name.end()) + ": " + ec.message();
    return false;
  }
  // The file as it is, read at the name it is written to (not looked up without regard
  // to case): its lines are kept.
  std::string why;
  const auto existing = platform::ReadRegularFile(*target, platform::kMaxProfileBytes, why);
  if (!existing && !why.empty()) {
    error = why;
    return false;
  }
  std::vector<std::string> ignored;
  Settings now = existing ? ReadSettings(*target, ignored, home) : Settings{};

  std::vector<Change> changes;
  if (given.root) changes.push_back({"root", *given.root});
  if (given.cd) {
    changes.push_back({"cd", *given.cd});
  } else if (given.root && now.cd && now.root && !SameFolder(*now.root, *given.root)) {
    // The saved disc is the old title's: kept, it would be taken for the new one.
    if (notes)
      notes->push_back("the saved cd " + *now.cd + " went with the saved root " + *now.root +
                       ", so it is dropped (--root DIR --cd DISC --save saves both)");
    changes.push_back({"cd", std::nullopt});
    now.cd.reset();
  }
  if (given.scale) changes.push_back({"scale", std::to_string(*given.scale)});
  if (given.fullscreen) changes.push_back({"fullscreen", *given.fullscreen ? "true" : "false"});
  if (given.speech) changes.push_back({"speech", *given.speech ? "true" : "false"});
  if (given.root) now.root = given.root;
  if (given.cd) now.cd = given.cd;
  if (given.scale) now.scale = given.scale;
  if (given.fullscreen) now.fullscreen = given.fullscreen;
  if (given.speech) now.speech = given.speech;

  platform::ReplaceOptions options;
  // The new file is read back by the program's own reader before it replaces the old one:
  // what it would not give back as saved is not saved.
  options.verify = [&](const std::string& new_file) -> std::string {
    std::vector<std::string> w;
    const Settings back = ReadSettings(new_file, w, home);
    if (back == now) return "";
    for (const auto& [saved, read] : {std::pair{now.root, back.root}, std::pair{now.cd, back.cd}})
      if (saved != read)
        return "the settings file cannot hold \"" + saved.value_or("") + "\": it would be read back as \"" +
               read.value_or("") + "\"";
    return "the settings file would not be read back as saved";
  };
  return platform::ReplaceFile(path, Compose(existing.value_or(""), changes), error, options);
}

}  // namespace tavro::app
