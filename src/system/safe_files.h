// Writing files without being led astray: nothing is written through a symbolic link, a
// FIFO or a device, a file that replaces another is made beside it under a new name and
// renamed over it, and whatever is refused says why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tavro::platform {

// Writes `bytes` to `path` in place, as the title's files are read: only a regular file
// (created when missing) is written, never through a symbolic link; the file is opened
// without waiting (a FIFO without a reader is refused at once, one with a reader by its
// type) and checked before it is emptied. False with `error` set when it cannot.
bool WriteRegularFile(const std::string& path, std::string_view bytes, std::string& error);

// Reads a whole regular file at exactly `path` (no lookup without regard to case), of at
// most `max_bytes`, opened without following a symbolic link and without waiting.
// nullopt and `error` empty when nothing is there; nullopt with `error` set when something
// is there that cannot be read (a link, not a regular file, too large, unreadable).
std::optional<std::string> ReadRegularFile(const std::string& path, size_t max_bytes, std::string& error);

// The file a path finally names: `path` itself, or when it is a symbolic link, the file at
// the end of its chain of links (which need not exist). nullopt for a loop of links.
std::optional<std::string> FinalTarget(const std::string& path);

struct ReplaceOptions {
  // Flush the file and its folder to the disc before returning (settings: a crash must not
  // leave an empty file).
  bool sync = true;
  // The new file's permissions when none is there yet (the process's umask applies);
  // a file that is replaced keeps its own.
  unsigned new_mode = 0666;
  // Looks at the new file, complete under its own name, before it replaces the old one
  // (reads it back as its reader will); a non-empty answer stops the replacement with that
  // answer as the error.
  std::function<std::string(const std::string& new_file)> verify;
};

// Replaces the file at `path` by `bytes` at once: a new file is created in the same folder
// with O_EXCL|O_NOFOLLOW (so no file or link already there is ever written), written,
// given the old file's permissions, and renamed over the old one. When `path` is a
// symbolic link, the file it leads to is replaced and the link stays. A reader sees the old
// content or the new, never a mix. False with `error` set; the old file is then untouched
// and nothing is left behind.
bool ReplaceFile(const std::string& path, std::string_view bytes, std::string& error, const ReplaceOptions& options = {});

// A folder into which files are written by names relative to it ("drives/d/intro.webm"),
// never through a symbolic link: every folder on the way is opened with O_NOFOLLOW, and
// each file is made under a new name beside its place and renamed into it (a link in its
// place is replaced, not followed). Names with "..", "." or an absolute path are refused.
class WriteFolder {
 public:
  // Opens (and with `create`, makes) the folder at `path`. The path itself may pass through
  // links the user chose; what lies inside it is never followed.
  static std::unique_ptr<WriteFolder> Open(const std::string& path, bool create, std::string& error);
  ~WriteFolder();
  WriteFolder(const WriteFolder&) = delete;
  WriteFolder& operator=(const WriteFolder&) = delete;

  const std::string& Path() const { return path_; }
  // True when the folder holds no entry.
  bool Empty() const;
  // True when `rel` names a regular file here, reached without a link.
  bool HasFile(const std::string& rel) const;
  // The file `rel`, reached without a link, read whole when it is a regular file of at
  // most `max_bytes`; nullopt otherwise.
  std::optional<std::string> Read(const std::string& rel, size_t max_bytes) const;

  // Writes `bytes` as the file `rel`, making its folders.
  bool Write(const std::string& rel, std::string_view bytes, std::string& error);
  // Copies the regular file `from` as `rel`: all of it, or `length` bytes from `offset`
  // (a file inside a disc image). `from` is the caller's choice and may be reached through
  // a link; a FIFO or a device there is refused without waiting.
  bool Copy(const std::string& rel, const std::string& from, std::string& error, uint64_t offset = 0,
            std::optional<uint64_t> length = std::nullopt);

  // For a writer that needs a path of its own (a library that opens files by name): makes an
  // empty new file beside `rel` and returns its full path; Commit renames it into place,
  // Discard removes it.
  std::optional<std::string> NewFileFor(const std::string& rel, std::string& error);
  bool Commit(const std::string& new_file, const std::string& rel, std::string& error);
  void Discard(const std::string& new_file);

  // Files written (Write, Copy, Commit) and how many of them replaced a file.
  int Written() const { return written_; }
  int Replaced() const { return replaced_; }

 private:
  WriteFolder(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  // The folder holding `rel`'s last part, opened (made on the way when `make`), and that
  // part; -1 with `error` set when it cannot be reached without a link.
  int OpenParent(const std::string& rel, std::string& leaf, std::string& error, bool make = true) const;
  bool Place(int dir, const std::string& temp, const std::string& leaf, const std::string& rel, std::string& error);

  int fd_;
  std::string path_;
  int written_ = 0;
  int replaced_ = 0;
};

}  // namespace tavro::platform
