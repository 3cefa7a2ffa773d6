// A regular file opened for reading at any position, as the video and the disc image that
// holds it are read: one open, then reads at offsets, never a FIFO or a device waited on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tavro::platform {

class ReadOnlyFile {
 public:
  // nullptr when `path` (as given: no case-blind lookup) is not a regular file that can
  // be opened for reading.
  static std::unique_ptr<ReadOnlyFile> Open(const std::string& path);
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  uint64_t Size() const { return size_; }
  // Reads up to `n` bytes at `offset` without moving any shared position: the count read,
  // 0 at the end of the file, or -1 with the C library's error number in `error`.
  int64_t ReadAt(uint64_t offset, void* buf, size_t n, int& error) const;

 private:
  ReadOnlyFile() = default;
  intptr_t handle_ = -1;  // a descriptor, or a Windows HANDLE
  uint64_t size_ = 0;
};

}  // namespace tavro::platform
