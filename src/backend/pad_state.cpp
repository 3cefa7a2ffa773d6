/*
 * Turns controller changes into key and mouse events appended to the caller's queue. Button and
 * Move act on each change at once and leave deadlines behind for held directions and the pushed
 * right stick. NextDueUs gives the earliest deadline, and Tick performs what is due, so repeats
 * and pointer motion happen only while Tick is called. All calls must share one microsecond clock.
 */
#include "backend/pad_state.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tavro::platform {
namespace {

// Relies on the direction codes being contiguous, with Up lowest and Right highest.
bool IsDirection(int key) { return key >= kKeyPadUp && key <= kKeyPadRight; }

}  // namespace

void PadState::Key(int key, std::deque<Event>& out) {
  Event e;
  e.type = EventType::Key;
  e.key = key;
  out.push_back(e);
}

void PadState::Press(Held& held, int key, int64_t now_us, std::deque<Event>& out) {
  held.key = key;
  held.next_us = now_us + kRepeatDelayUs;
  Key(key, out);
}

int PadState::StickSide(int value, int was) {
  if (value >= kStickPress) return 1;
  if (value <= -kStickPress) return -1;
  // Between the two lines the old side stands: 12000 gives 0 from rest, but stays 1 after a press
  // at 17000 until the value drops below 8000.
  if (was != 0 && std::abs(value) >= kStickRelease) return was;
  return 0;
}

void PadState::Button(PadButton button, bool down, int64_t now_us, std::deque<Event>& out) {
  const int key = PadKey(button, swap_ab_);
  if (!down) {
    // Only the latest direction is held: after Up then Right, letting go of Up leaves Right
    // repeating.
    if (dpad_.key == key) dpad_ = Held{};
    return;
  }
  if (IsDirection(key)) Press(dpad_, key, now_us, out);
  else Key(key, out);
}

void PadState::Move(Axis axis, int value, int64_t now_us, std::deque<Event>& out) {
  const int v = std::clamp(value, -kAxisFull, kAxisFull);
  if (axis == Axis::LeftX || axis == Axis::LeftY) {
    const bool x = axis == Axis::LeftX;
    int& side = x ? stick_x_ : stick_y_;
    const int now_side = StickSide(v, side);
    // Movement within one side must not press again or restart the repeat delay.
    if (now_side == side) return;
    side = now_side;
    if (now_side == 0) {
      // Let go on this axis: the other may still hold a direction.
      const int other = x ? stick_y_ : stick_x_;
      // Falling back to the other axis swaps the key but keeps next_us, so nothing is sent until
      // that deadline.
      if (other == 0) stick_ = Held{};
      else stick_.key = x ? (other < 0 ? kKeyPadUp : kKeyPadDown) : (other < 0 ? kKeyPadLeft : kKeyPadRight);
      return;
    }
    const int key = x ? (now_side < 0 ? kKeyPadLeft : kKeyPadRight) : (now_side < 0 ? kKeyPadUp : kKeyPadDown);
    Press(stick_, key, now_us, out);
    return;
  }
  (axis == Axis::RightX ? right_x_ : right_y_) = v;
  const bool pushed = std::abs(right_x_) > kPointerDeadZone || std::abs(right_y_) > kPointerDeadZone;
  if (!pushed) {
    pointer_next_us_ = -1;
  } else if (pointer_next_us_ < 0) {
    // Due at once, so the next Tick moves the pointer; a push already under way keeps its pace.
    pointer_next_us_ = now_us;
    pointer_fresh_ = true;
  }
}

void PadState::Release() {
  dpad_ = stick_ = Held{};
  stick_x_ = stick_y_ = right_x_ = right_y_ = 0;
  pointer_next_us_ = -1;
}

int64_t PadState::NextDueUs() const {
  int64_t due = -1;
  for (int64_t t : {dpad_.key ? dpad_.next_us : -1, stick_.key ? stick_.next_us : -1, pointer_next_us_})
    if (t >= 0 && (due < 0 || t < due)) due = t;
  return due;
}

void PadState::Tick(int64_t now_us, TPoint& pointer, std::deque<Event>& out) {
  for (Held* held : {&dpad_, &stick_}) {
    if (held->key == 0 || held->next_us > now_us) continue;
    // Counted from now, not from the missed deadline, so a late Tick sends one repeat instead of a
    // burst.
    held->next_us = now_us + kRepeatUs;
    Key(held->key, out);
  }
  if (pointer_next_us_ < 0 || pointer_next_us_ > now_us) return;
  if (pointer_fresh_ || static_cast<int32_t>(std::lround(pointer_x_)) != pointer.x ||
      static_cast<int32_t>(std::lround(pointer_y_)) != pointer.y) {
    // The pointer moved by other means since the last step: start from where it is.
    pointer_x_ = pointer.x;
    pointer_y_ = pointer.y;
    pointer_fresh_ = false;
  }
  // Speed grows with the push beyond the dead zone, squared, for fine moves near the middle.
  auto speed = [](int v) {
    // Halfway past the dead zone gives 0.5 squared, a quarter of full speed: 120 pixels a second,
    // or 1.92 a step.
    const double past = std::max(0.0, (std::abs(v) - kPointerDeadZone) / (double{kAxisFull} - kPointerDeadZone));
    return (v < 0 ? -1.0 : 1.0) * std::min(past, 1.0) * std::min(past, 1.0) * kPointerSpeed;
  };
  const double dt = static_cast<double>(kPointerStepUs) / 1e6;
  pointer_x_ = std::clamp(pointer_x_ + speed(right_x_) * dt, 0.0, double{kWindowWidth - 1});
  pointer_y_ = std::clamp(pointer_y_ + speed(right_y_) * dt, 0.0, double{kWindowHeight - 1});
  pointer_next_us_ = now_us + kPointerStepUs;
  const TPoint p{static_cast<int32_t>(std::lround(pointer_x_)), static_cast<int32_t>(std::lround(pointer_y_))};
  // A step below a pixel sends nothing, but its fraction stays in pointer_x_ and pointer_y_ and
  // adds up.
  if (p == pointer) return;
  pointer = p;
  Event e;
  e.type = EventType::MouseMove;
  e.x = p.x;
  e.y = p.y;
  out.push_back(e);
}

}  // namespace tavro::platform
