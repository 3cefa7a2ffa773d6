// The click sound's player: a wave file on a wave audio device.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio.h"

namespace tavro::platform {

class Backend;

// A decoded wave file: 16-bit samples, interleaved.
struct WaveSound {
  AudioFormat desc;
  std::vector<int16_t> samples;
};

// Parses a RIFF WAVE file of PCM samples (8 or 16 bits, mono or stereo). Throws
// EMCIDeviceError when it is not one.
WaveSound ParseWave(const std::vector<uint8_t>& bytes, const std::string& name);

class TMediaPlayer {
 public:
  explicit TMediaPlayer(Backend& backend) : backend_(backend) {}

  std::string FileName;

  // Opens the wave audio device with FileName. Throws EMCIDeviceError when the file is
  // missing or no wave file, or there is no audio device.
  void Open();
  void Close();
  bool IsOpen() const { return device_ != nullptr; }
  // Plays from the start when the sound has ended, plays on while it still plays.
  // Throws EMCIDeviceError "No MCI device open" when the player is closed.
  void Play();
  // How many times Play started the sound from its beginning (tests read it).
  int Starts() const { return starts_; }

 private:
  Backend& backend_;
  std::unique_ptr<AudioDevice> device_;
  WaveSound sound_;
  int starts_ = 0;
};

}  // namespace tavro::platform
