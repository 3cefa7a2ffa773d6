#include "system/disc.h"

#include <fstream>
#include <sstream>

#include "system/files.h"
#include "system/iso_image.h"

namespace tavro::platform {
namespace {

// The table escapes blanks, tabs, newlines and backslashes in its fields as \ooo.
std::string Unescape(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string oct = field.substr(i + 1, 3);
      if (oct.find_first_not_of("01234567") == std::string::npos) {
        out += static_cast<char>(std::stoi(oct, nullptr, 8));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

bool Under(const std::string& dir, const std::string& top) {
  return dir.size() > top.size() && dir.compare(0, top.size(), top) == 0 && dir[top.size()] == '/';
}

}  // namespace

std::vector<MountEntry> ReadMountTable(const std::string& path) {
  std::vector<MountEntry> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    MountEntry m;
    if (!(fields >> m.device >> m.dir >> m.type)) continue;
    m.device = Unescape(m.device);
    m.dir = Unescape(m.dir);
    out.push_back(std::move(m));
  }
  return out;
}

bool MayBeDisc(const MountEntry& m) {
  if (m.type == "iso9660" || m.type == "udf") return true;
  return Under(m.dir, "/media") || Under(m.dir, "/run/media") || m.dir == "/mnt" || Under(m.dir, "/mnt");
}

std::optional<VideoSource> VideoInFolder(const std::string& dir, const std::string& name) {
  auto real = FindPathNoCase(JoinPath(dir, name));
  if (!real || !FileExists(*real)) return std::nullopt;
  return VideoSource::File(*real);
}

std::optional<VideoSource> VideoOnMountedDisc(const std::string& mount_table, const std::string& name) {
  for (const MountEntry& m : ReadMountTable(mount_table)) {
    if (!MayBeDisc(m)) continue;
    if (auto v = VideoInFolder(m.dir, name)) return v;
  }
  return std::nullopt;
}

std::optional<VideoSource> VideoInFolderOrImage(const std::string& place, const std::string& name, std::string& why) {
  auto real = FindPathNoCase(place);
  if (!real) {
    why = "there is no such folder or file";
    return std::nullopt;
  }
  if (FolderExists(*real)) {
    if (auto v = VideoInFolder(*real, name)) return v;
    why = "the folder holds no " + name;
    return std::nullopt;
  }
  return FindFileInIsoImage(*real, name, why);
}

std::string DiscOf(const VideoSource& video) {
  if (video.InImage()) return video.file;
  size_t slash = video.file.find_last_of(kPathSeparators);
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : video.file.substr(0, slash);
}

}  // namespace tavro::platform
