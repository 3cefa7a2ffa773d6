#include "system/read_only_file.h"

#include <windows.h>

#include <cerrno>

#include "system/win_text.h"

namespace tavro::platform {

std::unique_ptr<ReadOnlyFile> ReadOnlyFile::Open(const std::string& path) {
  std::unique_ptr<ReadOnlyFile> file(new ReadOnlyFile());
  HANDLE h = ::CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  file->handle_ = reinterpret_cast<intptr_t>(h);
  // The handle's own type decides: a disk file, not a pipe or a device.
  LARGE_INTEGER size{};
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !::GetFileSizeEx(h, &size) || size.QuadPart < 0)
    return nullptr;
  file->size_ = static_cast<uint64_t>(size.QuadPart);
  return file;
}

ReadOnlyFile::~ReadOnlyFile() {
  if (handle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

int64_t ReadOnlyFile::ReadAt(uint64_t offset, void* buf, size_t n, int& error) const {
  // One call reads at most what a DWORD counts; the caller asks again for the rest.
  const DWORD want = n > 0x40000000u ? 0x40000000u : static_cast<DWORD>(n);
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xffffffffu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  if (!::ReadFile(reinterpret_cast<HANDLE>(handle_), buf, want, &got, &at)) {
    if (::GetLastError() == ERROR_HANDLE_EOF) return 0;
    error = EIO;
    return -1;
  }
  return got;
}

}  // namespace tavro::platform
