// Wave files: the click sound's format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/audio_format.h"

namespace tavro::platform {

// A decoded wave file: 16-bit samples, interleaved.
struct WaveSound {
  AudioFormat desc;
  std::vector<int16_t> samples;
};

// Parses a RIFF WAVE file of PCM samples (8 or 16 bits, mono or stereo). Throws
// EMCIDeviceError when it is not one.
WaveSound ParseWave(const std::vector<uint8_t>& bytes, const std::string& name);

}  // namespace tavro::platform
