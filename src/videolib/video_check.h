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

  struct Findings {
    // One reason per problem: it does not open, it holds fewer frames than 0 to
    // last_needed, it ends before last_needed, its sound does not decode.
    std::vector<std::string> problems;
    // What plays all the same but the user may want to know (it has no sound at all).
    std::vector<std::string> notes;
  };

  // Opens the video as the library opens it and says what it finds. `full` decodes every
  // frame too.
  virtual Findings Check(const VideoSource& video, int64_t last_needed, bool full, const Progress& progress) = 0;
};

}  // namespace tavro::platform
