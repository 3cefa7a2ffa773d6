/*
 * Turns SDL's finger events into the title's mouse events by way of the viewport, and keeps the
 * caller's pointer on the finger that is followed.
 */
#include "backend/sdl/sdl_touch.h"

#include <cmath>

namespace tavro::platform::sdl {

bool TouchInput::Handle(const SDL_Event& e, SDL_Window* window, const Viewport& viewport, std::deque<Event>& out,
                        TPoint& pointer) {
  if (e.type != SDL_FINGERDOWN && e.type != SDL_FINGERMOTION && e.type != SDL_FINGERUP) return false;
  const SDL_TouchFingerEvent& f = e.tfinger;
  // The finger's place is a fraction of the window.
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  bool inside = true;
  // Floor sends -0.3 to -1, where a plain cast would give 0, the window's first column.
  const TPoint p = viewport.ToFrame(static_cast<int32_t>(std::floor(f.x * static_cast<float>(w))),
                                    static_cast<int32_t>(std::floor(f.y * static_cast<float>(h))), &inside);
  const FirstFinger::Id id{f.touchId, f.fingerId};
  bool taken = false;
  switch (e.type) {
    case SDL_FINGERDOWN: taken = finger_.Down(id, p, inside, out); break;
    case SDL_FINGERMOTION: taken = finger_.Move(id, p, out); break;
    default: taken = finger_.Up(id, p, out); break;
  }
  // A finger that finger_ does not take leaves the pointer alone, yet its event still counts as
  // handled.
  if (taken) pointer = p;
  return true;
}

}  // namespace tavro::platform::sdl
