// libFuzzer target for the configuration reader: the input is a velmor.INI, read through
// TIniFile for the title's own key and for sections and keys named in the file itself.
// Every read returns a value of at most kMaxValue characters or the default, and matches
// section and key without regard to case.
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "forms/inifile.h"

using namespace tavro;

namespace {

std::string Flip(std::string s) {
  for (char& c : s) {
    const auto u = static_cast<unsigned char>(c);
    c = static_cast<char>(std::islower(u) ? std::toupper(u) : std::tolower(u));
  }
  return s;
}

// A few section and key names as the file writes them: the text between the first
// brackets, and the text before the first '='.
std::vector<std::pair<std::string, std::string>> NamesIn(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> names{{"CDROM", "drive"}};
  const size_t open = text.find('['), close = text.find(']', open == std::string::npos ? 0 : open);
  const size_t eq = text.find('=');
  std::string section, key;
  if (open != std::string::npos && close != std::string::npos) section = text.substr(open + 1, close - open - 1);
  if (eq != std::string::npos) {
    const size_t line = text.find_last_of("\r\n", eq);
    key = text.substr(line == std::string::npos ? 0 : line + 1, eq - (line == std::string::npos ? 0 : line + 1));
  }
  if (section.size() < 64 && key.size() < 64) {
    names.emplace_back(section, key);
    names.emplace_back("CDROM", key);
    names.emplace_back(section, "drive");
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzz::ScratchDir dir("ini");
  const std::string path = dir.Write("velmor.INI", data, size);
  const std::string text(reinterpret_cast<const char*>(data), size);

  const platform::TIniFile ini(path);
  for (const auto& [section, key] : NamesIn(text)) {
    const std::string value = ini.ReadString(section, key, "d:");
    if (value.size() > platform::TIniFile::kMaxValue) fuzz::Fail("a value longer than kMaxValue");
    if (ini.ReadString(Flip(section), Flip(key), "d:") != value) fuzz::Fail("case changed the value read");
    // A missing key gives whichever default the caller asked for; a found one ignores it.
    const std::string other = ini.ReadString(section, key, "\x01");
    if (other != value && !(value == "d:" && other == "\x01")) fuzz::Fail("the default leaked into a found value");
  }
  return 0;
}
