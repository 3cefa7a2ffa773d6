// The real backend on SDL2 and SDL2_ttf. This header stays free of SDL so that the program's
// entry can include it.
#pragma once

#include <memory>
#include <string>

#include "backend/backend.h"

namespace tavro::platform {

struct SdlOptions {
  int scale = 1;            // every frame pixel drawn scale x scale in a window
  bool fullscreen = false;  // desktop full screen at the largest whole scale that fits
  bool swap_ab = false;     // a game controller's A goes back and B activates
};

// Creates the window (borderless, black, 640*scale x 480*scale at the screen's origin, or
// desktop full screen) and opens nothing else. Throws PlatformError when SDL cannot start.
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
