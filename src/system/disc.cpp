/*
 * Looks for a video by its file name in a folder, on a mounted disc or inside an ISO image.
 * VideoOnMountedDisc reads the mount table, passes over entries that MayBeDisc rejects and asks
 * VideoInFolder about the others in table order; the first hit wins. VideoInFolderOrImage starts
 * from a given place and treats whatever exists but is no folder as an image. DiscOf goes the
 * other way, from a found video to the folder or image that holds it.
 */
#include "system/disc.h"

#include <algorithm>
#include <fstream>
#include <string_view>

#include "system/files.h"
#include "system/iso_image.h"

namespace tavro::platform {
namespace {

// The kernel writes a table's fields with single spaces between them and escapes only a
// space, tab, newline and backslash inside one, as \ooo (\040, \011, \012, \134): every
// other byte, a carriage return or form feed among them, stands for itself.
std::string Unescape(std::string_view field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && field.size() - i > 3) {
      const char a = field[i + 1], b = field[i + 2], c = field[i + 3];
      if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
        // For \040 this is 0, 4 and 0 in groups of three bits, which makes 32, a space. A first
        // digit of at most 3 keeps the value within one byte.
        out += static_cast<char>((a - '0') << 6 | (b - '0') << 3 | (c - '0'));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

// The fields of one line of the table, split at spaces only.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t pos = 0;
  while (pos < line.size()) {
    // After the last field find returns npos, which min turns into the end of the line.
    const size_t end = std::min(line.find(' ', pos), line.size());
    if (end > pos) fields.push_back(line.substr(pos, end - pos));
    pos = end + 1;
  }
  return fields;
}

bool Under(const std::string& dir, const std::string& top) {
  // The slash test keeps "/mediafile" from counting as under "/media"; top itself does not count
  // either.
  return dir.size() > top.size() && dir.compare(0, top.size(), top) == 0 && dir[top.size()] == '/';
}

}  // namespace

std::vector<MountEntry> ReadMountTable(const std::string& path) {
  std::vector<MountEntry> out;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    const auto fields = Fields(line);
    // The device, folder and type are all needed, so shorter lines are passed over. A table that
    // cannot be opened gives an empty list.
    if (fields.size() < 3) continue;
    out.push_back(MountEntry{Unescape(fields[0]), Unescape(fields[1]), Unescape(fields[2])});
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
  // For a file directly under the root the part before the slash is empty, so "/" is returned
  // instead.
  return slash == 0 ? "/" : video.file.substr(0, slash);
}

}  // namespace tavro::platform
