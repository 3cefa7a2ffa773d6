// Files inside an ISO 9660 disc image, found with libcdio's libiso9660: plain upper-case
// 8.3 names with their ";1" versions, Joliet names and Rock Ridge names alike.
#pragma once

#include <optional>
#include <string>

#include "system/video_source.h"

namespace tavro::platform {

// True when `path` is a regular file that holds an ISO 9660 file system.
bool IsIsoImage(const std::string& path);

// The file `name` in the image's root folder, matched without regard to case and to its
// version suffix (";1"), as a stretch of the image file. When there is none, returns
// nullopt and says why in `why` ("not an ISO 9660 image", "no INTRO.AVI in the image's
// root folder", "the image ends before the end of INTRO.AVI").
std::optional<VideoSource> FindFileInIsoImage(const std::string& image, const std::string& name, std::string& why);

}  // namespace tavro::platform
