/*
 * Finds files on a case-sensitive file system by names whose case may differ, and reads them
 * whole. FileExists and ReadFileBytes first turn the path asked for into the real one with
 * FindPathNoCase and use that for the system calls, while errors carry the path as asked. Nothing
 * is remembered between calls, so each lookup goes to the disk anew.
 */
#include "platform/files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <strings.h>

#include "platform/errors.h"

namespace tavro::platform {
namespace {

bool IsDirectory(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0;
}

// The entry of `dir` that matches `name` without regard to case, if any.
std::optional<std::string> MatchInDir(const std::string& dir, const std::string& name) {
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.empty() ? "." : dir.c_str()), &::closedir);
  if (!d) return std::nullopt;
  while (dirent* e = ::readdir(d.get())) {
    // Copied out, since the entry's storage goes with the directory handle on return.
    if (::strcasecmp(e->d_name, name.c_str()) == 0) return std::string(e->d_name);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> FindPathNoCase(const std::string& path) {
  if (path.empty()) return std::nullopt;
  if (Exists(path)) return path;
  std::string result = path[0] == '/' ? "/" : "";
  size_t pos = path[0] == '/' ? 1 : 0;
  while (pos <= path.size()) {
    size_t next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    std::string part = path.substr(pos, next - pos);
    pos = next + 1;
    if (part.empty() || part == ".") continue;
    std::string candidate = result.empty() || result.back() == '/' ? result + part : result + "/" + part;
    // With "/DATA/PIC.BMP" on disk, "/data/pic.bmp" grows from "/" to "/DATA", then to the full
    // name; ".." is taken as it stands.
    if (part != ".." && !Exists(candidate)) {
      auto match = MatchInDir(result.empty() ? "." : result, part);
      if (!match) return std::nullopt;
      candidate = result.empty() || result.back() == '/' ? result + *match : result + "/" + *match;
    }
    result = candidate;
    if (next == path.size()) break;
    // More path follows, if only a closing slash, so this part has to be a directory.
    if (!IsDirectory(result)) return std::nullopt;
  }
  return result.empty() ? std::nullopt : std::optional<std::string>(result);
}

bool FileExists(const std::string& path) {
  auto real = FindPathNoCase(path);
  if (!real) return false;
  struct stat st {};
  return ::stat(real->c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  auto real = FindPathNoCase(path);
  // On Linux fopen can open a directory for reading and only the read fails, so directories are
  // refused first.
  if (!real || IsDirectory(*real)) throw EFOpenError(path);
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(real->c_str(), "rb"), &std::fclose);
  if (!f) throw EFOpenError(path);
  // Sized from the file, then read straight in; a file that grows meanwhile is read on.
  std::vector<uint8_t> bytes;
  struct stat st {};
  // A reported size of 0 leaves the buffer empty, and the loop below reads whatever there is.
  if (::fstat(::fileno(f.get()), &st) == 0 && st.st_size > 0) bytes.resize(static_cast<size_t>(st.st_size));
  size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), f.get());
  bytes.resize(got);
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) bytes.insert(bytes.end(), buf, buf + n);
  // A short read means either the end or a failure; only ferror tells them apart.
  if (std::ferror(f.get())) throw EFOpenError(path);
  return bytes;
}

std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

std::string ExecutableDir() {
  std::string buf(4096, '\0');
  // readlink adds no terminator, so the count it returns sets the length.
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return ".";
  buf.resize(static_cast<size_t>(n));
  size_t slash = buf.rfind('/');
  if (slash == std::string::npos) return ".";
  // For a program in the root, an empty result would make JoinPath give a relative name.
  if (slash == 0) return "/";
  return buf.substr(0, slash);
}

}  // namespace tavro::platform
