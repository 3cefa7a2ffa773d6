// libFuzzer target for the disc image reader: the input is an ISO 9660 image from its volume
// descriptors on (sector 16); the system area before them, which the reader never reads, is
// zeros. Files are looked up by the names the seeds hold, through folders and loops. Every
// read the reader asks for must lie within the image, a file found must lie within it too,
// and the image read from a file must give what it gives from memory. The image is listed
// too: what the listing names lies within it, and a lookup finds it there.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "system/iso_image.h"

using namespace tavro;

namespace {

constexpr size_t kSystemArea = 16 * 2048;

class FuzzImage final : public platform::ImageBytes {
 public:
  FuzzImage(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint64_t Size() const override { return kSystemArea + size_; }
  bool ReadAt(uint64_t offset, uint8_t* out, size_t n) override {
    if (offset > Size() || n > Size() - offset) fuzz::Fail("a read past the image's end was asked for");
    for (size_t i = 0; i < n; ++i) {
      const uint64_t at = offset + i;
      out[i] = at < kSystemArea ? 0 : data_[at - kSystemArea];
    }
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
};

// The names the seeds hold, in other cases, and paths through folders that may loop.
const std::vector<std::string> kPaths = [] {
  std::string long_name;  // in a Rock Ridge continuation area in the seeds
  for (int i = 0; i < 50; ++i) long_name += "Long";
  return std::vector<std::string>{"intro.avi",      "INTRO.AVI;1", "sub/deep.txt", "Sub2/Deeper/File.txt",
                                  "sub/sub/sub/sub/deep.txt", "x/x/x/x/x/x/x/x", long_name + ".avi"};
}();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzz::ScratchDir dir("iso");
  FuzzImage image(data, size);
  std::vector<uint8_t> whole(kSystemArea, 0);
  whole.insert(whole.end(), data, data + size);
  const std::string file = dir.Write("disc.iso", whole.data(), whole.size());

  for (const std::string& path : kPaths) {
    std::string why;
    const auto found = platform::FindInIsoImage(image, path, why);
    if (found) {
      if (found->offset > image.Size() || found->length > image.Size() - found->offset) {
        fuzz::Fail("a file found past the image's end");
      }
      if (found->offset % 2048 != 0) fuzz::Fail("a file that does not start on a sector");
      if (found->name.empty()) fuzz::Fail("a file found without a name");
    } else if (why.empty()) {
      fuzz::Fail("no file and no reason");
    }
    std::string file_why;
    const auto from_file = platform::FindFileInIsoImage(file, path, file_why);
    if (from_file.has_value() != found.has_value() || file_why != why ||
        (found && (from_file->offset != found->offset || *from_file->length != found->length))) {
      fuzz::Fail("the image file and the image in memory disagree");
    }
  }
  // The listing: every file within the image, and the first of them found where a lookup
  // of its path finds it.
  std::string why;
  if (const auto listing = platform::ListIsoImage(image, why)) {
    size_t looked = 0;
    for (const platform::IsoFile& f : listing->files) {
      if (f.offset > image.Size() || f.length > image.Size() - f.offset) fuzz::Fail("a listed file past the image's end");
      if (f.name.empty() || f.name.front() == '/' || f.name.find("//") != std::string::npos) fuzz::Fail("a listed path without a name");
      if (looked++ == 64) continue;
      std::string find_why;
      const auto found = platform::FindInIsoImage(image, f.name, find_why);
      if (!found || found->offset != f.offset || found->length != f.length) fuzz::Fail("a listed file a lookup does not find there");
    }
  } else if (why.empty()) {
    fuzz::Fail("no listing and no reason");
  }
  return 0;
}
