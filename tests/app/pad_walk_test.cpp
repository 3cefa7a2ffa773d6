// The walk by SDL's virtual game controller: its buttons pressed through SDL and read by the
// real backend (offscreen), the events it makes of them handed to the title on the headless
// backend, whose clock the walk's timers need. The same trace as the keyboard's.
#include <gtest/gtest.h>

#include <SDL.h>

#include "backend/sdl/sdl_backend_impl.h"
#include "title_walk.h"

namespace tavro::testing {
namespace {

using namespace platform;

SDL_GameControllerButton SdlButton(PadButton b) {
  switch (b) {
    case PadButton::A: return SDL_CONTROLLER_BUTTON_A;
    case PadButton::B: return SDL_CONTROLLER_BUTTON_B;
    case PadButton::Start: return SDL_CONTROLLER_BUTTON_START;
    case PadButton::DPadUp: return SDL_CONTROLLER_BUTTON_DPAD_UP;
    case PadButton::DPadDown: return SDL_CONTROLLER_BUTTON_DPAD_DOWN;
    case PadButton::DPadLeft: return SDL_CONTROLLER_BUTTON_DPAD_LEFT;
    case PadButton::DPadRight: return SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
    case PadButton::LeftShoulder: return SDL_CONTROLLER_BUTTON_LEFTSHOULDER;
    case PadButton::RightShoulder: return SDL_CONTROLLER_BUTTON_RIGHTSHOULDER;
    case PadButton::X: return SDL_CONTROLLER_BUTTON_X;
    case PadButton::Y: return SDL_CONTROLLER_BUTTON_Y;
    case PadButton::Back: return SDL_CONTROLLER_BUTTON_BACK;
  }
  return SDL_CONTROLLER_BUTTON_INVALID;
}

class VirtualPadWalkTest : public TitleWalkTest {
 protected:
  void SetUp() override {
    TitleWalkTest::SetUp();
    // The offscreen window never has the keyboard focus, without which SDL holds controller
    // events back.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    sdl_ = std::make_unique<sdl::SdlBackend>(SdlOptions{});
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    desc.name = "tavro walk pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    joystick_ = SDL_JoystickOpen(index);
    ASSERT_NE(joystick_, nullptr) << SDL_GetError();
    Drain();
    ASSERT_EQ(sdl_->OpenControllers(), 1u);
  }
  void TearDown() override {
    if (joystick_) SDL_JoystickClose(joystick_);
    sdl_.reset();
    TitleWalkTest::TearDown();
  }
  // Hands what the real backend delivers to the title's (headless) backend.
  void Drain() {
    Event e;
    while (sdl_->WaitEvent(e, 20'000)) {
      if (e.type == EventType::Key) backend.Push(e);
    }
  }
  void Press(PadButton b) {
    SDL_JoystickSetVirtualButton(joystick_, SdlButton(b), SDL_PRESSED);
    Drain();
    SDL_JoystickSetVirtualButton(joystick_, SdlButton(b), SDL_RELEASED);
    Drain();
  }
  std::unique_ptr<sdl::SdlBackend> sdl_;
  SDL_Joystick* joystick_ = nullptr;
};

TEST_F(VirtualPadWalkTest, TheWalkByAVirtualControllerGivesTheKeyboardsTrace) {
  const std::vector<std::string> keys = KeyboardWalk();
  ASSERT_EQ(Commands(), TitleWalkCommands());
  const std::vector<std::string> pad = Walk([this](const WalkStep& s) {
    for (PadButton b : s.pad) Press(b);
  });
  EXPECT_EQ(pad, keys);
}

}  // namespace
}  // namespace tavro::testing
