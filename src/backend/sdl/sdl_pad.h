// Game controllers through SDL's game controller API, as the title's keys and pointer moves
// (backend/pad_state.h, which the browser's controllers share): opened as they are plugged
// in, closed as they are pulled out.
#pragma once

#include <SDL.h>

#include <deque>
#include <map>

#include "backend/events.h"
#include "backend/pad_state.h"
#include "backend/sdl/sdl_ptrs.h"

namespace tavro::platform::sdl {

class PadInput : public PadState {
 public:
  explicit PadInput(bool swap_ab) : PadState(swap_ab) {}

  // Takes the controllers' events (plugging, buttons, sticks); what they mean to the title
  // is appended to `out`. False for an event that is not a controller's.
  bool Handle(const SDL_Event& e, int64_t now_us, std::deque<Event>& out);
  size_t OpenControllers() const { return controllers_.size(); }

 private:
  std::map<SDL_JoystickID, GameControllerPtr> controllers_;
};

}  // namespace tavro::platform::sdl
