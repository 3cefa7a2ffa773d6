// Finding the title's disc: a folder that stands for the CD drive, a disc image, or a
// disc the system has mounted (found in the mount table).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "system/video_source.h"

namespace tavro::platform {

inline constexpr const char* kSystemMountTable = "/proc/self/mounts";

struct MountEntry {
  std::string device;
  std::string dir;
  std::string type;
};

// The entries of a mount table in the form of /proc/self/mounts: fields split at spaces
// only, and the kernel's octal escapes ("\040" for a space, "\011", "\012", "\134") undone,
// so that a mount point holding a carriage return or a form feed comes out whole. A
// missing file gives no entries.
std::vector<MountEntry> ReadMountTable(const std::string& path);

// True for what may be a disc: removable media under /media and /run/media, anything
// under /mnt, and every ISO 9660 or UDF file system wherever it is mounted.
bool MayBeDisc(const MountEntry& mount);

// The video `name` in the folder `dir` (names matched without regard to case), if there.
std::optional<VideoSource> VideoInFolder(const std::string& dir, const std::string& name);

// The first mounted disc (in the table's order) whose root folder holds `name`.
std::optional<VideoSource> VideoOnMountedDisc(const std::string& mount_table, const std::string& name);

// `--cd` names either a folder or a disc image. The video in it; when it is not there,
// `why` says what was wrong.
std::optional<VideoSource> VideoInFolderOrImage(const std::string& place, const std::string& name, std::string& why);

// The folder or image a source reads from (for the "disc" trace line and reports).
std::string DiscOf(const VideoSource& video);

}  // namespace tavro::platform
