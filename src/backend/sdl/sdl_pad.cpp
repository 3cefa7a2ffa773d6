#include "backend/sdl/sdl_pad.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tavro::platform::sdl {
namespace {

// The title's meaning of a controller button; nothing for the buttons it leaves alone.
std::optional<PadButton> ButtonOf(Uint8 button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return PadButton::A;
    case SDL_CONTROLLER_BUTTON_B: return PadButton::B;
    case SDL_CONTROLLER_BUTTON_START: return PadButton::Start;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadButton::DPadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadButton::DPadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadButton::DPadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadButton::DPadRight;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return PadButton::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return PadButton::RightShoulder;
    case SDL_CONTROLLER_BUTTON_X: return PadButton::X;
    case SDL_CONTROLLER_BUTTON_Y: return PadButton::Y;
    case SDL_CONTROLLER_BUTTON_BACK: return PadButton::Back;
    default: return std::nullopt;
  }
}

bool IsDirection(int key) { return key >= kKeyPadUp && key <= kKeyPadRight; }

}  // namespace

void PadInput::Key(int key, std::deque<Event>& out) const {
  Event e;
  e.type = EventType::Key;
  e.key = key;
  out.push_back(e);
}

void PadInput::Press(Held& held, int key, int64_t now_us, std::deque<Event>& out) {
  held.key = key;
  held.next_us = now_us + kRepeatDelayUs;
  Key(key, out);
}

int PadInput::StickSide(int value, int was) {
  if (value >= kStickPress) return 1;
  if (value <= -kStickPress) return -1;
  if (was != 0 && std::abs(value) >= kStickRelease) return was;
  return 0;
}

bool PadInput::Handle(const SDL_Event& e, int64_t now_us, std::deque<Event>& out) {
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED: {
      // SDL reports the controllers present at the start this way as well.
      const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(e.cdevice.which);
      if (id >= 0 && !controllers_.contains(id)) {
        GameControllerPtr pad(SDL_GameControllerOpen(e.cdevice.which));
        if (pad) controllers_.emplace(id, std::move(pad));
      }
      return true;
    }
    case SDL_CONTROLLERDEVICEREMOVED:
      controllers_.erase(e.cdevice.which);
      if (controllers_.empty()) {
        // Nothing left to hold a direction or push a stick.
        dpad_ = stick_ = Held{};
        stick_x_ = stick_y_ = right_x_ = right_y_ = 0;
        pointer_next_us_ = -1;
      }
      return true;
    case SDL_CONTROLLERDEVICEREMAPPED: return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      const auto button = ButtonOf(e.cbutton.button);
      if (!button) return true;
      const int key = PadKey(*button, swap_ab_);
      if (e.type == SDL_CONTROLLERBUTTONUP) {
        if (dpad_.key == key) dpad_ = Held{};
        return true;
      }
      if (IsDirection(key)) Press(dpad_, key, now_us, out);
      else Key(key, out);
      return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
      const int v = e.caxis.value;
      switch (e.caxis.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
        case SDL_CONTROLLER_AXIS_LEFTY: {
          const bool x = e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX;
          int& side = x ? stick_x_ : stick_y_;
          const int now_side = StickSide(v, side);
          if (now_side == side) return true;
          side = now_side;
          if (now_side == 0) {
            // Let go on this axis: the other may still hold a direction.
            const int other = x ? stick_y_ : stick_x_;
            if (other == 0) stick_ = Held{};
            else stick_.key = x ? (other < 0 ? kKeyPadUp : kKeyPadDown) : (other < 0 ? kKeyPadLeft : kKeyPadRight);
            return true;
          }
          const int key = x ? (now_side < 0 ? kKeyPadLeft : kKeyPadRight) : (now_side < 0 ? kKeyPadUp : kKeyPadDown);
          Press(stick_, key, now_us, out);
          return true;
        }
        case SDL_CONTROLLER_AXIS_RIGHTX:
        case SDL_CONTROLLER_AXIS_RIGHTY: {
          (e.caxis.axis == SDL_CONTROLLER_AXIS_RIGHTX ? right_x_ : right_y_) = v;
          const bool pushed = std::abs(right_x_) > kPointerDeadZone || std::abs(right_y_) > kPointerDeadZone;
          if (!pushed) {
            pointer_next_us_ = -1;
          } else if (pointer_next_us_ < 0) {
            pointer_next_us_ = now_us;
            pointer_fresh_ = true;
          }
          return true;
        }
        default: return true;
      }
    }
    default: return false;
  }
}

int64_t PadInput::NextDueUs() const {
  int64_t due = -1;
  for (int64_t t : {dpad_.key ? dpad_.next_us : -1, stick_.key ? stick_.next_us : -1, pointer_next_us_})
    if (t >= 0 && (due < 0 || t < due)) due = t;
  return due;
}

void PadInput::Tick(int64_t now_us, TPoint& pointer, std::deque<Event>& out) {
  for (Held* held : {&dpad_, &stick_}) {
    if (held->key == 0 || held->next_us > now_us) continue;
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
    const double past = std::max(0.0, (std::abs(v) - kPointerDeadZone) / (32767.0 - kPointerDeadZone));
    return (v < 0 ? -1.0 : 1.0) * std::min(past, 1.0) * std::min(past, 1.0) * kPointerSpeed;
  };
  const double dt = static_cast<double>(kPointerStepUs) / 1e6;
  pointer_x_ = std::clamp(pointer_x_ + speed(right_x_) * dt, 0.0, double{kWindowWidth - 1});
  pointer_y_ = std::clamp(pointer_y_ + speed(right_y_) * dt, 0.0, double{kWindowHeight - 1});
  pointer_next_us_ = now_us + kPointerStepUs;
  const TPoint p{static_cast<int32_t>(std::lround(pointer_x_)), static_cast<int32_t>(std::lround(pointer_y_))};
  if (p == pointer) return;
  pointer = p;
  Event e;
  e.type = EventType::MouseMove;
  e.x = p.x;
  e.y = p.y;
  out.push_back(e);
}

}  // namespace tavro::platform::sdl
