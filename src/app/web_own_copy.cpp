#include "app/web_own_copy.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "system/iso_image.h"

// The page's side (tavro-local.js sets Module.tavroOwnCopy): place 0 is the title's, place
// 1 the disc's, each a folder or a disc image.
EM_JS(int, tavro_own_places, (), {
  const o = Module.tavroOwnCopy;
  return o ? o.places.length : 0;
});
EM_JS(int, tavro_own_place_is_image, (int place), { return Module.tavroOwnCopy.places[place].image ? 1 : 0; });
EM_JS(double, tavro_own_image_size, (int place), { return Module.tavroOwnCopy.places[place].size; });
// Reads `n` bytes of the image at `offset` (a slice of the visitor's file) into `out`.
EM_ASYNC_JS(int, tavro_own_image_read, (int place, double offset, int n, uint8_t* out), {
  try {
    const bytes = await Module.tavroOwnCopy.read(place, offset, n);
    if (bytes.length !== n) return 0;
    HEAPU8.set(bytes, out);  // the heap as it is now: it may have grown meanwhile
    return 1;
  } catch (e) {
    console.error("tavro: " + (e.message || e));
    return 0;
  }
});
EM_JS(void, tavro_own_image_entry, (int place, const char* path, double offset, double length, int folder), {
  Module.tavroOwnCopy.entry(place, UTF8ToString(path), offset, length, folder !== 0);
});
EM_JS(void, tavro_own_image_listed, (int place), { Module.tavroOwnCopy.listed(place); });
EM_JS(void, tavro_own_copy_refused, (int place, const char* why), {
  Module.tavroOwnCopy.refused(place, UTF8ToString(why));
});

namespace tavro::app {
namespace {

// A disc image the visitor picked, read in slices of the file as the reader asks. The
// reader asks for a sector or two at a time, mostly one after another: each slice read is
// a round trip through the page, so a few chunks are kept.
class PickedImage final : public platform::ImageBytes {
 public:
  explicit PickedImage(int place) : place_(place), size_(static_cast<uint64_t>(tavro_own_image_size(place))) {}
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, uint8_t* out, size_t n) override {
    if (offset > size_ || n > size_ - offset) return false;
    while (n > 0) {
      const Chunk* c = ChunkAt(offset / kChunk * kChunk);
      if (c == nullptr) return false;
      const size_t from = static_cast<size_t>(offset - c->at);
      const size_t take = std::min(n, c->bytes.size() - from);
      std::copy_n(c->bytes.data() + from, take, out);
      out += take;
      offset += take;
      n -= take;
    }
    return true;
  }

 private:
  static constexpr uint64_t kChunk = 64 * 1024;
  static constexpr size_t kChunks = 8;
  struct Chunk {
    uint64_t at = 0;
    std::vector<uint8_t> bytes;
    uint64_t used = 0;  // when last used, for replacing the oldest
  };

  const Chunk* ChunkAt(uint64_t at) {
    ++clock_;
    for (Chunk& c : chunks_) {
      if (!c.bytes.empty() && c.at == at) {
        c.used = clock_;
        return &c;
      }
    }
    Chunk& c = *std::min_element(chunks_.begin(), chunks_.end(), [](const Chunk& a, const Chunk& b) { return a.used < b.used; });
    c.bytes.resize(static_cast<size_t>(std::min(kChunk, size_ - at)));
    c.at = at;
    c.used = clock_;
    if (!tavro_own_image_read(place_, static_cast<double>(at), static_cast<int>(c.bytes.size()), c.bytes.data())) {
      c.bytes.clear();
      return nullptr;
    }
    return &c;
  }

  int place_;
  uint64_t size_;
  std::array<Chunk, kChunks> chunks_{};
  uint64_t clock_ = 0;
};

// Hands the image's folders and files to the page, or says why it cannot be read.
bool ListImage(int place, std::string& why) {
  PickedImage image(place);
  auto listing = platform::ListIsoImage(image, why);
  if (!listing) return false;
  for (const std::string& folder : listing->folders) tavro_own_image_entry(place, folder.c_str(), 0, 0, 1);
  for (const platform::IsoFile& f : listing->files) {
    tavro_own_image_entry(place, f.name.c_str(), static_cast<double>(f.offset), static_cast<double>(f.length), 0);
  }
  tavro_own_image_listed(place);
  return true;
}

}  // namespace

bool OwnCopyGiven() { return tavro_own_places() > 0; }

std::optional<OwnCopyChoice> OpenOwnCopy(const std::string& video, std::string& why) {
  const int places = std::min(tavro_own_places(), 2);
  for (int place = 0; place < places; ++place) {
    if (tavro_own_place_is_image(place) && !ListImage(place, why)) {
      tavro_own_copy_refused(place, why.c_str());
      return std::nullopt;
    }
  }
  auto choice = ChooseOwnCopy(kOwnTitlePlace, places > 1 ? kOwnDiscPlace : "", video, why);
  if (!choice) tavro_own_copy_refused(0, why.c_str());
  return choice;
}

}  // namespace tavro::app
