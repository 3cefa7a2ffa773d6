// A touch screen's fingers through SDL's finger events, as the title's mouse (the first
// finger: backend/finger.h, which the browser's fingers share).
#pragma once

#include <SDL.h>

#include <deque>

#include "backend/events.h"
#include "backend/finger.h"
#include "backend/sdl/viewport.h"

namespace tavro::platform::sdl {

class TouchInput {
 public:
  // Takes the finger events; what they mean to the title is appended to `out`, and
  // `pointer` follows the finger. False for an event that is not a finger's.
  bool Handle(const SDL_Event& e, SDL_Window* window, const Viewport& viewport, std::deque<Event>& out,
              TPoint& pointer);
  bool FingerDown() const { return finger_.IsDown(); }

 private:
  FirstFinger finger_;
};

}  // namespace tavro::platform::sdl
