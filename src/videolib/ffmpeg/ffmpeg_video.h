// The title's video library on FFmpeg: plays stretches of one video file into the host's
// video layer, with the file's sound, steered by the keys the title allows.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "videolib/video_host.h"
#include "videolib/video_library.h"

namespace tavro::platform {

// No picture stays on the screen longer than this on its own account, the last picture's
// hold included: a longer frame period is a broken header, not a still. The same bound as
// the player's no-sync threshold (ffplay's AV_NOSYNC_THRESHOLD), beyond which a picture's
// time stamp is not trusted, so that a real still of several seconds is held in full.
inline constexpr int64_t kLongestFrameUs = 10'000'000;
// The most decoded sound held ahead of the audio device, whatever the file's interleave
// and time stamps.
inline constexpr int64_t kSoundQueueLimitUs = 3'000'000;

struct FfmpegVideoOptions {
  // false: frames are presented as fast as they are decoded and no audio device is opened
  // (tests, benchmarks).
  bool paced = true;
};

// A pause of a segment: the frame on show when it began, the first shown after it (-1: none).
struct FfmpegPause {
  int32_t at = -1;
  int32_t next = -1;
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
  int64_t sound_queue_peak_frames = 0;  // most sample frames the decoder held at once
  std::vector<FfmpegPause> pauses;
  int64_t call_us = 0;           // host time of the call
  int64_t decode_us = 0;         // time in the video decoder
  int64_t convert_us = 0;        // time converting pictures into layers
  int64_t converted = 0;         // pictures converted
};

class FfmpegVideoLibrary : public VideoLibrary {
 public:
  virtual const FfmpegPlayStats& LastPlayStats() const = 0;
};

// The host must outlive the library. Every call into the host is made from the thread that
// calls PlayVideo; decoding runs on a thread of the library's own during PlayVideo.
std::unique_ptr<FfmpegVideoLibrary> CreateFfmpegVideoLibrary(VideoHost& host, FfmpegVideoOptions options = {});

}  // namespace tavro::platform
