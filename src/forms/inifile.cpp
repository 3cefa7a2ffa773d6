/*
 * Looks up one value by reading the whole profile file anew at each call and scanning it line by
 * line. Nothing is kept between calls, so an edited file takes effect at the next lookup. The scan
 * tracks whether it is inside the wanted section and returns at the first matching key.
 */
#include "forms/inifile.h"

#include <strings.h>

#include <algorithm>
#include <cstdint>

#include "base/errors.h"
#include "system/files.h"

namespace tavro::platform {
namespace {

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

}  // namespace

std::string TIniFile::ReadString(const std::string& Section, const std::string& Key, const std::string& Default) const {
  std::vector<uint8_t> bytes;
  try {
    bytes = ReadFileBytes(path_, kMaxProfileBytes);
  } catch (const EFOpenError&) {
    return Default;
  }
  // A UTF-8 byte-order mark, as modern editors save one, is not part of the first line.
  static constexpr uint8_t kBom[] = {0xEF, 0xBB, 0xBF};
  const bool bom = bytes.size() >= 3 && std::equal(kBom, kBom + 3, bytes.begin());
  std::string text(bytes.begin() + (bom ? 3 : 0), bytes.end());
  bool in_section = false, seen_section = false;
  size_t pos = 0;
  while (pos < text.size()) {
    // Stopping at either character handles all line endings: CR LF merely yields an extra empty
    // line, which is skipped.
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    std::string line = Trim(text.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      if (seen_section && in_section) break;  // only the first section of that name is read
      size_t close = line.find(']');
      // Without a closing bracket the rest of the line is the name; for "[Ab]", close is 3 and the
      // name takes 2 characters.
      std::string name = Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      in_section = ::strcasecmp(name.c_str(), Section.c_str()) == 0;
      seen_section = seen_section || in_section;
      continue;
    }
    if (!in_section) continue;
    // The first equals sign splits the line, so "a=b=c" gives "b=c".
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (::strcasecmp(Trim(line.substr(0, eq)).c_str(), Key.c_str()) != 0) continue;
    std::string value = Trim(line.substr(eq + 1));
    // The size test keeps a lone quote from serving as both ends.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    if (value.size() > kMaxValue) value.resize(kMaxValue);
    return value;
  }
  return Default;
}

}  // namespace tavro::platform
