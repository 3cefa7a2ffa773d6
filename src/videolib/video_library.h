// The video playback library as the title calls it: three operations, 32-bit values.
#pragma once

#include <cstdint>

#include "system/video_source.h"

namespace tavro::platform {

class VideoLibrary {
 public:
  virtual ~VideoLibrary() = default;

  // Opens the title's video. VideoPath: the video file; the other two arguments are always
  // null and 0. 0 when the library could not start; any other value when it did.
  virtual int32_t StartDuck(const char* VideoPath, const char* Unused, int32_t Zero) = 0;

  // StartDuck for a video that may lie inside a disc image. A library that cannot read
  // images leaves this as it is: it opens plain files only.
  virtual int32_t StartDuckFrom(const VideoSource& Video) {
    return Video.InImage() ? 0 : StartDuck(Video.file.c_str(), nullptr, 0);
  }

  // Plays frames StartPos to EndPos and returns the character code of the key that ended
  // playback (an upper-case letter of AllowedKeys), 81 when the window was asked to close,
  // or 0 when the segment ran to its end or was ended with Escape.
  virtual int32_t PlayVideo(int32_t StartPos, int32_t EndPos, int32_t Zero, const char* AllowedKeys) = 0;

  // Releases everything StartDuck took. Harmless when nothing is open.
  virtual int32_t StopDuck() = 0;
};

}  // namespace tavro::platform
