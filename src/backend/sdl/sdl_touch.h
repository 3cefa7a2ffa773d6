// A touch screen's fingers as the title's mouse: the first finger down presses the left
// button where it lands (the button lights as under a mouse), moves the pointer as it
// moves, and releases where it lifts; the events carry `touch`. Other fingers are ignored
// while it is down.
#pragma once

#include <SDL.h>

#include <deque>

#include "backend/events.h"
#include "backend/sdl/viewport.h"

namespace tavro::platform::sdl {

class TouchInput {
 public:
  // Takes the finger events; what they mean to the title is appended to `out`, and
  // `pointer` follows the finger. False for an event that is not a finger's.
  bool Handle(const SDL_Event& e, SDL_Window* window, const Viewport& viewport, std::deque<Event>& out,
              TPoint& pointer);
  bool FingerDown() const { return down_; }

 private:
  bool down_ = false;
  SDL_TouchID touch_ = 0;
  SDL_FingerID finger_ = 0;
};

}  // namespace tavro::platform::sdl
