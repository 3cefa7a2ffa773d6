// The video library as the title sees it, noting in the trace after every segment how many
// pictures it showed and how many it dropped for being late ("frames SHOWN DROPPED"): the
// desktop's entry and the browser's alike.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "replay/trace.h"
#include "videolib/ffmpeg/ffmpeg_video.h"
#include "videolib/video_library.h"

namespace tavro::app {

class TracedVideo final : public platform::VideoLibrary {
 public:
  // After every segment: its StartPos, EndPos, what PlayVideo returned and what it did.
  using Played = std::function<void(int32_t, int32_t, int32_t, const platform::FfmpegPlayStats&)>;

  TracedVideo(platform::FfmpegVideoLibrary& library, platform::Trace& trace, Played played = {})
      : library_(library), trace_(trace), played_(std::move(played)) {}
  int32_t StartDuck(const char* VideoPath, const char* Unused, int32_t Zero) override {
    return library_.StartDuck(VideoPath, Unused, Zero);
  }
  int32_t StartDuckFrom(const platform::VideoSource& Video) override { return library_.StartDuckFrom(Video); }
  int32_t PlayVideo(int32_t StartPos, int32_t EndPos, int32_t Zero, const char* AllowedKeys) override {
    const int32_t key = library_.PlayVideo(StartPos, EndPos, Zero, AllowedKeys);
    const auto& s = library_.LastPlayStats();
    trace_.Line("frames " + std::to_string(s.presented) + " " + std::to_string(s.dropped));
    if (played_) played_(StartPos, EndPos, key, s);
    return key;
  }
  int32_t StopDuck() override { return library_.StopDuck(); }

 private:
  platform::FfmpegVideoLibrary& library_;
  platform::Trace& trace_;
  Played played_;
};

}  // namespace tavro::app
