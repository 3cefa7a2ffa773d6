// Files on Windows: names are UTF-8 in the program and UTF-16 at the system calls, and the
// file system already matches names without regard to case.
#include <windows.h>

#include <algorithm>
#include <vector>

#include "base/errors.h"
#include "system/files.h"
#include "system/win_text.h"

namespace tavro::platform {
namespace {

constexpr const char* kNotRegular = "not a regular file";
constexpr DWORD kReadChunk = 64 * 1024;

std::string TooLarge(size_t max_bytes) {
  if (max_bytes != 0 && max_bytes % kMiB == 0) return "larger than " + std::to_string(max_bytes / kMiB) + " MiB";
  return "larger than " + std::to_string(max_bytes) + " bytes";
}

DWORD Attributes(const std::string& path) { return ::GetFileAttributesW(WidePath(path).c_str()); }

class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (h_ != INVALID_HANDLE_VALUE) ::CloseHandle(h_);
  }
  explicit operator bool() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

}  // namespace

// The file system matches names without regard to case; what is left is to give each
// component the spelling it has on the disk, as the lookup does elsewhere (a copy's list of
// files, the trace's disc line).
std::optional<std::string> FindPathNoCase(const std::string& path) {
  if (path.empty() || Attributes(path) == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  // What comes before the first component stays: "C:\", "\\server\share\", "/", "".
  size_t start = 0;
  if (path.size() >= 2 && path[1] == ':') start = 2;
  else if (path.rfind("\\\\", 0) == 0 || path.rfind("//", 0) == 0) return path;  // a share: left as given
  while (start < path.size() && (path[start] == '/' || path[start] == '\\')) ++start;
  std::string out = path.substr(0, start);
  for (size_t pos = start; pos < path.size();) {
    size_t end = path.find_first_of("/\\", pos);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(pos, end - pos);
    std::string spelled = part;
    if (!part.empty() && part != "." && part != "..") {
      WIN32_FIND_DATAW found{};
      HANDLE h = ::FindFirstFileW(WidePath(out + part).c_str(), &found);
      if (h != INVALID_HANDLE_VALUE) {
        spelled = WideToUtf8(found.cFileName);
        ::FindClose(h);
      }
    }
    out += spelled;
    if (end < path.size()) out += path[end];
    pos = end + 1;
  }
  return out;
}

bool FileExists(const std::string& path) {
  const DWORD a = path.empty() ? INVALID_FILE_ATTRIBUTES : Attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY) && !(a & FILE_ATTRIBUTE_DEVICE);
}

// Every file of a Windows copy is on its disk already.
bool PrepareFile(const std::string&) { return true; }
bool BytesReady(const std::string&, uint64_t, uint64_t) { return true; }
bool PrepareBytes(const std::string&, uint64_t, uint64_t, uint64_t) { return true; }

bool FolderExists(const std::string& path) {
  const DWORD a = path.empty() ? INVALID_FILE_ATTRIBUTES : Attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool SameFile(const std::string& a, const std::string& b) {
  // The volume and the file's index on it name it; folders open with backup semantics.
  auto id = [](const std::string& p, BY_HANDLE_FILE_INFORMATION& info) {
    Handle h(::CreateFileW(WidePath(p).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return h && ::GetFileInformationByHandle(h.get(), &info);
  };
  BY_HANDLE_FILE_INFORMATION ia{}, ib{};
  return id(a, ia) && id(b, ib) && ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
         ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path, size_t max_bytes) {
  if (path.empty()) throw EFOpenError(path);
  const DWORD a = Attributes(path);
  if (a == INVALID_FILE_ATTRIBUTES) throw EFOpenError(path);
  if (a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) throw EFOpenError(path, kNotRegular);
  Handle h(::CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) throw EFOpenError(path);
  // The handle's own type decides, as the entry may have changed since it was looked at.
  if (::GetFileType(h.get()) != FILE_TYPE_DISK) throw EFOpenError(path, kNotRegular);
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(h.get(), &size) || size.QuadPart < 0) throw EFOpenError(path);
  if (static_cast<uint64_t>(size.QuadPart) > max_bytes) throw EFOpenError(path, TooLarge(max_bytes));

  // Read on until the end or one byte past the bound, as on every system.
  const size_t limit = max_bytes < SIZE_MAX ? max_bytes + 1 : max_bytes;
  std::vector<uint8_t> bytes(std::min(limit, static_cast<size_t>(size.QuadPart) + 1));
  size_t got = 0;
  for (;;) {
    if (got == bytes.size()) {
      if (bytes.size() == limit) break;
      bytes.resize(std::min(limit, bytes.size() + std::max<size_t>(bytes.size(), kReadChunk)));
    }
    const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - got, 0x40000000u));
    DWORD n = 0;
    if (!::ReadFile(h.get(), bytes.data() + got, want, &n, nullptr)) throw EFOpenError(path);
    if (n == 0) break;
    got += n;
  }
  if (got > max_bytes) throw EFOpenError(path, TooLarge(max_bytes));
  bytes.resize(got);
  return bytes;
}

const char* const kPathSeparators = "/\\";

// '/' as on every system (Windows takes either; WidePath makes it a backslash at the calls).
std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/' || dir.back() == '\\') return dir + name;
  return dir + "/" + name;
}

std::string ExecutableDir() {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return ".";
    if (n < buf.size()) {
      buf.resize(n);
      break;
    }
    buf.resize(buf.size() * 2);  // cut short: a longer path
  }
  std::string path = WideToUtf8(buf);
  if (path.rfind("\\\\?\\", 0) == 0 && path.rfind("\\\\?\\UNC\\", 0) != 0) path = path.substr(4);
  const size_t slash = path.find_last_of("\\/");
  if (slash == std::string::npos) return ".";
  if (slash == 2 && path[1] == ':') return path.substr(0, 3);  // C:\ keeps its backslash
  return path.substr(0, slash);
}

}  // namespace tavro::platform
