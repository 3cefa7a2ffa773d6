// The title's video library on FFmpeg: plays stretches of one video file into the host's
// video layer, with the file's sound, steered by the keys the title allows.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/video_host.h"
#include "platform/video_library.h"

namespace tavro::platform {

struct FfmpegVideoOptions {
  // false: frames are presented as fast as they are decoded and no audio device is opened
  // (tests, benchmarks).
  bool paced = true;
};

// What the last PlayVideo call did, for tests and benchmarks.
struct FfmpegPlayStats {
  int64_t presented = 0;         // frames drawn and presented
  int64_t dropped = 0;           // frames skipped because they were late
  int32_t first_frame = -1;      // number of the first frame presented (-1: none)
  int32_t last_frame = -1;       // number of the last frame presented
  int64_t first_present_us = -1; // host time from the call to the first presentation
  int64_t av_gap_us = 0;         // master clock minus the last frame's time when it was presented
  bool audio_clock = false;      // the sound drove the clock (false: the system clock did)
  int64_t audio_frames = 0;      // sample frames handed to the audio device
};

class FfmpegVideoLibrary : public VideoLibrary {
 public:
  virtual const FfmpegPlayStats& LastPlayStats() const = 0;
};

// The host must outlive the library. Every call into the host is made from the thread that
// calls PlayVideo; decoding runs on a thread of the library's own during PlayVideo.
std::unique_ptr<FfmpegVideoLibrary> CreateFfmpegVideoLibrary(VideoHost& host, FfmpegVideoOptions options = {});

}  // namespace tavro::platform
