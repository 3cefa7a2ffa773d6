// Game controllers through SDL's game controller API, as the title's keys (backend/pad.h)
// and pointer moves: opened as they are plugged in, closed as they are pulled out.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <deque>
#include <map>

#include "backend/events.h"
#include "backend/pad.h"
#include "backend/sdl/sdl_ptrs.h"
#include "base/geometry.h"

namespace tavro::platform::sdl {

class PadInput {
 public:
  // A stick counts as pushed beyond kStickPress and as let go below kStickRelease (of
  // SDL's 32767), so that a stick resting near the line does not flicker.
  static constexpr int kStickPress = 16000;
  static constexpr int kStickRelease = 8000;
  // The right stick's dead zone, and the pointer's speed at full push (frame pixels a second).
  static constexpr int kPointerDeadZone = 6000;
  static constexpr int kPointerSpeed = 480;
  static constexpr int64_t kPointerStepUs = 16'000;
  // A held direction repeats as a held arrow key does: after a delay, then at a pace.
  static constexpr int64_t kRepeatDelayUs = 400'000;
  static constexpr int64_t kRepeatUs = 120'000;

  explicit PadInput(bool swap_ab) : swap_ab_(swap_ab) {}

  // Takes the controllers' events (plugging, buttons, sticks); what they mean to the title
  // is appended to `out`. False for an event that is not a controller's.
  bool Handle(const SDL_Event& e, int64_t now_us, std::deque<Event>& out);
  // When the next step of a held direction or a pushed right stick is due (-1: none).
  int64_t NextDueUs() const;
  // Takes the steps due by now: repeated directions, and the pointer moved from `pointer`
  // (updated; a MouseMove event for each step).
  void Tick(int64_t now_us, TPoint& pointer, std::deque<Event>& out);
  size_t OpenControllers() const { return controllers_.size(); }

 private:
  // A direction held on the pad or the left stick.
  struct Held {
    int key = 0;  // 0: nothing held
    int64_t next_us = -1;
  };
  void Press(Held& held, int key, int64_t now_us, std::deque<Event>& out);
  void Key(int key, std::deque<Event>& out) const;
  // The left stick's axis as a direction (-1, 0, 1), with the press and release lines.
  static int StickSide(int value, int was);

  bool swap_ab_;
  std::map<SDL_JoystickID, GameControllerPtr> controllers_;
  Held dpad_;
  Held stick_;
  int stick_x_ = 0, stick_y_ = 0;  // the left stick's sides
  int right_x_ = 0, right_y_ = 0;  // the right stick's raw values
  int64_t pointer_next_us_ = -1;
  double pointer_x_ = 0, pointer_y_ = 0;  // the pointer in frame pixels, with its fractions
  bool pointer_fresh_ = true;              // take the next position from the pointer given
};

}  // namespace tavro::platform::sdl
