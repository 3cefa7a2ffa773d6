// File names are looked up without regard to case, component by component, as the
// title's original platform did: discs copied to Linux often carry upper-case names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavro::platform {

// The real path of `path` when each of its components matches an existing entry
// (exactly first, else the first entry equal without regard to ASCII case).
std::optional<std::string> FindPathNoCase(const std::string& path);

// True when `path`, looked up without regard to case, names a regular file.
bool FileExists(const std::string& path);

// Reads a whole file looked up without regard to case. Throws EFOpenError(path) when
// it cannot be found or opened.
std::vector<uint8_t> ReadFileBytes(const std::string& path);

// Joins two path pieces with one '/'.
std::string JoinPath(const std::string& dir, const std::string& name);

// The folder of the running executable (no trailing separator).
std::string ExecutableDir();

}  // namespace tavro::platform
