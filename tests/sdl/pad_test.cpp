// Game controllers and touch screens through the real backend: SDL's virtual joystick as a
// game controller, and finger events pushed into SDL's queue, read back as the title's events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/pad.h"
#include "sdl_test_util.h"

using namespace tavro::platform;
using namespace tavro::platform::sdl;
using namespace tavro::platform::sdl::testing;

namespace {

std::string Describe(const Event& e) {
  const std::string at = " " + std::to_string(e.x) + "," + std::to_string(e.y) + (e.touch ? " touch" : "");
  switch (e.type) {
    case EventType::MouseMove: return "move" + at;
    case EventType::MouseDown: return "down" + at;
    case EventType::MouseUp: return "up" + at;
    case EventType::Key: return "key " + std::to_string(e.key);
    default: return "other";
  }
}

// What the backend delivers within `us` (the last event waited for at most that long).
std::vector<std::string> Within(SdlBackend& backend, int64_t us = 30'000) {
  std::vector<std::string> seen;
  Event e;
  while (backend.WaitEvent(e, us)) seen.push_back(Describe(e));
  return seen;
}

// A virtual game controller with every button and axis, plugged in for the test's length.
class VirtualPad {
 public:
  VirtualPad() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    desc.name = "tavro test pad";
    index_ = SDL_JoystickAttachVirtualEx(&desc);
    if (index_ >= 0) joystick_ = SDL_JoystickOpen(index_);
    if (joystick_) id_ = SDL_JoystickInstanceID(joystick_);
  }
  ~VirtualPad() { Unplug(); }
  bool Ok() const { return joystick_ != nullptr; }
  void Unplug() {
    if (joystick_) SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    // Device indexes shift as others come and go: found again by the instance.
    for (int i = 0; index_ >= 0 && i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == id_) SDL_JoystickDetachVirtual(i);
    index_ = -1;
  }
  void Button(SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0); }
  void Axis(SDL_GameControllerAxis a, Sint16 v) { SDL_JoystickSetVirtualAxis(joystick_, a, v); }
  // Presses and releases a button.
  void Tap(SDL_GameControllerButton b, SdlBackend& backend, std::vector<std::string>& seen) {
    Button(b, true);
    for (const auto& s : Within(backend)) seen.push_back(s);
    Button(b, false);
    for (const auto& s : Within(backend)) seen.push_back(s);
  }

 private:
  int index_ = -1;
  SDL_Joystick* joystick_ = nullptr;
  SDL_JoystickID id_ = -1;
};

class SdlPadTest : public ::testing::Test {
 protected:
  void SetUp() override { Make(false); }
  void Make(bool swap_ab) {
    backend_.reset();  // SDL_Quit, which forgets the hints
    // SDL passes controller events only to a program whose window has the keyboard focus,
    // which the offscreen driver never gives.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SdlOptions options;
    options.swap_ab = swap_ab;
    backend_ = std::make_unique<SdlBackend>(options);
    DrainEvents(*backend_);
  }
  std::unique_ptr<SdlBackend> backend_;
};

std::string KeyLine(int code) { return "key " + std::to_string(code); }

TEST_F(SdlPadTest, ButtonsArriveAsTheKeysTheyStandForAndAAndBSwap) {
  for (bool swap : {false, true}) {
    Make(swap);
    VirtualPad pad;
    ASSERT_TRUE(pad.Ok()) << SDL_GetError();
    Within(*backend_);  // the controller plugged in
    ASSERT_EQ(backend_->OpenControllers(), 1u);
    const struct {
      SDL_GameControllerButton button;
      PadButton as;
    } table[] = {
        {SDL_CONTROLLER_BUTTON_A, PadButton::A},
        {SDL_CONTROLLER_BUTTON_B, PadButton::B},
        {SDL_CONTROLLER_BUTTON_START, PadButton::Start},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, PadButton::DPadUp},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PadButton::DPadDown},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PadButton::DPadLeft},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PadButton::DPadRight},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PadButton::LeftShoulder},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PadButton::RightShoulder},
        {SDL_CONTROLLER_BUTTON_X, PadButton::X},
        {SDL_CONTROLLER_BUTTON_Y, PadButton::Y},
        {SDL_CONTROLLER_BUTTON_BACK, PadButton::Back},
    };
    std::vector<std::string> seen, want;
    for (const auto& row : table) {
      pad.Tap(row.button, *backend_, seen);
      want.push_back(KeyLine(PadKey(row.as, swap)));
    }
    // Buttons the title leaves alone deliver nothing.
    for (auto b : {SDL_CONTROLLER_BUTTON_GUIDE, SDL_CONTROLLER_BUTTON_LEFTSTICK, SDL_CONTROLLER_BUTTON_RIGHTSTICK})
      pad.Tap(b, *backend_, seen);
    EXPECT_EQ(seen, want) << (swap ? "swapped" : "as made");
  }
  EXPECT_EQ(PadKey(PadButton::A, false), kKeyEnter);
  EXPECT_EQ(PadKey(PadButton::B, false), kKeyEscape);
  EXPECT_EQ(PadKey(PadButton::A, true), kKeyEscape);
  EXPECT_EQ(PadKey(PadButton::B, true), kKeyEnter);
}

TEST_F(SdlPadTest, ControllersArePluggedInAndOutWhileTheWindowIsOpen) {
  {
    VirtualPad first;
    ASSERT_TRUE(first.Ok()) << SDL_GetError();
    Within(*backend_);
    EXPECT_EQ(backend_->OpenControllers(), 1u);
    VirtualPad second;
    Within(*backend_);
    EXPECT_EQ(backend_->OpenControllers(), 2u);
    std::vector<std::string> seen;
    second.Tap(SDL_CONTROLLER_BUTTON_A, *backend_, seen);
    EXPECT_EQ(seen, std::vector<std::string>{KeyLine(kKeyEnter)}) << "either controller drives the title";
    first.Unplug();
    Within(*backend_);
    EXPECT_EQ(backend_->OpenControllers(), 1u);
  }
  Within(*backend_);
  EXPECT_EQ(backend_->OpenControllers(), 0u);
  VirtualPad again;
  Within(*backend_);
  EXPECT_EQ(backend_->OpenControllers(), 1u) << "plugged in once more";
  std::vector<std::string> seen;
  again.Tap(SDL_CONTROLLER_BUTTON_B, *backend_, seen);
  EXPECT_EQ(seen, std::vector<std::string>{KeyLine(kKeyEscape)});
}

TEST_F(SdlPadTest, TheLeftStickStepsTheFocusAndAHeldDirectionRepeats) {
  VirtualPad pad;
  ASSERT_TRUE(pad.Ok()) << SDL_GetError();
  Within(*backend_);
  // Pushed right, held, let go; a push that stays short of the line does nothing.
  pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 30000);
  EXPECT_EQ(Within(*backend_), std::vector<std::string>{KeyLine(kKeyPadRight)});
  pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 12000);  // between the lines: still held
  EXPECT_TRUE(Within(*backend_).empty());
  pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
  EXPECT_TRUE(Within(*backend_).empty());
  pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, -12000);
  EXPECT_TRUE(Within(*backend_).empty()) << "short of the line";
  pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);
  EXPECT_EQ(Within(*backend_), std::vector<std::string>{KeyLine(kKeyPadUp)});
  pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
  Within(*backend_);

  // A direction pad held: once at once, then again after the repeat delay.
  pad.Button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
  const int64_t held_us = PadInput::kRepeatDelayUs + 2 * PadInput::kRepeatUs + PadInput::kRepeatUs / 2;
  const int64_t until = backend_->NowUs() + held_us;
  std::vector<std::string> seen;
  Event e;
  while (backend_->NowUs() < until)
    if (backend_->WaitEvent(e, until - backend_->NowUs())) seen.push_back(Describe(e));
  pad.Button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
  for (const auto& s : Within(*backend_, PadInput::kRepeatUs * 2)) seen.push_back(s);
  EXPECT_EQ(seen, std::vector<std::string>(4, KeyLine(kKeyPadDown))) << "the first, and three repeats";
}

TEST_F(SdlPadTest, TheRightStickMovesThePointer) {
  VirtualPad pad;
  ASSERT_TRUE(pad.Ok()) << SDL_GetError();
  Within(*backend_);
  backend_->WarpCursor({100, 100});
  Within(*backend_);
  pad.Axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
  pad.Axis(SDL_CONTROLLER_AXIS_RIGHTY, 32767);
  TPoint last{100, 100};
  int moves = 0;
  Event e;
  const int64_t until = backend_->NowUs() + 300'000;
  while (backend_->NowUs() < until) {
    if (!backend_->WaitEvent(e, until - backend_->NowUs())) continue;
    if (e.type != EventType::MouseMove) continue;
    EXPECT_FALSE(e.touch);
    EXPECT_GE(e.x, last.x);
    EXPECT_GE(e.y, last.y);
    last = {e.x, e.y};
    ++moves;
  }
  EXPECT_GT(moves, 5);
  // At full push about kPointerSpeed pixels a second: 0.3 s takes it well past 200.
  EXPECT_GT(last.x, 200);
  EXPECT_GT(last.y, 200);
  EXPECT_LE(last.x, kWindowWidth - 1);
  EXPECT_LE(last.y, kWindowHeight - 1);
  pad.Axis(SDL_CONTROLLER_AXIS_RIGHTX, 0);
  pad.Axis(SDL_CONTROLLER_AXIS_RIGHTY, 0);
  Within(*backend_);
  EXPECT_TRUE(Within(*backend_, 100'000).empty()) << "let go: the pointer rests";
}

// Finger events as a touch screen sends them (places as fractions of the window).
SDL_Event Finger(Uint32 type, SDL_FingerID finger, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = finger;
  e.tfinger.x = x;
  e.tfinger.y = y;
  e.tfinger.pressure = 1;
  return e;
}

void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

TEST(SdlTouch, AFingerPressesWhereItLandsMovesAndReleasesWhereItLifts) {
  for (int scale : {1, 2}) {
    auto backend = MakeBackend(scale);
    DrainEvents(*backend);
    const float fx = 1.0f / kWindowWidth, fy = 1.0f / kWindowHeight;
    Push(Finger(SDL_FINGERDOWN, 7, 100.5f * fx, 200.5f * fy));
    Push(Finger(SDL_FINGERDOWN, 8, 300.5f * fx, 300.5f * fy));  // a second finger: ignored
    Push(Finger(SDL_FINGERMOTION, 8, 310.5f * fx, 300.5f * fy));
    Push(Finger(SDL_FINGERMOTION, 7, 120.5f * fx, 180.5f * fy));
    Push(Finger(SDL_FINGERUP, 8, 310.5f * fx, 300.5f * fy));
    Push(Finger(SDL_FINGERUP, 7, 130.5f * fx, 170.5f * fy));
    // A mouse event SDL made from a finger is not a second press.
    SDL_Event m{};
    m.type = SDL_MOUSEBUTTONDOWN;
    m.button.which = SDL_TOUCH_MOUSEID;
    m.button.button = SDL_BUTTON_LEFT;
    m.button.windowID = SDL_GetWindowID(backend->Window());
    Push(m);
    EXPECT_EQ(Within(*backend, 0),
              (std::vector<std::string>{"move 100,200 touch", "down 100,200 touch", "move 120,180 touch",
                                        "move 130,170 touch", "up 130,170 touch"}))
        << "scale " << scale;
  }
}

}  // namespace
