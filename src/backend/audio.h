// An audio output stream: signed 16-bit interleaved samples at a fixed rate.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/audio_format.h"

namespace tavro::platform {

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual const AudioFormat& Format() const = 0;
  // Appends sample frames (channels samples each) to the play queue.
  virtual void Queue(const int16_t* samples, size_t frames) = 0;
  // Frames queued and not yet handed to the sound card.
  virtual size_t QueuedFrames() const = 0;
  // Frames handed to the sound card since the device was opened (the audio clock's source).
  virtual int64_t PlayedFrames() const = 0;
  // Drops everything queued.
  virtual void Clear() = 0;
  virtual void Pause(bool paused) = 0;
};

}  // namespace tavro::platform
