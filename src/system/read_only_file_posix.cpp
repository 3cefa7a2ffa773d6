#include "system/read_only_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tavro::platform {

std::unique_ptr<ReadOnlyFile> ReadOnlyFile::Open(const std::string& path) {
  std::unique_ptr<ReadOnlyFile> file(new ReadOnlyFile());
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);  // a FIFO must not block the open
  if (fd < 0) return nullptr;
  file->handle_ = fd;
  // The descriptor's own fstat decides, so a file swapped for a FIFO or a device after a
  // look at its name is refused all the same.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return nullptr;
  file->size_ = static_cast<uint64_t>(st.st_size);
  return file;
}

ReadOnlyFile::~ReadOnlyFile() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

int64_t ReadOnlyFile::ReadAt(uint64_t offset, void* buf, size_t n, int& error) const {
  ssize_t got;
  do {
    got = ::pread(static_cast<int>(handle_), buf, n, static_cast<off_t>(offset));
  } while (got < 0 && errno == EINTR);
  if (got < 0) error = errno;
  return got;
}

}  // namespace tavro::platform
