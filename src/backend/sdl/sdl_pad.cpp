/*
 * Turns SDL's controller events into calls on the inherited pad state, passing along the caller's
 * queue for the title's events. The open controllers are kept by instance id, while their buttons
 * and sticks all feed one common state.
 */
#include "backend/sdl/sdl_pad.h"

#include <optional>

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

std::optional<PadState::Axis> AxisOf(Uint8 axis) {
  switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX: return PadState::Axis::LeftX;
    case SDL_CONTROLLER_AXIS_LEFTY: return PadState::Axis::LeftY;
    case SDL_CONTROLLER_AXIS_RIGHTX: return PadState::Axis::RightX;
    case SDL_CONTROLLER_AXIS_RIGHTY: return PadState::Axis::RightY;
    default: return std::nullopt;  // the triggers
  }
}

}  // namespace

// True means the event was a controller's and is used up, even when it led to nothing, as with an
// unmapped button or a trigger.
bool PadInput::Handle(const SDL_Event& e, int64_t now_us, std::deque<Event>& out) {
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED: {
      // SDL reports the controllers present at the start this way as well.
      const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(e.cdevice.which);
      // On arrival `which` is a device index, but on removal an instance id, hence the conversion
      // above. A negative id means the lookup failed; an id already held is not opened twice.
      if (id >= 0 && !controllers_.contains(id)) {
        GameControllerPtr pad(SDL_GameControllerOpen(e.cdevice.which));
        if (pad) controllers_.emplace(id, std::move(pad));
      }
      return true;
    }
    case SDL_CONTROLLERDEVICEREMOVED:
      // Erasing closes the controller through its deleter; an unknown id erases nothing.
      controllers_.erase(e.cdevice.which);
      // Button and Move are given no controller id, so one controller's input cannot be told from
      // another's; the release waits until none is left.
      if (controllers_.empty()) Release();
      return true;
    case SDL_CONTROLLERDEVICEREMAPPED: return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (const auto button = ButtonOf(e.cbutton.button))
        Button(*button, e.type == SDL_CONTROLLERBUTTONDOWN, now_us, out);
      return true;
    case SDL_CONTROLLERAXISMOTION:
      if (const auto axis = AxisOf(e.caxis.axis)) Move(*axis, e.caxis.value, now_us, out);
      return true;
    default: return false;
  }
}

}  // namespace tavro::platform::sdl
