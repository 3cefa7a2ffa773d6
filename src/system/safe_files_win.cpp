// The safe writes on Windows: the same promises as on POSIX systems, kept with the wide
// system calls. A reparse point (a symbolic link or a junction) is never written through
// nor walked into; a file that replaces another is made under a new name beside it
// (CREATE_NEW) and moved over it; only disk files are read or written (no pipe, no device).
#include "system/safe_files.h"

#include <windows.h>
// windows.h names its own ReplaceFile (a macro for ReplaceFileW); ours is meant here.
#undef ReplaceFile

#include <algorithm>
#include <filesystem>
#include <random>
#include <vector>

#include "system/files.h"
#include "system/win_text.h"

namespace tavro::platform {
namespace {

// Turns requests to read, replace or copy files into Win32 calls on UTF-8 paths that are widened
// at each call. The path's attributes are looked at first, and OpenDiskFile looks again at the
// opened handle. ReplaceFile resolves links, fills a new file beside the target, lets the caller
// verify it and moves it over; WriteRegularFile writes in place instead. WriteFolder keeps a root
// path and two counters, and ParentOf checks the way below that root anew for each call. Its
// writes run in a fixed order: NewFileFor, fill and close the file, then Commit or Discard; Write
// and Copy go through that sequence themselves.
constexpr int kMaxLinks = 40;
// One MiB. WriteFile and ReadFile take a DWORD length, so larger sizes are cut to this, and Copy's
// buffer has the same size.
constexpr DWORD kCopyChunk = DWORD{1} << 20;

// Owns one Win32 handle and closes it at the end of the scope. The empty value is
// INVALID_HANDLE_VALUE, which is what CreateFileW returns on failure, not null. Copying is deleted
// because two owners would close the same handle twice.
class Handle {
 public:
  explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { Close(); }
  explicit operator bool() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }
  // Forgets the handle before closing it, so the destructor, which calls this too, cannot close it
  // a second time. Closing an empty Handle counts as success. The writers check the result, since
  // a failed close means the write cannot be relied on.
  bool Close() {
    const HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    return h == INVALID_HANDLE_VALUE || CloseHandle(h) != 0;
  }

 private:
  HANDLE h_;
};

// Turns a system error code into UTF-8 text without the line end and full stop the system adds:
// code 5 gives "Access is denied" on an English system. A code without a text becomes "error" and
// its number. FormatMessageW allocates the buffer itself here, so it is given back with LocalFree.
std::string Why(DWORD err) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, err, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring w = n && text ? std::wstring(text, n) : L"error " + std::to_wstring(err);
  if (text) LocalFree(text);
  while (!w.empty() && (w.back() == L'\n' || w.back() == L'\r' || w.back() == L'.')) w.pop_back();
  return WideToUtf8(w);
}

// What is at `path` without following a reparse point: nothing (INVALID_FILE_ATTRIBUTES),
// or its attributes.
DWORD AttributesOf(const std::string& path) { return GetFileAttributesW(WidePath(path).c_str()); }

// Why what is at `path` cannot be written or read as a regular file; empty when it can (or
// nothing is there).
std::string RefusedKind(DWORD attributes) {
  if (attributes == INVALID_FILE_ATTRIBUTES) return "";
  // Tested before the folder bit because a junction or a link to a folder carries both bits, and
  // it has to be reported as a link.
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return "a symbolic link (not followed)";
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "a folder";
  if (attributes & FILE_ATTRIBUTE_DEVICE) return "not a regular file (a device)";
  return "";
}

// Writes in chunks of at most kCopyChunk and moves on by what was really written, so a short write
// is continued. 2.5 MiB goes out as 1, 1 and 0.5 MiB. A write that succeeds with 0 bytes counts as
// failure, or the loop would not end. With n at 0 nothing is called and the result is true.
bool WriteAll(HANDLE h, const char* p, size_t n) {
  while (n > 0) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(n, kCopyChunk));
    DWORD written = 0;
    if (!WriteFile(h, p, chunk, &written, nullptr) || written == 0) return false;
    p += written;
    n -= written;
  }
  return true;
}

// Opens a file at `path` as it is (FILE_FLAG_OPEN_REPARSE_POINT: a link is opened as
// itself, never followed), only when it is a file on a disk.
HANDLE OpenDiskFile(const std::string& path, DWORD access, DWORD disposition, std::string& why) {
  HANDLE h = CreateFileW(WidePath(path).c_str(), access, FILE_SHARE_READ, nullptr, disposition,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    // Read at once, before another system call can change the thread's last error.
    why = Why(GetLastError());
    return h;
  }
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    why = "not a regular file (a pipe or a device)";
    return INVALID_HANDLE_VALUE;
  }
  // Asks the handle, not the path: a link put there after the caller looked at the attributes is
  // still noticed, because the flag above opened the link itself.
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(h, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    CloseHandle(h);
    why = "a symbolic link (not followed)";
    return INVALID_HANDLE_VALUE;
  }
  return h;
}

// Appends ".new-" and six random characters, so "intro.webm" may become "intro.webm.new-k3x9ab".
// The name may still collide; it is CREATE_NEW in CreateNewBeside that guarantees a new file. The
// generator is per thread and so needs no lock.
std::string NewName(const std::string& leaf) {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::string name = leaf + ".new-";
  // The -1 leaves out the string's closing NUL, so the index runs from 0 to 35.
  for (int i = 0; i < 6; ++i) name += kChars[random() % (sizeof kChars - 1)];
  return name;
}

// A new file beside `path` (CREATE_NEW: nothing already there is opened); its name in `made`.
HANDLE CreateNewBeside(const std::string& folder, const std::string& leaf, std::string& made, std::string& why) {
  for (int tries = 0; tries < 100; ++tries) {
    made = JoinPath(folder, NewName(leaf));
    // Share mode 0 keeps others from opening the file while this handle is open. It must be closed
    // before the file is verified, opened again by name or moved.
    HANDLE h = CreateFileW(WidePath(made).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) return h;
    // Only a taken name is worth another try; other errors, such as a missing folder, would come
    // back for each new name. On failure `made` holds the last name tried, which may be somebody
    // else's file, so callers must not delete it.
    if (GetLastError() != ERROR_FILE_EXISTS) {
      why = Why(GetLastError());
      return h;
    }
  }
  why = "no new name was free";
  return INVALID_HANDLE_VALUE;
}

// Renames `from` over `to`, and on failure deletes `from`, so callers have nothing left to remove.
// The error is read before DeleteFileW, which could overwrite it. MOVEFILE_WRITE_THROUGH makes the
// call wait until the move has reached the disk.
bool MoveOver(const std::string& from, const std::string& to, std::string& why) {
  if (MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  why = Why(GetLastError());
  DeleteFileW(WidePath(from).c_str());
  return false;
}

// Splits at the last separator of either kind: "a/b.txt" gives "a" and "b.txt", a bare "b.txt"
// gives "." and "b.txt", and "/b.txt" keeps "/" as its folder.
std::pair<std::string, std::string> Split(const std::string& path) {
  const size_t sep = path.find_last_of("/\\");
  if (sep == std::string::npos) return {".", path};
  return {sep == 0 ? path.substr(0, 1) : path.substr(0, sep), path.substr(sep + 1)};
}

// The parts of a name relative to a folder; empty when it is absolute or holds "", "." or "..".
std::vector<std::string> Parts(const std::string& rel) {
  std::vector<std::string> parts;
  // A colon is refused anywhere: "C:x" would leave the folder for a drive, and "file:name" would
  // address a named stream of a file.
  if (rel.empty() || rel[0] == '/' || rel[0] == '\\' || rel.find(':') != std::string::npos) return {};
  size_t pos = 0;
  // The <= lets a trailing separator be seen: for "a/" the second round starts at 2, the string's
  // size, finds an empty part and refuses the name. "a/b" ends with pos at 4, past its size of 3.
  while (pos <= rel.size()) {
    size_t next = rel.find_first_of("/\\", pos);
    if (next == std::string::npos) next = rel.size();
    std::string part = rel.substr(pos, next - pos);
    if (part.empty() || part == "." || part == "..") return {};
    parts.push_back(std::move(part));
    pos = next + 1;
  }
  return parts;
}

// Goes through char8_t so that the bytes are taken as UTF-8; a path built from plain char would be
// read in the process's narrow encoding.
std::filesystem::path U8Path(const std::string& s) { return std::filesystem::path(std::u8string(s.begin(), s.end())); }

std::string U8String(const std::filesystem::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

}  // namespace

// Works on the file itself, without a new file beside it, so a failure after the emptying leaves
// it empty or partly written. ReplaceFile is the one that keeps the old content until the end.
bool WriteRegularFile(const std::string& path, std::string_view bytes, std::string& error) {
  auto fail = [&](const std::string& why) {
    error = "cannot write " + path + ": " + why;
    return false;
  };
  if (std::string kind = RefusedKind(AttributesOf(path)); !kind.empty()) return fail(kind);
  std::string why;
  // OPEN_ALWAYS creates a missing file but leaves the content of an existing one alone, so a file
  // refused by OpenDiskFile has lost nothing.
  Handle h(OpenDiskFile(path, GENERIC_WRITE, OPEN_ALWAYS, why));
  if (!h) return fail(why);
  // Emptied only once it is known to be a file of the disk.
  if (SetFilePointer(h.get(), 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER || !SetEndOfFile(h.get()))
    return fail(Why(GetLastError()));
  if (!WriteAll(h.get(), bytes.data(), bytes.size()) || !h.Close()) return fail(Why(GetLastError()));
  return true;
}

std::optional<std::string> ReadRegularFile(const std::string& path, size_t max_bytes, std::string& error) {
  error.clear();
  const DWORD attributes = AttributesOf(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  if (std::string kind = RefusedKind(attributes); !kind.empty()) {
    error = "cannot read " + path + ": " + kind;
    return std::nullopt;
  }
  std::string why;
  Handle h(OpenDiskFile(path, GENERIC_READ, OPEN_EXISTING, why));
  if (!h) {
    error = "cannot read " + path + ": " + why;
    return std::nullopt;
  }
  LARGE_INTEGER size{};
  // Checked before the buffer is allocated, so the limit also bounds the memory used. A file of
  // exactly max_bytes is accepted.
  if (!GetFileSizeEx(h.get(), &size) || size.QuadPart < 0 || static_cast<uint64_t>(size.QuadPart) > max_bytes) {
    error = "cannot read " + path + ": larger than " + std::to_string(max_bytes) + " bytes";
    return std::nullopt;
  }
  std::string out(static_cast<size_t>(size.QuadPart), '\0');
  size_t done = 0;
  while (done < out.size()) {
    DWORD got = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(out.size() - done, kCopyChunk));
    // A read of 0 bytes before the measured size is reached is a failure; going on would loop for
    // ever, and stopping quietly would return a tail of zero bytes.
    if (!ReadFile(h.get(), out.data() + done, chunk, &got, nullptr) || got == 0) {
      error = "cannot read " + path + ": " + Why(GetLastError());
      return std::nullopt;
    }
    done += got;
  }
  return out;
}

// Follows one link per round, at most kMaxLinks rounds. A path that is no link, or where nothing
// is, is returned at once. A chain of 39 links still resolves, as the 40th round finds its end; 40
// links or a loop give nullopt.
std::optional<std::string> FinalTarget(const std::string& path) {
  std::filesystem::path p = U8Path(path);
  for (int i = 0; i < kMaxLinks; ++i) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(p, ec))) return U8String(p);
    const std::filesystem::path to = std::filesystem::read_symlink(p, ec);
    // A link that cannot be read is returned as it stands; ReplaceFile then refuses it by its
    // attributes.
    if (ec) return U8String(p);
    // A relative link is meant from the folder the link lies in, not from the current folder.
    p = to.is_absolute() ? to : p.parent_path() / to;
  }
  return std::nullopt;
}

bool ReplaceFile(const std::string& path, std::string_view bytes, std::string& error, const ReplaceOptions& options) {
  const auto target = FinalTarget(path);
  if (!target) {
    error = "cannot write " + path + ": its symbolic links lead round in a loop";
    return false;
  }
  auto fail = [&](const std::string& why) {
    error = "cannot write " + *target + ": " + why;
    return false;
  };
  if (std::string kind = RefusedKind(AttributesOf(*target)); !kind.empty()) return fail(kind);
  const auto [folder, leaf] = Split(*target);
  std::string made, why;
  Handle h(CreateNewBeside(folder, leaf, made, why));
  if (!h) return fail(why);
  bool ok = WriteAll(h.get(), bytes.data(), bytes.size());
  if (ok && options.sync) ok = FlushFileBuffers(h.get()) != 0;
  // Saved before Close, which may change the last error. If it is 0 although `ok` ends up false,
  // the close itself failed and its error is read further down.
  const DWORD err = ok ? 0 : GetLastError();
  // Close stands first so that it runs even after a failed write; the file could not be deleted
  // while this handle is open.
  ok = h.Close() && ok;
  if (!ok) {
    DeleteFileW(WidePath(made).c_str());
    return fail(Why(err ? err : GetLastError()));
  }
  // Runs on the closed file, so the callback can open it by name, and before the move, so a
  // refusal leaves the old file as it was. The answer becomes the error unchanged, without the
  // "cannot write" prefix.
  if (options.verify) {
    if (std::string refused = options.verify(made); !refused.empty()) {
      DeleteFileW(WidePath(made).c_str());
      error = refused;
      return false;
    }
  }
  return MoveOver(made, *target, why) || fail(why);
}

// The folder is kept by its path: Windows has no descriptor-relative calls, so each step
// below checks that no folder on the way is a reparse point.
std::unique_ptr<WriteFolder> WriteFolder::Open(const std::string& path, bool create, std::string& error) {
  std::error_code ec;
  if (create) std::filesystem::create_directories(U8Path(path), ec);
  if (!std::filesystem::is_directory(U8Path(path), ec)) {
    error = "cannot open the folder " + path + ": " + (ec ? ec.message() : std::string("not a folder"));
    return nullptr;
  }
  // The descriptor stays -1, as it has no use here. The constructor is private, which rules out
  // std::make_unique.
  return std::unique_ptr<WriteFolder>(new WriteFolder(-1, path));
}

WriteFolder::~WriteFolder() = default;

bool WriteFolder::Empty() const {
  std::error_code ec;
  // The iterator does not list "." and "..", so a folder with no entries of its own compares equal
  // to the end.
  return std::filesystem::directory_iterator(U8Path(path_), ec) == std::filesystem::directory_iterator();
}

namespace {

// The folder that holds `rel`'s last part, under `root`, made on the way when `make`; empty
// with `why` set when a part of the way is a reparse point or not a folder.
std::optional<std::string> ParentOf(const std::string& root, const std::string& rel, std::string& leaf, std::string& why,
                                    bool make) {
  const std::vector<std::string> parts = Parts(rel);
  if (parts.empty()) {
    why = "not a name inside the folder";
    return std::nullopt;
  }
  std::string dir = root;
  // Stops before the last part. For "drives/d/intro.webm" it checks "drives", then "drives/d", and
  // the leaf is "intro.webm"; a single-part name skips the loop and yields the root, which is not
  // checked itself.
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    dir = JoinPath(dir, parts[i]);
    DWORD a = AttributesOf(dir);
    if (a == INVALID_FILE_ATTRIBUTES && make) {
      // Someone else may have made the folder since the look above, so "already exists" is no
      // error. The attributes are then read again, so whatever stands there now goes through the
      // same check below.
      if (!CreateDirectoryW(WidePath(dir).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        why = Why(GetLastError());
        return std::nullopt;
      }
      a = AttributesOf(dir);
    }
    if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_REPARSE_POINT) || !(a & FILE_ATTRIBUTE_DIRECTORY)) {
      why = dir + " is " + (a == INVALID_FILE_ATTRIBUTES ? "missing" : RefusedKind(a).empty() ? "not a folder" : RefusedKind(a));
      return std::nullopt;
    }
  }
  leaf = parts.back();
  return dir;
}

}  // namespace

bool WriteFolder::HasFile(const std::string& rel) const {
  std::string leaf, why;
  const auto dir = ParentOf(path_, rel, leaf, why, false);
  if (!dir) return false;
  const DWORD a = AttributesOf(JoinPath(*dir, leaf));
  // RefusedKind is also empty for a missing path, so absence needs its own test.
  return a != INVALID_FILE_ATTRIBUTES && RefusedKind(a).empty();
}

// The reason for a failure is dropped: the caller cannot tell a missing file from a refused one.
// ReadRegularFile does the link check for the last part.
std::optional<std::string> WriteFolder::Read(const std::string& rel, size_t max_bytes) const {
  std::string leaf, why;
  const auto dir = ParentOf(path_, rel, leaf, why, false);
  if (!dir) return std::nullopt;
  std::string error;
  return ReadRegularFile(JoinPath(*dir, leaf), max_bytes, error);
}

// The handle closes on return, which lets the writer open the empty file by its name. The file
// then belongs to the caller, who must end with Commit or Discard; the destructor does not remove
// it.
std::optional<std::string> WriteFolder::NewFileFor(const std::string& rel, std::string& error) {
  std::string leaf, why;
  const auto dir = ParentOf(path_, rel, leaf, why, true);
  if (!dir) {
    error = "cannot write " + JoinPath(path_, rel) + ": " + why;
    return std::nullopt;
  }
  std::string made;
  Handle h(CreateNewBeside(*dir, leaf, made, why));
  if (!h) {
    error = "cannot write " + JoinPath(path_, rel) + ": " + why;
    return std::nullopt;
  }
  return made;
}

// Takes over `new_file` whatever happens: it is moved into place, or removed on failure by Discard
// or MoveOver. The writer must have closed it first. The way to `rel` is checked again, since it
// may have changed after NewFileFor.
bool WriteFolder::Commit(const std::string& new_file, const std::string& rel, std::string& error) {
  std::string leaf, why;
  const auto dir = ParentOf(path_, rel, leaf, why, true);
  if (!dir) {
    Discard(new_file);
    error = "cannot write " + JoinPath(path_, rel) + ": " + why;
    return false;
  }
  const std::string place = JoinPath(*dir, leaf);
  // Read before the move, because afterwards something is there in either case and the count of
  // replaced files could not be told.
  const DWORD before = AttributesOf(place);
  if (before != INVALID_FILE_ATTRIBUTES && (before & FILE_ATTRIBUTE_DIRECTORY) && !(before & FILE_ATTRIBUTE_REPARSE_POINT)) {
    Discard(new_file);
    error = "cannot write " + place + ": a folder";
    return false;
  }
  // A link in the file's place is replaced by the file, not followed.
  if (before != INVALID_FILE_ATTRIBUTES && (before & FILE_ATTRIBUTE_REPARSE_POINT)) {
    // A link to a folder or a junction is removed with RemoveDirectoryW, as DeleteFileW does not
    // take folders. This removes the link and leaves the folder it leads to alone.
    if (before & FILE_ATTRIBUTE_DIRECTORY) RemoveDirectoryW(WidePath(place).c_str());
    else DeleteFileW(WidePath(place).c_str());
  }
  if (!MoveOver(new_file, place, why)) {
    error = "cannot write " + place + ": " + why;
    return false;
  }
  ++written_;
  // A replaced link counts too, as `before` holds its attributes.
  if (before != INVALID_FILE_ATTRIBUTES) ++replaced_;
  return true;
}

void WriteFolder::Discard(const std::string& new_file) { DeleteFileW(WidePath(new_file).c_str()); }

bool WriteFolder::Write(const std::string& rel, std::string_view bytes, std::string& error) {
  const auto made = NewFileFor(rel, error);
  if (!made) return false;
  {
    // OPEN_EXISTING, because NewFileFor has already made the file; it is empty, so nothing needs
    // cutting off.
    Handle h(CreateFileW(WidePath(*made).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // On success the handle is closed here, ahead of Commit: it shares nothing, and an open one
    // would block the rename.
    if (!h || !WriteAll(h.get(), bytes.data(), bytes.size()) || !h.Close()) {
      error = "cannot write " + JoinPath(path_, rel) + ": " + Why(GetLastError());
      Discard(*made);
      return false;
    }
  }
  return Commit(*made, rel, error);
}

// Checks the source and the range before NewFileFor, so a refused request makes neither a folder
// nor a file. The bytes then pass through one buffer into the new file, which Commit puts in
// place.
bool WriteFolder::Copy(const std::string& rel, const std::string& from, std::string& error, uint64_t offset,
                       std::optional<uint64_t> length) {
  std::string why;
  // `from` is the caller's choice and may be reached through a link: opened as usual, but
  // only a file of the disk is copied.
  Handle in(CreateFileW(WidePath(from).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!in || GetFileType(in.get()) != FILE_TYPE_DISK) {
    error = "cannot copy " + from + ": " + (in ? std::string("not a regular file") : Why(GetLastError()));
    return false;
  }
  LARGE_INTEGER size{};
  GetFileSizeEx(in.get(), &size);
  const uint64_t total = static_cast<uint64_t>(size.QuadPart);
  // Comes first so that total - offset below cannot wrap round. An offset equal to the size is
  // allowed and, without a length, gives an empty file.
  if (offset > total) {
    error = "cannot copy " + from + ": it ends before byte " + std::to_string(offset);
    return false;
  }
  uint64_t left = length.value_or(total - offset);
  // Compared by subtraction, as offset + left could overflow. With 1000 bytes, offset 900 and
  // length 200, 200 exceeds the 100 that remain, and the error names byte 1100.
  if (left > total - offset) {
    error = "cannot copy " + from + ": it ends before byte " + std::to_string(offset + left);
    return false;
  }
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(offset);
  SetFilePointerEx(in.get(), at, nullptr, FILE_BEGIN);
  const auto made = NewFileFor(rel, error);
  if (!made) return false;
  {
    Handle out(CreateFileW(WidePath(*made).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    std::vector<char> buffer(kCopyChunk);
    bool ok = static_cast<bool>(out);
    while (ok && left > 0) {
      DWORD got = 0;
      const DWORD want = static_cast<DWORD>(std::min<uint64_t>(left, kCopyChunk));
      // Writes what was read, which may be less than asked for. `got` is at most `left`, so the
      // subtraction ends exactly at 0; a source that ends early gives 0 bytes and fails.
      ok = ReadFile(in.get(), buffer.data(), want, &got, nullptr) && got > 0 && WriteAll(out.get(), buffer.data(), got);
      left -= got;
    }
    if (!ok || !out.Close()) {
      error = "cannot copy " + from + " to " + JoinPath(path_, rel) + ": " + Why(GetLastError());
      Discard(*made);
      return false;
    }
  }
  return Commit(*made, rel, error);
}

}  // namespace tavro::platform
