// The title's video transcoded once to WebM, for the browser edition's <video> element.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tavro::platform {

struct WebmResult {
  int64_t frames = 0;        // video frames written
  int64_t last_frame = -1;   // the highest frame number written
  int rate_num = 0;          // frames per second, as a fraction
  int rate_den = 1;
  int64_t sound_samples = 0; // sample frames of sound written (48 kHz)
};

// Transcodes `in` to WebM at `out`: VP9 at the source's size with every frame kept at its
// time (frame n at n / rate) and a key frame every second, the sound as Opus. Fast
// encoder settings: the source is a 1990s video of small pictures. `progress` is told the
// frame number reached now and then. False with `error` set on failure.
bool TranscodeToWebm(const std::string& in, const std::string& out, WebmResult& result, std::string& error,
                     const std::function<void(int64_t frame)>& progress = {});

}  // namespace tavro::platform
