// Files inside an ISO 9660 disc image, read by a small reader of our own: the primary
// volume's plain names (upper-case 8.3 with ";1" versions), Rock Ridge names on it, and the
// Joliet volume's UCS-2 names. Images come from anywhere, so nothing in one is trusted: every
// length is checked against the record that holds it, every record against its sector and
// its folder, every extent against the image's end, and every read is a bounded positioned
// read of a known size. Plain C++ only, so that every edition builds the same reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "system/video_source.h"

namespace tavro::platform {

// The bytes of an image, read at a position: a file on the desktop, slices of a file the
// visitor picked in the browser, a buffer in the tests.
class ImageBytes {
 public:
  virtual ~ImageBytes() = default;
  virtual uint64_t Size() const = 0;
  // Reads exactly `n` bytes from `offset`; false when they cannot all be read. The reader
  // asks only for bytes within Size().
  virtual bool ReadAt(uint64_t offset, uint8_t* out, size_t n) = 0;
};

// An image held in memory.
class ImageInMemory final : public ImageBytes {
 public:
  explicit ImageInMemory(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  uint64_t Size() const override { return bytes_.size(); }
  bool ReadAt(uint64_t offset, uint8_t* out, size_t n) override;

 private:
  std::vector<uint8_t> bytes_;
};

// A file of the image: where its bytes lie, and its path as the image spells it
// ("INTRO.AVI;1", "SUB/deep.txt").
struct IsoFile {
  uint64_t offset = 0;
  uint64_t length = 0;
  std::string name;
};

// The file `path` ('/' between folders) in the image, each component matched exactly first,
// else without regard to ASCII case, and plain names also without their version (";1").
// When there is none, returns nullopt and says why in `why`: "not an ISO 9660 image", "not a
// readable disc image (what is damaged, and where)", "no intro.avi in the image's root
// folder", "the image ends before the end of INTRO.AVI;1".
std::optional<IsoFile> FindInIsoImage(ImageBytes& image, const std::string& path, std::string& why);

// Every folder and file of an image, for making each a file of its own elsewhere (the
// browser's file system): the paths use the names a lookup compares (plain names without
// their version), parents before what they hold.
struct IsoListing {
  std::vector<std::string> folders;
  std::vector<IsoFile> files;  // name: the file's path
};

// How much of an image a listing walks before it refuses the image: a title's disc holds a
// few hundred files in folders a few deep.
struct IsoListLimits {
  size_t entries = 20000;            // files and folders
  int depth = 16;                    // folders within folders
  uint64_t folder_bytes = 64 << 20;  // all its folders' records together
};

// Every folder and file of the image, each folder read with the same checks as a lookup. A
// name no file system can hold ("", "..", one with '/') and every later one of a name taken
// in its folder are left out (a lookup finds the first). nullopt with `why` as
// FindInIsoImage says it for damage and for a file not in one stretch; a folder that holds
// one it is in, and an image past the limits, are "not a readable disc image (...)" too.
std::optional<IsoListing> ListIsoImage(ImageBytes& image, std::string& why, const IsoListLimits& limits = {});

// True when `image` holds an ISO 9660 file system whose root folder can be found.
bool HasIsoVolume(ImageBytes& image);

// True when `path` is a regular file that holds an ISO 9660 file system whose root folder
// can be found.
bool IsIsoImage(const std::string& path);

// FindInIsoImage on the image file `image`, as a stretch of that file.
std::optional<VideoSource> FindFileInIsoImage(const std::string& image, const std::string& name, std::string& why);

}  // namespace tavro::platform
