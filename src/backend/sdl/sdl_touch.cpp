#include "backend/sdl/sdl_touch.h"

#include <cmath>

namespace tavro::platform::sdl {

bool TouchInput::Handle(const SDL_Event& e, SDL_Window* window, const Viewport& viewport, std::deque<Event>& out,
                        TPoint& pointer) {
  if (e.type != SDL_FINGERDOWN && e.type != SDL_FINGERMOTION && e.type != SDL_FINGERUP) return false;
  const SDL_TouchFingerEvent& f = e.tfinger;
  if (e.type == SDL_FINGERDOWN) {
    if (down_) return true;  // a second finger
  } else if (!down_ || f.touchId != touch_ || f.fingerId != finger_) {
    return true;
  }
  // The finger's place is a fraction of the window.
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  bool inside = true;
  const TPoint p = viewport.ToFrame(static_cast<int32_t>(std::floor(f.x * static_cast<float>(w))),
                                    static_cast<int32_t>(std::floor(f.y * static_cast<float>(h))), &inside);
  // A finger landing on the black border around a full-screen frame is outside the title's
  // window, as a mouse press there is; lifting there still ends a touch that began inside.
  if (e.type == SDL_FINGERDOWN && !inside) return true;
  auto add = [&](EventType type) {
    Event ev;
    ev.type = type;
    ev.x = p.x;
    ev.y = p.y;
    ev.button = MouseButton::Left;
    ev.touch = true;
    out.push_back(ev);
  };
  pointer = p;
  switch (e.type) {
    case SDL_FINGERDOWN:
      down_ = true;
      touch_ = f.touchId;
      finger_ = f.fingerId;
      add(EventType::MouseMove);
      add(EventType::MouseDown);
      break;
    case SDL_FINGERMOTION: add(EventType::MouseMove); break;
    default:
      down_ = false;
      add(EventType::MouseMove);
      add(EventType::MouseUp);
      break;
  }
  return true;
}

}  // namespace tavro::platform::sdl
