// A touch screen's first finger as the title's mouse, whichever machine reports the fingers
// (SDL on the desktop, pointer events in the browser): the finger that lands while none is
// down presses the left button where it lands (the button lights as under a mouse), moves
// the pointer as it moves, and releases where it lifts; the events carry `touch`. Other
// fingers are ignored while it is down.
#pragma once

#include <cstdint>
#include <deque>

#include "backend/events.h"
#include "base/geometry.h"

namespace tavro::platform {

class FirstFinger {
 public:
  // A finger as its machine names it (SDL: the touch device and the finger).
  struct Id {
    int64_t device = 0;
    int64_t finger = 0;
    bool operator==(const Id&) const = default;
  };

  // Each takes one finger's report at `p` (window coordinates) and appends what it means to
  // `out`; false where it means nothing (another finger, or a landing outside the window).
  // A finger landing on the black border around the frame is outside the title's window,
  // as a mouse press there is; lifting there still ends a touch that began inside.
  bool Down(Id id, TPoint p, bool inside, std::deque<Event>& out) {
    if (down_ || !inside) return false;
    down_ = true;
    id_ = id;
    Add(EventType::MouseMove, p, out);
    Add(EventType::MouseDown, p, out);
    return true;
  }
  bool Move(Id id, TPoint p, std::deque<Event>& out) const {
    if (!down_ || !(id == id_)) return false;
    Add(EventType::MouseMove, p, out);
    return true;
  }
  bool Up(Id id, TPoint p, std::deque<Event>& out) {
    if (!down_ || !(id == id_)) return false;
    down_ = false;
    Add(EventType::MouseMove, p, out);
    Add(EventType::MouseUp, p, out);
    return true;
  }
  bool IsDown() const { return down_; }

 private:
  static void Add(EventType type, TPoint p, std::deque<Event>& out) {
    Event e;
    e.type = type;
    e.x = p.x;
    e.y = p.y;
    e.button = MouseButton::Left;
    e.touch = true;
    out.push_back(e);
  }

  bool down_ = false;
  Id id_;
};

}  // namespace tavro::platform
