// --video-shots DIR: the first and the last picture of every video segment, as the video
// library hands them to the window, saved as DIR/frame-N.png by their frame numbers. The
// browser's tests compare the page's with the desktop's, pixel for pixel.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "videolib/video_host.h"

namespace tavro::app {

class VideoShotHost final : public platform::VideoHost {
 public:
  VideoShotHost(platform::VideoHost& host, std::string dir) : host_(host), dir_(std::move(dir)) {}

  void BeginVideo() override;
  platform::Surface PresentVideo(platform::Surface layer) override;
  void EndVideo() override { host_.EndVideo(); }
  bool WaitVideoEvent(platform::Event& out, int64_t timeout_us) override { return host_.WaitVideoEvent(out, timeout_us); }
  int64_t NowUs() override { return host_.NowUs(); }
  std::unique_ptr<platform::AudioDevice> OpenVideoAudio(const platform::AudioFormat& desc) override {
    return host_.OpenVideoAudio(desc);
  }
  void VideoPaused(bool paused) override { host_.VideoPaused(paused); }

  // Saves the last segment's first and last picture under the frame numbers the library
  // gives for them (-1: it showed none).
  void Save(int32_t first_frame, int32_t last_frame);

 private:
  platform::VideoHost& host_;
  std::string dir_;
  platform::Surface first_, last_;
};

}  // namespace tavro::app
