#include "system/iso_image.h"

#include <sys/stat.h>

#include <cdio/iso9660.h>
#include <cdio/logging.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <strings.h>

namespace tavro::platform {
namespace {

struct IsoCloser {
  void operator()(iso9660_t* p) const { iso9660_close(p); }
};
struct ListFreer {
  void operator()(CdioList_t* l) const { iso9660_filelist_free(l); }
};
using IsoPtr = std::unique_ptr<iso9660_t, IsoCloser>;
using ListPtr = std::unique_ptr<CdioList_t, ListFreer>;

std::optional<uint64_t> RegularFileSize(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<uint64_t>(st.st_size);
}

// Joliet and Rock Ridge names come as written; plain ISO 9660 names carry a version
// (";1") and, when they have no extension, a lone dot before it.
std::string WithoutVersion(std::string name) {
  size_t semi = name.rfind(';');
  if (semi != std::string::npos) name.resize(semi);
  if (!name.empty() && name.back() == '.') name.pop_back();
  return name;
}

// The library warns on standard error about every file that is no image; callers say
// what was wrong in their own words instead.
void QuietLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (!std::getenv("TAVRO_CDIO_LOG")) cdio_log_set_handler([](cdio_log_level_t, const char*) {});
  });
}

IsoPtr OpenImage(const std::string& path) {
  QuietLibrary();
  if (!RegularFileSize(path)) return nullptr;
  // Every extension the image carries: Joliet's tree when it has one, Rock Ridge names
  // on the primary tree, the plain names otherwise.
  return IsoPtr(iso9660_open_ext(path.c_str(), ISO_EXTENSION_ALL));
}

}  // namespace

bool IsIsoImage(const std::string& path) { return OpenImage(path) != nullptr; }

std::optional<VideoSource> FindFileInIsoImage(const std::string& image, const std::string& name, std::string& why) {
  const auto image_size = RegularFileSize(image);
  IsoPtr iso = OpenImage(image);
  if (!iso || !image_size) {
    why = "not an ISO 9660 image";
    return std::nullopt;
  }
  ListPtr entries(iso9660_ifs_readdir(iso.get(), "/"));
  if (!entries) {
    why = "the image's root folder cannot be read";
    return std::nullopt;
  }
  for (CdioListNode_t* node = _cdio_list_begin(entries.get()); node; node = _cdio_list_node_next(node)) {
    const auto* st = static_cast<const iso9660_stat_t*>(_cdio_list_node_data(node));
    if (!st || st->type != iso9660_stat_t::_STAT_FILE) continue;
    if (::strcasecmp(WithoutVersion(st->filename).c_str(), name.c_str()) != 0) continue;
    const uint64_t offset = static_cast<uint64_t>(st->lsn) * ISO_BLOCKSIZE;
    if (st->lsn < 0 || offset + st->size > *image_size) {
      why = "the image ends before the end of " + std::string(st->filename);
      return std::nullopt;
    }
    return VideoSource{image, offset, uint64_t{st->size}, image + ":/" + st->filename};
  }
  why = "no " + name + " in the image's root folder";
  return std::nullopt;
}

}  // namespace tavro::platform
