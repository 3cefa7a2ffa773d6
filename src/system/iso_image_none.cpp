// Where no ISO 9660 library is built in (the browser edition, whose video comes with its
// site), a disc image is never read: it is reported as such.
#include "system/iso_image.h"

namespace tavro::platform {

bool IsIsoImage(const std::string&) { return false; }

std::optional<VideoSource> FindFileInIsoImage(const std::string&, const std::string&, std::string& why) {
  why = "disc images are read by the desktop program only";
  return std::nullopt;
}

}  // namespace tavro::platform
