// What a game controller's buttons and sticks mean to the title, whichever machine reads
// the controller (SDL on the desktop, the Gamepad API in the browser): buttons as the
// title's keys (backend/pad.h), the direction pad and the left stick as held directions
// that repeat, the right stick as the pointer. Each backend feeds it the changes it sees.
#pragma once

#include <cstdint>
#include <deque>

#include "backend/events.h"
#include "backend/pad.h"
#include "base/geometry.h"

namespace tavro::platform {

class PadState {
 public:
  // Stick values run from -kAxisFull to kAxisFull (SDL's range; the browser's -1..1 is
  // scaled to it), up and left negative.
  static constexpr int kAxisFull = 32767;
  // A stick counts as pushed beyond kStickPress and as let go below kStickRelease, so that
  // a stick resting near the line does not flicker.
  static constexpr int kStickPress = 16000;
  static constexpr int kStickRelease = 8000;
  // The right stick's dead zone, and the pointer's speed at full push (frame pixels a second).
  static constexpr int kPointerDeadZone = 6000;
  static constexpr int kPointerSpeed = 480;
  static constexpr int64_t kPointerStepUs = 16'000;
  // A held direction repeats as a held arrow key does: after a delay, then at a pace.
  static constexpr int64_t kRepeatDelayUs = 400'000;
  static constexpr int64_t kRepeatUs = 120'000;

  enum class Axis : uint8_t { LeftX, LeftY, RightX, RightY };

  explicit PadState(bool swap_ab) : swap_ab_(swap_ab) {}

  // A button went down or up; what it means to the title is appended to `out`.
  void Button(PadButton button, bool down, int64_t now_us, std::deque<Event>& out);
  // A stick's axis has a new value.
  void Move(Axis axis, int value, int64_t now_us, std::deque<Event>& out);
  // No controller is left: nothing holds a direction or pushes a stick.
  void Release();
  // When the next step of a held direction or a pushed right stick is due (-1: none).
  int64_t NextDueUs() const;
  // Takes the steps due by now: repeated directions, and the pointer moved from `pointer`
  // (updated; a MouseMove event for each step).
  void Tick(int64_t now_us, TPoint& pointer, std::deque<Event>& out);

 private:
  // A direction held on the pad or the left stick.
  struct Held {
    int key = 0;  // 0: nothing held
    int64_t next_us = -1;
  };
  void Press(Held& held, int key, int64_t now_us, std::deque<Event>& out);
  static void Key(int key, std::deque<Event>& out);
  // The left stick's axis as a direction (-1, 0, 1), with the press and release lines.
  static int StickSide(int value, int was);

  bool swap_ab_;
  Held dpad_;
  Held stick_;
  int stick_x_ = 0, stick_y_ = 0;  // the left stick's sides
  int right_x_ = 0, right_y_ = 0;  // the right stick's raw values
  int64_t pointer_next_us_ = -1;
  double pointer_x_ = 0, pointer_y_ = 0;  // the pointer in frame pixels, with its fractions
  bool pointer_fresh_ = true;              // take the next position from the pointer given
};

}  // namespace tavro::platform
