// An audio output on SDL's queueing interface: the title pushes samples, SDL's audio thread
// hands them to the sound card.
#pragma once

#include <SDL.h>

#include "backend/audio.h"

namespace tavro::platform::sdl {

class SdlAudioDevice final : public AudioDevice {
 public:
  // Opens the default output at desc's rate and channels, 16-bit samples, playing (an empty
  // queue plays silence). buffer_frames: the size of SDL's hardware buffer (0: about 20 ms).
  // Throws ENoAudioDevice when none opens, EMCIDeviceError("No wave audio device") for a
  // format no device plays.
  explicit SdlAudioDevice(const AudioFormat& desc, int buffer_frames = 0);
  ~SdlAudioDevice() override;
  SdlAudioDevice(const SdlAudioDevice&) = delete;
  SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

  const AudioFormat& Format() const override { return desc_; }
  void Queue(const int16_t* samples, size_t frames) override;
  size_t QueuedFrames() const override;
  int64_t PlayedFrames() const override;
  void Clear() override;
  void Pause(bool paused) override;

 private:
  size_t FrameBytes() const { return sizeof(int16_t) * static_cast<size_t>(desc_.channels); }

  AudioFormat desc_;
  SDL_AudioDeviceID device_ = 0;
  // Frames ever queued, less those dropped by Clear: what has not been played of it is
  // still in SDL's queue.
  int64_t queued_total_ = 0;
};

}  // namespace tavro::platform::sdl
