// The video check on FFmpeg, reading the file through the video library's own MediaFile.
#pragma once

#include <memory>

#include "videolib/video_check.h"

namespace tavro::platform {

std::unique_ptr<VideoChecker> CreateFfmpegVideoChecker();

}  // namespace tavro::platform
