// Helpers shared by the backend tests.
#pragma once

#include <SDL.h>

#include <memory>

#include "backend/sdl/sdl_backend_impl.h"

namespace tavro::platform::sdl::testing {

// At the scale asked for, whatever SDL's offscreen display (1024 x 768) would hold.
inline std::unique_ptr<SdlBackend> MakeBackend(int scale, bool fullscreen = false) {
  SdlOptions options;
  options.scale = scale;
  options.fullscreen = fullscreen;
  options.fit_screen = false;
  return std::make_unique<SdlBackend>(options);
}

// Drops whatever SDL queued while the window was made (shown, exposed, focus...).
inline void DrainEvents(SdlBackend& backend) {
  Event ignored;
  while (backend.WaitEvent(ignored, 0)) {
  }
}

// What a window system sends when the window's contents were lost.
inline void PushExpose(SdlBackend& backend) {
  SDL_Event expose{};
  expose.type = SDL_WINDOWEVENT;
  expose.window.event = SDL_WINDOWEVENT_EXPOSED;
  expose.window.windowID = SDL_GetWindowID(backend.Window());
  SDL_PushEvent(&expose);
}

// Serves events until none has come for quiet_us: a real window system reports a change of
// size a moment after it was asked for.
inline void Settle(SdlBackend& backend, int64_t quiet_us = 200'000) {
  Event ignored;
  while (backend.WaitEvent(ignored, quiet_us)) {
  }
}

}  // namespace tavro::platform::sdl::testing
