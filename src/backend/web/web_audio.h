// An audio output on Web Audio: each device has its own AudioContext, so that pausing one
// (the context suspended, its clock stopped) leaves the others playing. Queued samples are
// scheduled back to back as buffers on the context's clock.
#pragma once

#include <cstdint>

#include "backend/audio.h"

namespace tavro::platform::web {

class WebAudioDevice final : public AudioDevice {
 public:
  // Throws ENoAudioDevice when the page has no Web Audio.
  explicit WebAudioDevice(const AudioFormat& desc);
  ~WebAudioDevice() override;
  WebAudioDevice(const WebAudioDevice&) = delete;
  WebAudioDevice& operator=(const WebAudioDevice&) = delete;

  const AudioFormat& Format() const override { return desc_; }
  void Queue(const int16_t* samples, size_t frames) override;
  size_t QueuedFrames() const override;
  int64_t PlayedFrames() const override;
  void Clear() override;
  void Pause(bool paused) override;

 private:
  AudioFormat desc_;
  int id_ = 0;                // the page's handle of the context
  int64_t queued_total_ = 0;  // frames ever queued, less those dropped by Clear
};

}  // namespace tavro::platform::web
