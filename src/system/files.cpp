/*
 * Resolves paths written in any letter case to entries that exist, and reads whole regular files
 * under a size bound, through POSIX calls. A read goes in a fixed order: the path is resolved, the
 * page's provider is asked for the file in a browser build, and then it is opened, checked again
 * and read. Lookups answer a miss with nullopt or false, while a failed read throws EFOpenError.
 * Outside the browser the functions that prepare files or bytes just return true.
 */
#include "system/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "base/errors.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// The page's provider (tavro-page.js sets Module.tavroProvide): resolves to false when the
// file cannot be had; a path it does not know is one of the program's own, there already.
EM_ASYNC_JS(int, tavro_prepare_file, (const char* path), {
  if (!Module.tavroProvide) return 1;
  try {
    // The C++ caller stays suspended until the promise settles; a rejected one lands in the catch
    // and counts as not delivered.
    return (await Module.tavroProvide(UTF8ToString(path))) ? 1 : 0;
  } catch (e) {
    console.error("tavro: " + (e.message || e));
    return 0;
  }
});

// Declared without async, so the caller gets its answer at once; a page without the hook counts as
// having the bytes.
EM_JS(int, tavro_bytes_ready, (const char* path, double from, double to), {
  return !Module.tavroBytesReady || Module.tavroBytesReady(UTF8ToString(path), from, to) ? 1 : 0;
});

EM_ASYNC_JS(int, tavro_prepare_bytes, (const char* path, double from, double to, double ahead), {
  if (!Module.tavroPrepareBytes) return 1;
  try {
    return (await Module.tavroPrepareBytes(UTF8ToString(path), from, to, ahead)) ? 1 : 0;
  } catch (e) {
    console.error("tavro: " + (e.message || e));
    return 0;
  }
});
#endif

namespace tavro::platform {
namespace {

bool IsDirectory(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& p) {
  struct stat st {};
  // stat follows links, so a link whose target is gone counts as missing.
  return ::stat(p.c_str(), &st) == 0;
}

// The entry of `dir` that matches `name` without regard to case, if any.
std::optional<std::string> MatchInDir(const std::string& dir, const std::string& name) {
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.empty() ? "." : dir.c_str()), &::closedir);
  if (!d) return std::nullopt;
  while (dirent* e = ::readdir(d.get())) {
    // Directory order decides between entries that differ in case alone, such as README and
    // Readme.
    if (::strcasecmp(e->d_name, name.c_str()) == 0) return std::string(e->d_name);
  }
  return std::nullopt;
}

constexpr const char* kNotRegular = "not a regular file";
constexpr size_t kReadChunk = 64 * 1024;

std::string TooLarge(size_t max_bytes) {
  // A bound of 16777216 reads "16 MiB", one of 1000 reads "1000 bytes"; zero also divides evenly
  // and is kept for the bytes form.
  if (max_bytes != 0 && max_bytes % kMiB == 0) return "larger than " + std::to_string(max_bytes / kMiB) + " MiB";
  return "larger than " + std::to_string(max_bytes) + " bytes";
}

// An open file descriptor, closed when it goes.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  // A copy would close the same descriptor a second time, perhaps after its number had been
  // reused.
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  explicit operator bool() const { return fd_ >= 0; }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::optional<std::string> FindPathNoCase(const std::string& path) {
  if (path.empty()) return std::nullopt;
  // A path that exists as given keeps its spelling; only the walk below drops empty and "."
  // components.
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
    // The exact spelling is tried first, so a folder is scanned only for a component that differs.
    // With /mnt/DISC/A.AVI on disk, "/mnt/Disc/a.avi" keeps "/mnt", then takes "DISC" and "A.AVI"
    // from the scans. ".." is passed on for the system to resolve.
    if (part != ".." && !Exists(candidate)) {
      auto match = MatchInDir(result.empty() ? "." : result, part);
      if (!match) return std::nullopt;
      candidate = result.empty() || result.back() == '/' ? result + *match : result + "/" + *match;
    }
    result = candidate;
    // The last component may be of any kind; one followed by a slash, even a trailing one, must be
    // a folder.
    if (next == path.size()) break;
    if (!IsDirectory(result)) return std::nullopt;
  }
  return result.empty() ? std::nullopt : std::optional<std::string>(result);
}

bool FolderExists(const std::string& path) { return IsDirectory(path); }

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  // Inode numbers are unique only within one device, so both must agree.
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool FileExists(const std::string& path) {
  auto real = FindPathNoCase(path);
  if (!real) return false;
  struct stat st {};
  return ::stat(real->c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<uint8_t> ReadFileBytes(const std::string& path, size_t max_bytes) {
  auto real = FindPathNoCase(path);
  if (!real) throw EFOpenError(path);
  // Has to precede the open: in the browser the contents may not be there until the provider has
  // delivered them.
  if (!PrepareFile(*real)) throw EFOpenError(path);
  // Non-regular files are refused before they are opened (opening some devices acts on
  // them); the descriptor's own fstat below is what decides, as the entry may change.
  struct stat st {};
  if (::stat(real->c_str(), &st) == 0 && !S_ISREG(st.st_mode)) throw EFOpenError(path, kNotRegular);
  // O_NONBLOCK: a FIFO put in the file's place meanwhile must not wait for a writer.
  Fd fd(::open(real->c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) throw EFOpenError(path);
  if (::fstat(fd.get(), &st) != 0) throw EFOpenError(path);
  if (!S_ISREG(st.st_mode)) throw EFOpenError(path, kNotRegular);
  if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > max_bytes) throw EFOpenError(path, TooLarge(max_bytes));

  // Sized from the file, then read on until its end or one byte past the bound, so that a
  // file that grows meanwhile is still refused without being read whole.
  const size_t limit = max_bytes < SIZE_MAX ? max_bytes + 1 : max_bytes;
  // The spare byte lets an unchanged file reach its end without the buffer growing: 100 bytes get
  // a buffer of 101, one read can take them all and the next returns 0.
  std::vector<uint8_t> bytes(std::min(limit, static_cast<size_t>(st.st_size) + 1));
  size_t got = 0;
  for (;;) {
    if (got == bytes.size()) {
      if (bytes.size() == limit) break;
      // Doubles the buffer, or adds 64 KiB while it is smaller than that, but never goes past the
      // limit.
      bytes.resize(std::min(limit, bytes.size() + std::max<size_t>(bytes.size(), kReadChunk)));
    }
    ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
    // A signal arrived before any data did; nothing was consumed, so the read is repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw EFOpenError(path);
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  // The extra byte was filled, so the file grew past the bound after fstat measured it.
  if (got > max_bytes) throw EFOpenError(path, TooLarge(max_bytes));
  bytes.resize(got);
  return bytes;
}

const char* const kPathSeparators = "/";
bool PrepareFile(const std::string& real_path) {
#ifdef __EMSCRIPTEN__
  return tavro_prepare_file(real_path.c_str()) != 0;
#else
  (void)real_path;
  return true;
#endif
}

bool BytesReady(const std::string& real_path, uint64_t from, uint64_t to) {
#ifdef __EMSCRIPTEN__
  // Offsets cross to JavaScript as doubles, which hold whole numbers exactly up to 2^53.
  return tavro_bytes_ready(real_path.c_str(), static_cast<double>(from), static_cast<double>(to)) != 0;
#else
  (void)real_path, (void)from, (void)to;
  return true;
#endif
}

bool PrepareBytes(const std::string& real_path, uint64_t from, uint64_t to, uint64_t ahead) {
#ifdef __EMSCRIPTEN__
  return tavro_prepare_bytes(real_path.c_str(), static_cast<double>(from), static_cast<double>(to),
                             static_cast<double>(ahead)) != 0;
#else
  (void)real_path, (void)from, (void)to, (void)ahead;
  return true;
#endif
}

std::string JoinPath(const std::string& dir, const std::string& name) {
  // Adding a slash to an empty folder would turn a relative name into one at the root.
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

std::string ExecutableDir() {
  std::string buf(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return ".";
  // readlink writes no terminating NUL, so its count gives the length; without this the padding
  // would stay in the string.
  buf.resize(static_cast<size_t>(n));
  size_t slash = buf.rfind('/');
  if (slash == std::string::npos) return ".";
  // For "/app" the cut below would leave an empty string; "/usr/bin/app" gives "/usr/bin".
  if (slash == 0) return "/";
  return buf.substr(0, slash);
}

}  // namespace tavro::platform
