// File names are looked up without regard to case, component by component, as the
// title's original platform did: discs copied to Linux often carry upper-case names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavro::platform {

// The real path of `path` when each of its components matches an existing entry
// (exactly first, else the first entry equal without regard to ASCII case). On Windows,
// whose file system matches names without regard to case itself, `path` when it exists.
std::optional<std::string> FindPathNoCase(const std::string& path);

// True when `path`, looked up without regard to case, names a regular file.
bool FileExists(const std::string& path);

// True when `path` (as given) names a folder.
bool FolderExists(const std::string& path);

// The most the title reads from each kind of its files. The title's own are far smaller;
// the bounds keep a damaged or hostile disc from exhausting memory.
inline constexpr size_t kMiB = size_t{1} << 20;
inline constexpr size_t kMaxPictureBytes = 64 * kMiB;  // a Windows bitmap
inline constexpr size_t kMaxTextBytes = 16 * kMiB;     // a text panel file or the question map
inline constexpr size_t kMaxProfileBytes = 1 * kMiB;   // the configuration file
inline constexpr size_t kMaxSoundBytes = 16 * kMiB;    // the click sound

// Reads a whole regular file looked up without regard to case, of at most `max_bytes`.
// Throws EFOpenError(path) when it cannot be found, opened or read, and EFOpenError with a
// reason when it is not a regular file (a FIFO, a device, a folder: none is ever waited on
// or read) or holds more than `max_bytes` (never more than one byte past the bound is read).
std::vector<uint8_t> ReadFileBytes(const std::string& path, size_t max_bytes);

// True when both paths (as given) name the same existing file or folder, whatever the
// names: links, separators, case.
bool SameFile(const std::string& a, const std::string& b);

// The characters that end a folder's name in a path: "/", and on Windows "\\" too.
extern const char* const kPathSeparators;

// Joins two path pieces with one '/' (on Windows none is added after a backslash).
std::string JoinPath(const std::string& dir, const std::string& name);

// The folder of the running executable (no trailing separator).
std::string ExecutableDir();

}  // namespace tavro::platform
