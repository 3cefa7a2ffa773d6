// Checking the title's video as the video library will read it: the title's own check
// (--check) asks this without knowing how videos are decoded.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "system/video_source.h"

namespace tavro::platform {

class VideoChecker {
 public:
  virtual ~VideoChecker() = default;

  // Called now and then during a full check: frames read so far, frames in all.
  using Progress = std::function<void(int64_t done, int64_t total)>;

  // Opens the video as the library opens it and returns one reason per problem: it does
  // not open, it holds fewer frames than 0 to last_needed, it ends before last_needed,
  // its sound does not decode. `full` decodes every frame too.
  virtual std::vector<std::string> Check(const VideoSource& video, int64_t last_needed, bool full,
                                         const Progress& progress) = 0;
};

}  // namespace tavro::platform
