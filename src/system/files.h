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

// Makes the file at `real_path` (a path FindPathNoCase gave) readable in full before it is
// opened. In the browser the title's files are fetched, or read from the visitor's disk, the
// first time the title opens one: the page's file provider is asked and waited for (a
// progress bar shows when that takes a while). False when the provider cannot deliver it.
// Elsewhere every file is there already: true.
bool PrepareFile(const std::string& real_path);

// In the browser a large file (the video, a disc image) comes in blocks as it is read, by
// range requests around what is being played. True when its bytes [from, to) are there;
// when they are not, the page is asked for them without waiting. Elsewhere: true.
bool BytesReady(const std::string& real_path, uint64_t from, uint64_t to);
// Waits until the bytes [from, to) of `real_path` are there, and has the page read on up to
// `ahead` meanwhile (the rest of the segment under way). False when they cannot be had.
// Elsewhere: true at once.
bool PrepareBytes(const std::string& real_path, uint64_t from, uint64_t to, uint64_t ahead);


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
