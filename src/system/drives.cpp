/*
 * Tries the configured drive first, whatever its kind, then the remaining CD drives.
 */
#include "system/drives.h"

#include <cctype>

#include "system/disc.h"

namespace tavro::platform {

std::optional<VideoSource> VideoOnDrives(const DriveTable& drives, char letter, const std::string& name) {
  const char own = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  // Bit 0 is A, so 'D' tests bit 3; the range check must come first, since another character would
  // give a wrong shift.
  auto present = [&](char d) { return d >= 'A' && d <= 'Z' && (drives.present >> (d - 'A') & 1u); };
  if (present(own)) {
    if (auto v = VideoInFolder(drives.root(own), name)) return v;
  }
  for (char d = 'A'; d <= 'Z'; ++d) {
    if (d == own || !present(d) || !drives.is_cd(d)) continue;
    if (auto v = VideoInFolder(drives.root(d), name)) return v;
  }
  return std::nullopt;
}

}  // namespace tavro::platform
