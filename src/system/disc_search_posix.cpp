// Where discs are mounted, not lettered: the mount table names them.
#include "system/disc.h"
#include "system/drives.h"

namespace tavro::platform {

DriveTable SystemDriveTable() { return DriveTable{0, [](char) { return false; }, [](char) { return std::string(); }}; }

std::optional<VideoSource> VideoOnSystemDisc(const std::string& disc_table, char, const std::string& name) {
  return VideoOnMountedDisc(disc_table, name);
}

std::string SystemDiscPlaces(char) { return "any mounted disc"; }

}  // namespace tavro::platform
