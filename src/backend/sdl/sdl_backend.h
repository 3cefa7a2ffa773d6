// The real backend on SDL2 and SDL2_ttf. This header stays free of SDL so that the program's
// entry can include it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "backend/backend.h"

namespace tavro::platform {

struct SdlOptions {
  int scale = 1;            // every frame pixel drawn scale x scale in a window
  bool fullscreen = false;  // desktop full screen at the largest whole scale that fits
  // The window's scale comes down to the largest that fits the screen's usable area
  // (FittingScale); the backend's tests that look at large scales on SDL's offscreen
  // display turn it off.
  bool fit_screen = true;
  // Told, in a sentence, when the scale asked for is more than the screen holds.
  std::function<void(const std::string&)> note;
  bool swap_ab = false;     // a game controller's A goes back and B activates
};

// The largest whole scale from 1 to `asked` at which the 640 x 480 window fits a usable
// screen area of usable_w x usable_h; 1 when even that does not fit, `asked` when the area
// is unknown (not positive).
int FittingScale(int asked, int usable_w, int usable_h);

// Creates the window (borderless, black, 640*scale x 480*scale at the screen's origin, or
// desktop full screen; the scale brought down to what the screen holds) and opens nothing
// else. Throws PlatformError when SDL cannot start.
// One backend at a time: it owns SDL's start and end, so audio devices and fonts taken
// from it must be gone before it is destroyed.
std::unique_ptr<Backend> CreateSdlBackend(const SdlOptions& options);

// The text font's metrics as this backend lays text out, for the browser edition (whose
// canvas does not hint): JSON with, per face ("regular", "bold"), the advance of every
// character the title's text can hold ("adv") and the correction for each pair of them
// whose width is not the sum of the two ("kern"). Needs no window; throws PlatformError
// when SDL_ttf cannot start or the font is missing.
std::string SdlFontMetricsJson();

}  // namespace tavro::platform
