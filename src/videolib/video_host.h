// What the title's window offers a video library: a layer above the window to show
// pictures in, the input meant for a playing video, a clock and sound.
#pragma once

#include <cctype>
#include <cstdint>
#include <memory>
#include <optional>

#include "backend/audio.h"
#include "backend/events.h"
#include "base/surface.h"

namespace tavro::platform {

class VideoHost {
 public:
  virtual ~VideoHost() = default;

  // Shows a black 640 x 480 layer above the window, without a pointer. The window's scaling
  // and full screen apply to it.
  virtual void BeginVideo() = 0;
  // Shows `layer` as the layer now: 640 x 480, or 640/k x 480/k for a whole k (LayerZoom),
  // each pixel k x k. The host keeps it (for repaints) and hands back the one it replaces,
  // for a later picture; a layer of any other size is not shown and comes back as it was.
  virtual Surface PresentVideo(Surface layer) = 0;
  // Removes the layer; the window shows its own picture again.
  virtual void EndVideo() = 0;

  // The next event for the playing video, waiting up to timeout_us (negative: without
  // limit). Delivers Key (letters, Escape, Space, ...) and Quit; everything else is handled or
  // dropped by the host (it repaints the layer on Expose itself). Scripted input arrives
  // here too.
  virtual bool WaitVideoEvent(Event& out, int64_t timeout_us) = 0;

  virtual int64_t NowUs() = 0;

  // Opens an audio output for the video's sound; nullptr when there is no audio device.
  virtual std::unique_ptr<AudioDevice> OpenVideoAudio(const AudioFormat& desc) = 0;

  // The segment was paused or resumed by its key (the title traces it); a host that keeps
  // no record of it ignores it.
  virtual void VideoPaused(bool /*paused*/) {}
};

// The keys that pause a playing segment and resume it (a segment that allows P ends on P
// instead: a video library steers first).
inline bool IsVideoPauseKey(const Event& ev) {
  return ev.type == EventType::Key && (ev.key == kKeySpace || ev.key == 'P' || ev.key == 'p');
}

// What an input event does to a playing segment: the result PlayVideo returns for it (the
// upper-case letter of an allowed key, 0 for Escape, 'Q' when the window is to close), or
// nothing when the segment plays on.
inline std::optional<int32_t> SteerVideo(const Event& ev, const char* allowed_keys) {
  if (ev.type == EventType::Quit) return 'Q';
  if (ev.type != EventType::Key) return std::nullopt;
  if (ev.key == kKeyEscape) return 0;
  if (ev.key <= 0 || ev.key > 255 || !std::isalpha(ev.key)) return std::nullopt;
  const int up = std::toupper(ev.key);
  for (const char* k = allowed_keys; *k; ++k)
    if (std::toupper(static_cast<unsigned char>(*k)) == up) return up;
  return std::nullopt;
}

}  // namespace tavro::platform
