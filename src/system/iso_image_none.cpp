// Where no ISO 9660 reader is built in (the browser edition, whose video comes with its
// site; Windows, until the reader of our own replaces libcdio), a disc image is never read:
// it is reported as such.
#include "system/iso_image.h"

namespace tavro::platform {

bool IsIsoImage(const std::string&) { return false; }

std::optional<VideoSource> FindFileInIsoImage(const std::string&, const std::string&, std::string& why) {
  why = "this build of tavro reads no disc images";
  return std::nullopt;
}

}  // namespace tavro::platform
