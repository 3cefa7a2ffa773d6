// The disc search where the system has drive letters: the configured letter names a real
// drive, and when the video is not there every other CD or DVD drive is tried, A to Z.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "system/video_source.h"

namespace tavro::platform {

// The system's drives as the search sees them (a fake one in tests).
struct DriveTable {
  uint32_t present = 0;                      // bit 0 for A, bit 25 for Z
  std::function<bool(char)> is_cd;           // the drive (upper-case letter) is a CD or DVD drive
  std::function<std::string(char)> root;     // its root folder ("D:\")
};

// The video `name` at the root of drive `letter` (either case) if it is there, else on the
// first other CD or DVD drive that holds it.
std::optional<VideoSource> VideoOnDrives(const DriveTable& drives, char letter, const std::string& name);

// The drives of this machine (Windows: GetLogicalDrives and GetDriveType).
DriveTable SystemDriveTable();

// The discs the system offers for drive `letter`, in the order they are tried: the mounted
// discs of the mount table `disc_table` where there are mounts, the drives of
// SystemDriveTable where there are drive letters (`disc_table` unused). SystemDiscPlaces
// names them for a report ("any mounted disc", "drive D: nor any other CD drive").
std::optional<VideoSource> VideoOnSystemDisc(const std::string& disc_table, char letter, const std::string& name);
std::string SystemDiscPlaces(char letter);

}  // namespace tavro::platform
