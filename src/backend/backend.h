// The one seam to the machine: a backend shows frames, delivers input, keeps time and
// opens sound. The SDL backend is the real one; the headless backend drives tests.
#pragma once

#include <cstdint>
#include <memory>

#include "backend/audio.h"
#include "backend/events.h"
#include "backend/font.h"
#include "backend/speech.h"
#include "base/geometry.h"
#include "base/surface.h"

namespace tavro::platform {

class Backend {
 public:
  virtual ~Backend() = default;

  // Shows a finished 640 x 480 frame in the window, scaled as the user asked.
  virtual void Present(const Surface& frame) = 0;
  // The same for a frame that is new all over (a video layer, which may be a whole fraction
  // of the window: LayerZoom): shown without looking for what changed since the last one.
  virtual void PresentWhole(const Surface& frame) {
    const int zoom = LayerZoom(frame);
    Present(zoom > 1 ? Enlarged(frame, zoom) : frame);
  }

  // The next event, waiting up to timeout_us microseconds for one (negative: without
  // limit, 0: do not wait). False when none came. Window-level keys such as Alt+Enter
  // are handled inside the backend and never delivered.
  virtual bool WaitEvent(Event& out, int64_t timeout_us) = 0;

  // A monotonic clock in microseconds.
  virtual int64_t NowUs() = 0;
  // Sleeps (the headless backend advances its clock instead).
  virtual void SleepUs(int64_t us) = 0;

  // Switches between the window and full screen (F11, as Alt+Enter does); a backend
  // without a full screen ignores it.
  virtual void ToggleFullscreen() {}

  virtual void SetCursorVisible(bool visible) = 0;
  // Moves the real pointer (window coordinates); the platform keeps the title's own copy.
  virtual void WarpCursor(TPoint p) = 0;

  // Opens an audio output. Throws EMCIDeviceError when there is no audio device.
  virtual std::unique_ptr<AudioDevice> OpenAudio(const AudioFormat& desc) = 0;

  // The text font at a 13-pixel character height, regular or bold.
  virtual const Font& GetFont(bool bold) = 0;

  // The machine's speech output, opened when speech is first asked for; null where the
  // backend has none.
  virtual std::unique_ptr<SpeechOutput> OpenSpeech() { return nullptr; }
  // Typed characters arrive as Text events while this is on (the search box); off, the
  // keys alone arrive, with no input method in the way.
  virtual void SetTextInput(bool /*on*/) {}
};

}  // namespace tavro::platform
