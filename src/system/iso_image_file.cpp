// A disc image as a file on the disk: read through a stream opened in binary mode, each
// read a positioned read of a known size.
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

#include "system/iso_image.h"

namespace tavro::platform {
namespace {

// Names are UTF-8 in the program; Windows takes them as wide characters.
std::filesystem::path NativePath(const std::string& utf8) {
#ifdef _WIN32
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
#else
  return std::filesystem::path(utf8);
#endif
}

// The image file, read through a stream opened in binary mode.
class ImageFile final : public ImageBytes {
 public:
  // nullptr when `path` is no regular file or cannot be opened. A FIFO is refused before it
  // is opened, as opening one would wait for a writer.
  static std::unique_ptr<ImageFile> Open(const std::string& path) {
    std::filesystem::path p;
    try {
      p = NativePath(path);
    } catch (const std::exception&) {
      return nullptr;  // a name that is no UTF-8 names no file
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(p, ec)) return nullptr;
    const uint64_t size = std::filesystem::file_size(p, ec);
    if (ec) return nullptr;
    auto file = std::unique_ptr<ImageFile>(new ImageFile(p, size));
    if (!file->in_) return nullptr;
    return file;
  }
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, uint8_t* out, size_t n) override {
    if (offset > size_ || n > size_ - offset) return false;
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(offset));
    in_.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(n));
    return in_.gcount() == static_cast<std::streamsize>(n);
  }

 private:
  ImageFile(const std::filesystem::path& p, uint64_t size) : in_(p, std::ios::binary), size_(size) {}
  std::ifstream in_;
  uint64_t size_;
};

}  // namespace

bool IsIsoImage(const std::string& path) {
  auto file = ImageFile::Open(path);
  if (!file) return false;
  return HasIsoVolume(*file);
}

std::optional<VideoSource> FindFileInIsoImage(const std::string& image, const std::string& name, std::string& why) {
  auto file = ImageFile::Open(image);
  if (!file) {
    why = "not an ISO 9660 image";
    return std::nullopt;
  }
  auto found = FindInIsoImage(*file, name, why);
  if (!found) return std::nullopt;
  return VideoSource{image, found->offset, found->length, image + ":/" + found->name};
}

}  // namespace tavro::platform
