// The video library on the page's video element.
#pragma once

#include <memory>

#include "videolib/video_host.h"
#include "videolib/video_library.h"

namespace tavro::platform {

// StartDuck's path names the title's video as the page placed it in the file system: a
// small description of the exported WebM (see web_video.cpp). The host must outlive the
// library.
std::unique_ptr<VideoLibrary> CreateWebVideoLibrary(VideoHost& host);

}  // namespace tavro::platform
