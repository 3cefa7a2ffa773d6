// What the title's window offers a video library: a layer above the window to draw
// frames into, the input meant for a playing video, a clock and sound.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/audio.h"
#include "platform/events.h"
#include "platform/surface.h"

namespace tavro::platform {

class VideoHost {
 public:
  virtual ~VideoHost() = default;

  // Shows a 640 x 480 layer above the window, black and without a pointer, and returns it
  // for the library to draw frames into. The window's scaling and full screen apply to it.
  virtual Surface& BeginVideo() = 0;
  // Shows the layer's current content now.
  virtual void PresentVideo() = 0;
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

}  // namespace tavro::platform
