// The real backend on SDL2 and SDL2_ttf. This header stays free of SDL so that the program's
// entry can include it.
#pragma once

#include <memory>

#include "platform/backend.h"

namespace tavro::platform {

struct SdlOptions {
  int scale = 1;            // every frame pixel drawn scale x scale in a window
  bool fullscreen = false;  // desktop full screen at the largest whole scale that fits
};

// Creates the window (borderless, black, 640*scale x 480*scale at the screen's origin, or
// desktop full screen) and opens nothing else. Throws PlatformError when SDL cannot start.
// One backend at a time: it owns SDL's start and end, so audio devices and fonts taken
// from it must be gone before it is destroyed.
std::unique_ptr<Backend> CreateSdlBackend(const SdlOptions& options);

}  // namespace tavro::platform
