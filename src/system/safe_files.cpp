/*
 * Reads, replaces and copies regular files while refusing links, FIFOs, devices and folders where
 * a file is expected. Each check on an opened file is made on its descriptor, so swapping the name
 * afterwards changes nothing. Apart from WriteRegularFile, which writes in place, new contents go
 * into a randomly named file in the destination folder and are renamed over the target once
 * complete; a failure on the way removes that file. WriteFolder confines its names to one open
 * folder, walking down from its descriptor a part at a time, and counts what it puts in place.
 */
#include "system/safe_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

namespace tavro::platform {
namespace {

// How many links FinalTarget follows before it calls the chain a loop (as the kernel does).
constexpr int kMaxLinks = 40;
// 1,048,576 bytes, the most that Copy holds in memory at once, however long the file is.
constexpr size_t kCopyChunk = size_t{1} << 20;

// Sole owner of a descriptor, closed on every way out of a scope; a negative number means there is
// none. Copying is deleted because two owners would close the same number twice.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { Reset(); }
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  explicit operator bool() const { return fd_ >= 0; }
  int get() const { return fd_; }
  // Gives the descriptor up without closing it.
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes it now, reporting what close says (a write can fail only here on some disks).
  bool Close() {
    // The number is forgotten before it is closed, so the destructor cannot close it again after
    // the system has handed it to another open.
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

std::string Why(int err) { return std::strerror(err); }

// Why an open for writing failed, in the user's words.
std::string OpenWhy(int err) {
  switch (err) {
    // O_NOFOLLOW makes the open of a link fail with ELOOP; O_NONBLOCK makes a write-only open of a
    // FIFO without a reader fail with ENXIO instead of waiting.
    case ELOOP: return "a symbolic link (not followed)";
    case ENXIO: return "not a regular file (a FIFO nobody reads)";
    case EISDIR: return "a folder";
    default: return Why(err);
  }
}

std::string KindOf(mode_t mode) {
  if (S_ISLNK(mode)) return "a symbolic link (not followed)";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "not a regular file (a FIFO)";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "not a regular file (a device)";
  return "not a regular file";
}

// One write may take only part of the bytes, so it goes on from where the last one stopped. On
// false, errno is still the failed write's, and part of the bytes may already be in the file.
bool WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Folder and last part: "a/b.txt" gives "a" and "b.txt", "/x" gives "/" and "x", and a bare "x"
// gives "." and "x", so the folder can always be opened.
std::pair<std::string, std::string> Split(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// A name beside `leaf` that no entry is likely to have, made anew on every call.
std::string NewName(const std::string& leaf) {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  // One generator for each thread, so concurrent calls need no lock.
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::string name = leaf + ".new-";
  // The array's size counts its closing zero, hence the minus one: 36 characters, and 36^6 =
  // 2,176,782,336 possible endings.
  for (int i = 0; i < 6; ++i) name += kChars[random() % (sizeof kChars - 1)];
  return name;
}

// Creates a new file in `dir` beside `leaf`: O_EXCL|O_NOFOLLOW, so nothing already there
// (a file, a link planted under the name) is opened. -1 with errno set on failure.
int CreateNew(int dir, const std::string& leaf, mode_t mode, std::string& name) {
  // Only a name already taken is worth another try; any other error is returned at once. On
  // success `name` holds the name that was created, which the caller needs for the rename or the
  // removal.
  for (int tries = 0; tries < 100; ++tries) {
    name = NewName(leaf);
    const int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// The parts of a name relative to a folder; empty when it is absolute or holds "", "." or
// "..".
std::vector<std::string> Parts(const std::string& rel) {
  std::vector<std::string> parts;
  if (rel.empty() || rel[0] == '/') return {};
  size_t pos = 0;
  // The bound includes the end itself so that a trailing slash is caught: for "a/" the second
  // round starts at 2, finds an empty part and refuses the name. For "a/b" the position ends at 4,
  // past the size of 3, and the loop stops.
  while (pos <= rel.size()) {
    size_t next = rel.find('/', pos);
    if (next == std::string::npos) next = rel.size();
    std::string part = rel.substr(pos, next - pos);
    if (part.empty() || part == "." || part == "..") return {};
    parts.push_back(std::move(part));
    pos = next + 1;
  }
  return parts;
}

}  // namespace

bool WriteRegularFile(const std::string& path, std::string_view bytes, std::string& error) {
  auto fail = [&](const std::string& why) {
    error = "cannot write " + path + ": " + why;
    return false;
  };
  // Refused before it is opened when the entry is already something else: opening some
  // devices acts on them. The descriptor's own fstat below is what decides.
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return fail(KindOf(st.st_mode));
  // There is no O_TRUNC here: nothing is cut until fstat has shown the opened entry to be a
  // regular file.
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
  if (!fd) return fail(OpenWhy(errno));
  if (::fstat(fd.get(), &st) != 0) return fail(Why(errno));
  if (!S_ISREG(st.st_mode)) return fail(KindOf(st.st_mode));
  if (::ftruncate(fd.get(), 0) != 0) return fail(Why(errno));
  if (!WriteAll(fd.get(), bytes.data(), bytes.size())) return fail(Why(errno));
  if (!fd.Close()) return fail(Why(errno));
  return true;
}

std::optional<std::string> ReadRegularFile(const std::string& path, size_t max_bytes, std::string& error) {
  error.clear();
  auto fail = [&](const std::string& why) -> std::optional<std::string> {
    error = "cannot read " + path + ": " + why;
    return std::nullopt;
  };
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    // A missing file is no error: the result is nullopt with `error` left empty, which is how a
    // caller tells it from a failed read.
    if (errno == ENOENT) return std::nullopt;
    return fail(Why(errno));
  }
  if (!S_ISREG(st.st_mode)) return fail(KindOf(st.st_mode));
  Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) return fail(OpenWhy(errno));
  if (::fstat(fd.get(), &st) != 0) return fail(Why(errno));
  if (!S_ISREG(st.st_mode)) return fail(KindOf(st.st_mode));
  const std::string too_large = "larger than " + std::to_string(max_bytes) + " bytes";
  if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > max_bytes) return fail(too_large);
  // Read on to one byte past the bound, so that a file that grows meanwhile is refused
  // without being read whole.
  std::string bytes(static_cast<size_t>(st.st_size) + 1, '\0');
  size_t got = 0;
  for (;;) {
    // A full buffer doubles, up to one byte past the bound. With a bound of 100 and a file of 40
    // bytes that keeps growing, the sizes are 41, 82 and 101; filling the last one shows that the
    // file is too large.
    if (got == bytes.size()) {
      if (bytes.size() > max_bytes) break;
      bytes.resize(std::min(max_bytes + 1, bytes.size() * 2));
    }
    const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(Why(errno));
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  if (got > max_bytes) return fail(too_large);
  bytes.resize(got);
  return bytes;
}

// Follows links at the end of the path by hand. A path that is no link, or where nothing stands,
// is returned as it is, so a dangling link yields the place where its file would be created.
std::optional<std::string> FinalTarget(const std::string& path) {
  std::string at = path;
  for (int links = 0; links <= kMaxLinks; ++links) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(at.c_str(), target.data(), target.size());
    // readlink cuts a long target without saying so, so a count that fills the buffer is treated
    // as a failure.
    if (n < 0 || static_cast<size_t>(n) >= target.size()) return std::nullopt;
    target.resize(static_cast<size_t>(n));
    // A relative target counts from the link's own folder: "conf/a" pointing to "../b" becomes
    // "conf/../b".
    at = target[0] == '/' ? target : Split(at).first + "/" + target;
  }
  return std::nullopt;
}

bool ReplaceFile(const std::string& path, std::string_view bytes, std::string& error, const ReplaceOptions& options) {
  // The rename below would replace a link itself, so the chain is followed first: the link stays
  // and the file it leads to is replaced.
  const auto target = FinalTarget(path);
  if (!target) {
    error = "cannot write " + path + ": its symbolic links lead round in a loop";
    return false;
  }
  const auto [folder, leaf] = Split(*target);
  auto fail = [&](const std::string& why) {
    error = "cannot write " + *target + (*target != path ? " (where " + path + " leads)" : "") + ": " + why;
    return false;
  };
  // Creating, renaming and removing all go through this one descriptor, so they act on the same
  // folder even if its path is changed meanwhile.
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return fail("its folder cannot be opened: " + Why(errno));
  struct stat old {};
  const bool had = ::fstatat(dir.get(), leaf.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (had && !S_ISREG(old.st_mode)) return fail(KindOf(old.st_mode));

  std::string name;
  // Private until it is complete; then the old file's permissions, or the usual ones.
  Fd file(CreateNew(dir.get(), leaf, had ? 0600 : static_cast<mode_t>(options.new_mode), name));
  if (!file) return fail("cannot make a new file beside it: " + Why(errno));
  // Callers turn errno into text before this runs, so the close and the removal cannot change the
  // reason reported.
  auto undo = [&](const std::string& why) {
    file.Reset();
    ::unlinkat(dir.get(), name.c_str(), 0);
    return fail(why);
  };
  if (!WriteAll(file.get(), bytes.data(), bytes.size())) return undo(Why(errno));
  // fchmod is not subject to the umask, so the old permissions are kept exactly. It follows the
  // write because writing can clear the set-user-ID and set-group-ID bits; the mask 07777 drops
  // the file type.
  if (had && ::fchmod(file.get(), old.st_mode & 07777) != 0) return undo("cannot keep its permissions: " + Why(errno));
  // The data must reach the disk before the rename does, or a crash could leave the name on an
  // incomplete file.
  if (options.sync && ::fsync(file.get()) != 0) return undo(Why(errno));
  if (!file.Close()) {
    ::unlinkat(dir.get(), name.c_str(), 0);
    return fail(Why(errno));
  }
  if (options.verify) {
    // The check sees the finished, closed file under its temporary path while the old one is still
    // in place. An empty answer accepts it; any other becomes the error as it stands.
    const std::string why = options.verify(folder + "/" + name);
    if (!why.empty()) {
      ::unlinkat(dir.get(), name.c_str(), 0);
      error = why;
      return false;
    }
  }
  // The rename swaps the entry in one step: whoever opens the name gets the whole old file or the
  // whole new one.
  if (::renameat(dir.get(), name.c_str(), dir.get(), leaf.c_str()) != 0) {
    const int err = errno;
    ::unlinkat(dir.get(), name.c_str(), 0);
    return fail(Why(err));
  }
  if (options.sync) ::fsync(dir.get());  // the rename itself; a folder that cannot be synced still has it
  return true;
}

// The folder's own path may lead through links; only names below it are held to the stricter walk.
// The path is kept beside the descriptor for messages and for the paths NewFileFor returns.
std::unique_ptr<WriteFolder> WriteFolder::Open(const std::string& path, bool create, std::string& error) {
  if (create) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec) {
      error = "cannot make " + path + ": " + ec.message();
      return nullptr;
    }
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot open the folder " + path + ": " + Why(errno);
    return nullptr;
  }
  return std::unique_ptr<WriteFolder>(new WriteFolder(fd, path));
}

WriteFolder::~WriteFolder() { ::close(fd_); }

bool WriteFolder::Empty() const {
  // Opened anew rather than duplicated, since a duplicate would share its reading position with
  // fd_, and closedir closes whatever descriptor it was given. A folder that cannot be read counts
  // as not empty.
  const int fd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  std::unique_ptr<DIR, int (*)(DIR*)> d(::fdopendir(fd), &::closedir);
  if (!d) {
    ::close(fd);
    return false;
  }
  while (const dirent* e = ::readdir(d.get()))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) return false;
  return true;
}

// Returns a descriptor, owned by the caller, of the folder that holds `rel`, or -1 with `error`
// set. For "a/b/c.txt" it opens "a", then "b" within it, and leaves "c.txt" in `leaf`. Going part
// by part with O_NOFOLLOW matters because a single open of "a/b" would follow a link at "a".
int WriteFolder::OpenParent(const std::string& rel, std::string& leaf, std::string& error, bool make) const {
  std::vector<std::string> parts = Parts(rel);
  if (parts.empty()) {
    error = "cannot write " + rel + " in " + path_ + ": not a name inside the folder";
    return -1;
  }
  leaf = parts.back();
  parts.pop_back();
  // A duplicate, so that moving down can close each folder behind it without closing fd_.
  Fd at(::dup(fd_));
  std::string so_far;
  for (const std::string& part : parts) {
    so_far += (so_far.empty() ? "" : "/") + part;
    // EEXIST passes here whatever the entry is; the open below refuses it unless it is a real
    // folder.
    if (make && ::mkdirat(at.get(), part.c_str(), 0777) != 0 && errno != EEXIST) {
      error = "cannot make " + path_ + "/" + so_far + ": " + Why(errno);
      return -1;
    }
    const int next = ::openat(at.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      const int err = errno;
      error = "cannot write into " + path_ + "/" + so_far + ": " +
              (err == ELOOP || err == ENOTDIR ? "a symbolic link or a file stands there (not followed)" : Why(err));
      return -1;
    }
    at.Reset(next);
  }
  return at.Release();
}

// Looks without making folders; a link in the file's place counts as no file.
bool WriteFolder::HasFile(const std::string& rel) const {
  std::string leaf, error;
  Fd dir(OpenParent(rel, leaf, error, false));
  struct stat st {};
  return dir && ::fstatat(dir.get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

// Gives no reason for nullopt, be it a missing file, a link or one past the bound. The size is
// taken once, so bytes added afterwards are not read.
std::optional<std::string> WriteFolder::Read(const std::string& rel, size_t max_bytes) const {
  std::string leaf, error;
  Fd dir(OpenParent(rel, leaf, error, false));
  if (!dir) return std::nullopt;
  Fd fd(::openat(dir.get(), leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat st {};
  if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > max_bytes)
    return std::nullopt;
  std::string bytes(static_cast<size_t>(st.st_size), '\0');
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

// The last step of Write, Copy and Commit. It takes charge of `temp`: the file is either renamed
// to `leaf` or removed.
bool WriteFolder::Place(int dir, const std::string& temp, const std::string& leaf, const std::string& rel,
                        std::string& error) {
  struct stat st {};
  const bool there = ::fstatat(dir, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (there && S_ISDIR(st.st_mode)) {
    ::unlinkat(dir, temp.c_str(), 0);
    error = "cannot write " + path_ + "/" + rel + ": a folder stands there";
    return false;
  }
  // A link in the file's place is replaced by the file, never written through.
  if (::renameat(dir, temp.c_str(), dir, leaf.c_str()) != 0) {
    const int err = errno;
    ::unlinkat(dir, temp.c_str(), 0);
    error = "cannot write " + path_ + "/" + rel + ": " + Why(err);
    return false;
  }
  // Counted only after the rename has succeeded; a replaced entry adds to both counts.
  ++written_;
  if (there) ++replaced_;
  return true;
}

bool WriteFolder::Write(const std::string& rel, std::string_view bytes, std::string& error) {
  std::string leaf, temp;
  Fd dir(OpenParent(rel, leaf, error));
  if (!dir) return false;
  Fd file(CreateNew(dir.get(), leaf, 0666, temp));
  if (!file) {
    error = "cannot write " + path_ + "/" + rel + ": " + Why(errno);
    return false;
  }
  // When the write fails, Close is not reached, so errno still belongs to the step that failed. It
  // is put into words before the cleanup can change it.
  if (!WriteAll(file.get(), bytes.data(), bytes.size()) || !file.Close()) {
    error = "cannot write " + path_ + "/" + rel + ": " + Why(errno);
    file.Reset();
    ::unlinkat(dir.get(), temp.c_str(), 0);
    return false;
  }
  return Place(dir.get(), temp, leaf, rel, error);
}

bool WriteFolder::Copy(const std::string& rel, const std::string& from, std::string& error, uint64_t offset,
                       std::optional<uint64_t> length) {
  // Unlike the destination, the source may be a link, which is followed; O_NONBLOCK keeps a FIFO
  // from holding up the open before fstat refuses it.
  Fd in(::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat st {};
  if (!in || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    error = "cannot copy " + from + ": " + (!in ? OpenWhy(errno) : KindOf(st.st_mode));
    return false;
  }
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  // Without a length the copy runs to the end: size 100 and offset 40 give 60. An offset of 120
  // gives 0 here and is refused just below.
  const uint64_t count = length.value_or(size > offset ? size - offset : 0);
  // Comparing with the remainder avoids the sum of offset and count, which could wrap round; the
  // first test keeps the subtraction from going below zero.
  if (offset > size || count > size - offset) {
    error = "cannot copy " + from + ": it ends before the " + std::to_string(count) + " bytes from " +
            std::to_string(offset);
    return false;
  }
  std::string leaf, temp;
  Fd dir(OpenParent(rel, leaf, error));
  if (!dir) return false;
  Fd file(CreateNew(dir.get(), leaf, 0666, temp));
  if (!file) {
    error = "cannot write " + path_ + "/" + rel + ": " + Why(errno);
    return false;
  }
  // At least one byte, so that the buffer is not empty when there is nothing to copy; a short file
  // gets no more than its own length.
  std::vector<char> buffer(static_cast<size_t>(std::min<uint64_t>(kCopyChunk, std::max<uint64_t>(count, 1))));
  uint64_t done = 0;
  std::string why;
  while (done < count && why.empty()) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(buffer.size(), count - done));
    const ssize_t n = ::pread(in.get(), buffer.data(), want, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    // The range was checked against the size at the start, so an early end means that the file has
    // shrunk since.
    if (n <= 0) why = n == 0 ? "it was cut short while being copied" : Why(errno);
    else if (!WriteAll(file.get(), buffer.data(), static_cast<size_t>(n))) why = Why(errno);
    else done += static_cast<uint64_t>(n);
  }
  if (why.empty() && !file.Close()) why = Why(errno);
  if (!why.empty()) {
    error = "cannot copy " + from + " to " + path_ + "/" + rel + ": " + why;
    file.Reset();
    ::unlinkat(dir.get(), temp.c_str(), 0);
    return false;
  }
  return Place(dir.get(), temp, leaf, rel, error);
}

// Makes an empty file beside the destination and returns its path for other code to fill; the
// descriptor is closed on return. The caller then passes the path to Commit with the same `rel`,
// or to Discard. For "a/b.txt" the path ends in "a/b.txt.new-" and six random characters.
std::optional<std::string> WriteFolder::NewFileFor(const std::string& rel, std::string& error) {
  std::string leaf, temp;
  Fd dir(OpenParent(rel, leaf, error));
  if (!dir) return std::nullopt;
  Fd file(CreateNew(dir.get(), leaf, 0666, temp));
  if (!file) {
    error = "cannot write " + path_ + "/" + rel + ": " + Why(errno);
    return std::nullopt;
  }
  // Split answers "." for a name without a folder, which is left out of the path.
  const std::string folder = Split(rel).first;
  return path_ + "/" + (folder == "." ? "" : folder + "/") + temp;
}

// Only the last part of `new_file` is used, and it is looked up in the folder of `rel`, so both
// must lie in the same folder.
bool WriteFolder::Commit(const std::string& new_file, const std::string& rel, std::string& error) {
  std::string leaf;
  Fd dir(OpenParent(rel, leaf, error));
  if (!dir) return false;
  return Place(dir.get(), Split(new_file).second, leaf, rel, error);
}

// Removes the file by its full path; a failure is ignored.
void WriteFolder::Discard(const std::string& new_file) { ::unlink(new_file.c_str()); }

}  // namespace tavro::platform
