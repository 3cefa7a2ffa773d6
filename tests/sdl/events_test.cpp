// Input through the real backend: SDL events pushed into SDL's queue, read back as the
// title's events.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "sdl_test_util.h"

using namespace tavro::platform;
using namespace tavro::platform::sdl;
using namespace tavro::platform::sdl::testing;

namespace {

// Turns an event into one line of text, so that whole sequences compare as lists of strings and a
// failure reads plainly.
std::string Describe(const Event& e) {
  // Indexed by the value of MouseButton, so the order here must follow that of the enum.
  const char* buttons[] = {"left", "right", "middle"};
  const std::string at = " " + std::to_string(e.x) + "," + std::to_string(e.y);
  switch (e.type) {
    case EventType::MouseMove: return "move" + at;
    case EventType::MouseDown: return std::string("down ") + buttons[static_cast<int>(e.button)] + at;
    case EventType::MouseUp: return std::string("up ") + buttons[static_cast<int>(e.button)] + at;
    case EventType::MouseWheel: return "wheel " + std::to_string(e.wheel) + at;
    case EventType::Key: return "key " + std::to_string(e.key);
    case EventType::Quit: return "quit";
    case EventType::Expose: return "expose";
    case EventType::Answer: return "answer " + std::to_string(e.answer);
    case EventType::Text: return "text " + e.text;
  }
  // Reached only for a type that the switch does not list.
  return "?";
}

// Everything the backend delivers of what is in SDL's queue now.
std::vector<std::string> Delivered(SdlBackend& backend) {
  // A timeout of 0 makes each call a poll, so the loop ends as soon as nothing more is ready.
  std::vector<std::string> seen;
  Event e;
  while (backend.WaitEvent(e, 0)) seen.push_back(Describe(e));
  return seen;
}

// SDL_PushEvent returns 1 on success, 0 if the event was filtered out and a negative value on an
// error. A failed assertion leaves only this helper, and the calling test goes on.
void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

void PushQuit() {
  SDL_Event e{};
  e.type = SDL_QUIT;
  Push(e);
}

// Builders of SDL events, in window pixels.
struct Sdl {
  Uint32 window;
  SDL_Event Motion(int x, int y) const {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = window;
    e.motion.x = x;
    e.motion.y = y;
    return e;
  }
  SDL_Event Button(Uint32 type, Uint8 button, int x, int y) const {
    SDL_Event e{};
    e.type = type;
    e.button.windowID = window;
    e.button.button = button;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    return e;
  }
  // The pointer position travels in the event itself. With SDL_MOUSEWHEEL_FLIPPED the sign of dy
  // is reversed, so the backend has to turn it back.
  SDL_Event Wheel(int dx, int dy, Uint32 direction, int x, int y) const {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = window;
    e.wheel.x = dx;
    e.wheel.y = dy;
    e.wheel.direction = direction;
    e.wheel.mouseX = x;
    e.wheel.mouseY = y;
    return e;
  }
  // The defaults describe the first press of a key without modifiers. The scancode is derived from
  // the key symbol, so the two agree under the current keyboard layout.
  SDL_Event Key(SDL_Keycode sym, Uint16 mod = KMOD_NONE, Uint8 repeat = 0, Uint32 type = SDL_KEYDOWN) const {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = window;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    e.key.keysym.mod = mod;
    return e;
  }
  // For a size event w and h are the new size in window pixels; other window events leave them 0.
  SDL_Event Window(Uint8 event, int w = 0, int h = 0) const {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = window;
    e.window.event = event;
    e.window.data1 = w;
    e.window.data2 = h;
    return e;
  }
  // For events where the type alone decides the result. They carry no window id.
  SDL_Event Of(Uint32 type) const {
    SDL_Event e{};
    e.type = type;
    return e;
  }
};

// The parameter is the window scale, the number of window pixels along each side of a frame pixel.
class SdlEventsTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    backend_ = MakeBackend(GetParam());
    // Opening a window queues events of its own. They are removed here, so a test sees only what
    // it pushes.
    DrainEvents(*backend_);
    sdl_ = Sdl{SDL_GetWindowID(backend_->Window())};
  }
  int S() const { return GetParam(); }
  std::unique_ptr<SdlBackend> backend_;
  Sdl sdl_{};
};

TEST_P(SdlEventsTest, TranslatesEachEventOrDropsIt) {
  // Window positions are divided by the scale and rounded down. At scale 2 the motion in the first
  // row is at (21, 40) and must arrive as 10,20, and the far corner (1279, 959) as 639,479.
  const int s = S();
  const int last = s - 1;  // the last window pixel of a frame pixel's block
  // The rows fix some rules for keys. A letter gives its upper-case code whatever Shift or Caps
  // Lock say, so a is 65. Both Enter keys give 13 and both Ctrl keys 273. Repeats of a held key
  // get through for Down and Tab, but not for a letter, Space, Ctrl or F11.
  struct Case {
    const char* name;
    SDL_Event event;
    const char* delivered;  // nullptr: not delivered
  } cases[] = {
      {"motion", sdl_.Motion(10 * s + last, 20 * s), "move 10,20"},
      {"left press at the far corner", sdl_.Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 639 * s + last, 479 * s + last), "down left 639,479"},
      {"left release", sdl_.Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 3 * s, 4 * s), "up left 3,4"},
      {"right press", sdl_.Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 0, 0), "down right 0,0"},
      {"right release", sdl_.Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 100 * s, 200 * s), "up right 100,200"},
      {"middle press", sdl_.Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 7 * s, 8 * s), "down middle 7,8"},
      {"side button", sdl_.Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 7 * s, 8 * s), nullptr},
      {"wheel away", sdl_.Wheel(0, 1, SDL_MOUSEWHEEL_NORMAL, 5 * s, 6 * s), "wheel 1 5,6"},
      {"wheel towards", sdl_.Wheel(0, -2, SDL_MOUSEWHEEL_NORMAL, 5 * s, 6 * s), "wheel -2 5,6"},
      {"wheel with natural scrolling", sdl_.Wheel(0, 1, SDL_MOUSEWHEEL_FLIPPED, 5 * s, 6 * s), "wheel -1 5,6"},
      {"wheel sideways", sdl_.Wheel(1, 0, SDL_MOUSEWHEEL_NORMAL, 5 * s, 6 * s), nullptr},
      {"a", sdl_.Key(SDLK_a), "key 65"},
      {"shift+a", sdl_.Key(SDLK_a, KMOD_LSHIFT), "key 65"},
      {"z with caps lock", sdl_.Key(SDLK_z, KMOD_CAPS), "key 90"},
      {"q", sdl_.Key(SDLK_q), "key 81"},
      {"Escape", sdl_.Key(SDLK_ESCAPE), "key 27"},
      {"Return", sdl_.Key(SDLK_RETURN), "key 13"},
      {"keypad Enter", sdl_.Key(SDLK_KP_ENTER), "key 13"},
      {"digit", sdl_.Key(SDLK_1), nullptr},
      {"F1", sdl_.Key(SDLK_F1), nullptr},
      {"space", sdl_.Key(SDLK_SPACE), "key 32"},
      {"Tab", sdl_.Key(SDLK_TAB), "key 9"},
      {"Shift+Tab", sdl_.Key(SDLK_TAB, KMOD_RSHIFT), "key 256"},
      {"Up", sdl_.Key(SDLK_UP), "key 257"},
      {"Down", sdl_.Key(SDLK_DOWN), "key 258"},
      {"Page Up", sdl_.Key(SDLK_PAGEUP), "key 259"},
      {"Page Down", sdl_.Key(SDLK_PAGEDOWN), "key 260"},
      {"Home", sdl_.Key(SDLK_HOME), "key 261"},
      {"End", sdl_.Key(SDLK_END), "key 262"},
      {"F11", sdl_.Key(SDLK_F11), "key 267"},
      {"F12", sdl_.Key(SDLK_F12), "key 268"},
      {"F2", sdl_.Key(SDLK_F2), "key 272"},
      {"left Ctrl alone", sdl_.Key(SDLK_LCTRL, KMOD_LCTRL), "key 273"},
      {"right Ctrl alone", sdl_.Key(SDLK_RCTRL, KMOD_RCTRL), "key 273"},
      {"Ctrl+F", sdl_.Key(SDLK_f, KMOD_LCTRL), "key 274"},
      {"Backspace", sdl_.Key(SDLK_BACKSPACE), "key 275"},
      {"slash", sdl_.Key(SDLK_SLASH), "key 47"},
      {"repeat of a held Ctrl", sdl_.Key(SDLK_LCTRL, KMOD_LCTRL, 1), nullptr},
      {"repeat of a held key", sdl_.Key(SDLK_a, KMOD_NONE, 1), nullptr},
      {"repeat of a held Space (a pause key)", sdl_.Key(SDLK_SPACE, KMOD_NONE, 1), nullptr},
      {"repeat of a held F11", sdl_.Key(SDLK_F11, KMOD_NONE, 1), nullptr},
      {"repeat of a held Down", sdl_.Key(SDLK_DOWN, KMOD_NONE, 1), "key 258"},
      {"repeat of a held Tab", sdl_.Key(SDLK_TAB, KMOD_NONE, 1), "key 9"},
      {"key release", sdl_.Key(SDLK_a, KMOD_NONE, 0, SDL_KEYUP), nullptr},
      {"quit", sdl_.Of(SDL_QUIT), "quit"},
      {"window close", sdl_.Window(SDL_WINDOWEVENT_CLOSE), "quit"},
      {"expose", sdl_.Window(SDL_WINDOWEVENT_EXPOSED), "expose"},
      {"size change", sdl_.Window(SDL_WINDOWEVENT_SIZE_CHANGED, 640 * s, 480 * s), "expose"},
      {"focus", sdl_.Window(SDL_WINDOWEVENT_FOCUS_GAINED), nullptr},
      {"text input", sdl_.Of(SDL_TEXTINPUT), nullptr},
  };
  // Each event is pushed alone and the queue emptied before the next, so a stray event is blamed
  // on the row that caused it.
  for (const Case& c : cases) {
    Push(c.event);
    std::vector<std::string> want;
    // For a dropped event the expected list stays empty, so delivering anything at all fails the
    // row.
    if (c.delivered) want.push_back(c.delivered);
    EXPECT_EQ(Delivered(*backend_), want) << c.name << " at scale " << s;
  }
}

TEST_P(SdlEventsTest, AltEnterAndF11ToggleFullScreen) {
  // Two keys mean two switches, so the window is back in its first state after the loop.
  for (SDL_Keycode enter : {SDLK_RETURN, SDLK_KP_ENTER}) {
    const bool was = backend_->Fullscreen();
    Push(sdl_.Key(enter, KMOD_LALT));
    // The window repaints (and on a real display the pointer may move); no key arrives.
    for (const std::string& seen : Delivered(*backend_)) EXPECT_EQ(seen.rfind("key", 0), std::string::npos) << seen;
    // The switch happens while the backend reads the key press, so it can be checked only after
    // Delivered has emptied the queue.
    EXPECT_NE(backend_->Fullscreen(), was);
    // SDL_WINDOW_FULLSCREEN_DESKTOP has more than one bit and includes that of
    // SDL_WINDOW_FULLSCREEN. The test therefore compares against the whole mask, as a nonzero
    // result alone would not prove this mode.
    EXPECT_EQ((SDL_GetWindowFlags(backend_->Window()) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP,
              backend_->Fullscreen());
  }
  // F11 reaches the title as a key, which asks the backend for the same switch.
  const bool was = backend_->Fullscreen();
  backend_->ToggleFullscreen();
  EXPECT_NE(backend_->Fullscreen(), was);
  backend_->ToggleFullscreen();
  EXPECT_EQ(backend_->Fullscreen(), was);
  // Back in a window, at the size the user asked for.
  int w = 0, h = 0;
  // Both loops of switching came out even, so the window must have its scaled size again, 1280 by
  // 960 at scale 2.
  SDL_GetWindowSize(backend_->Window(), &w, &h);
  EXPECT_EQ(w, 640 * S());
  EXPECT_EQ(h, 480 * S());
}

TEST_P(SdlEventsTest, WarpedPointerLandsOnThePixelAsked) {
  backend_->WarpCursor(TPoint{100, 50});
  // The move reaches the title in its own coordinates (on a real display, a moment later).
  Event e;
  // Other events may arrive first and are passed over. Each wait lasts at most a second, and the
  // first one that times out ends the loop with moved still false.
  bool moved = false;
  while (!moved && backend_->WaitEvent(e, 1'000'000)) moved = e.type == EventType::MouseMove && e.x == 100 && e.y == 50;
  EXPECT_TRUE(moved);
  // The real pointer is on that frame pixel's block of window pixels.
  int x = 0, y = 0;
  SDL_GetMouseState(&x, &y);
  // Any window pixel of the block will do. At scale 2 x may be 200 or 201.
  EXPECT_GE(x, 100 * S());
  EXPECT_LT(x, 101 * S());
  EXPECT_GE(y, 50 * S());
  EXPECT_LT(y, 51 * S());
}

// Runs each SdlEventsTest at scales 1 and 2. Scale 1 alone would not show a missing division by
// the scale.
INSTANTIATE_TEST_SUITE_P(Scales, SdlEventsTest, ::testing::Values(1, 2));

TEST(SdlFullscreenEventsTest, PointerOnTheBorderIsClampedAndItsPressesDropped) {
  auto backend = MakeBackend(1, true);
  DrainEvents(*backend);
  const Sdl sdl{SDL_GetWindowID(backend->Window())};
  // The rectangle of the window that the frame fills. Right and Bottom lie just outside it.
  const TRect d = backend->CurrentViewport().Dest();
  // The test needs a border on the left and at the top to place events on, which a desktop of the
  // frame's own proportions does not have.
  if (d.Left <= 0 || d.Top <= 0) GTEST_SKIP() << "the desktop leaves no border around the frame";
  Push(sdl.Motion(d.Left + 10, d.Top + 20));
  Push(sdl.Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, d.Left - 1, d.Top + 5));  // on the border
  Push(sdl.Motion(d.Left - 1, d.Top - 1));
  // Just past the frame's last pixel. Unlike the press above, a release on the border is
  // delivered, with its position moved to the nearest frame pixel, 639,479.
  Push(sdl.Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, d.Right, d.Bottom));
  const int s = backend->CurrentViewport().Scale();
  // Three events for four pushed, as the press on the border is missing. The division rounds down,
  // so at scale 3 the first motion arrives as 3,6.
  const std::vector<std::string> want = {"move " + std::to_string(10 / s) + "," + std::to_string(20 / s), "move 0,0",
                                         "up left 639,479"};
  EXPECT_EQ(Delivered(*backend), want);
}

class SdlClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend_ = MakeBackend(1);
    DrainEvents(*backend_);
  }
  int64_t ElapsedUs(int64_t since) { return backend_->NowUs() - since; }
  std::unique_ptr<SdlBackend> backend_;
};

TEST_F(SdlClockTest, WaitWithoutEventsLastsTheTimeout) {
  Event e;
  // With a timeout of 0 this returns at once, and it also shows that the queue is empty before the
  // timed waits.
  EXPECT_FALSE(backend_->WaitEvent(e, 0));
  int64_t start = backend_->NowUs();
  EXPECT_FALSE(backend_->WaitEvent(e, 60'000));
  // The lower limit allows 5 ms for coarse timers, and the upper one is wide so that a busy
  // machine does not fail the test.
  EXPECT_GE(ElapsedUs(start), 55'000);
  EXPECT_LT(ElapsedUs(start), 5'000'000);
  // An event the title does not see does not end the wait early.
  SDL_Event f1{};
  f1.type = SDL_KEYDOWN;
  // F1 is a key that the backend drops, as the table of events above shows. The wait has to go on
  // for the rest of its time after reading it.
  f1.key.keysym.sym = SDLK_F1;
  Push(f1);
  start = backend_->NowUs();
  EXPECT_FALSE(backend_->WaitEvent(e, 60'000));
  EXPECT_GE(ElapsedUs(start), 55'000);
}

TEST_F(SdlClockTest, EventFromAnotherThreadEndsTheWait) {
  // -1 means no time limit. There only the event can end the wait.
  for (int64_t timeout : {int64_t{10'000'000}, int64_t{-1}}) {
    const int64_t start = backend_->NowUs();
    std::thread pusher([] {
      // The delay gives the main thread time to enter WaitEvent, so the event arrives during the
      // wait and not before it.
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      PushQuit();
    });
    Event e;
    EXPECT_TRUE(backend_->WaitEvent(e, timeout));
    // A std::thread destroyed while still joinable ends the program. The check before this is an
    // EXPECT, which does not leave the test early and skip the join.
    pusher.join();
    EXPECT_EQ(e.type, EventType::Quit);
    // Well below the 10 seconds of the first timeout, so passing shows that the event ended the
    // wait.
    EXPECT_LT(ElapsedUs(start), 5'000'000) << timeout;
  }
}

TEST_F(SdlClockTest, SleepLastsAtLeastTheTimeAsked) {
  // From less than a millisecond up to 20 ms, so that a sleep rounded down to whole milliseconds
  // would show.
  for (int64_t us : {int64_t{300}, int64_t{2'500}, int64_t{20'000}}) {
    const int64_t start = backend_->NowUs();
    backend_->SleepUs(us);
    const int64_t slept = ElapsedUs(start);
    // No allowance here, unlike the timed waits above: a sleep may run over, by up to 2 seconds on
    // a busy machine, but must not fall short.
    EXPECT_GE(slept, us);
    EXPECT_LT(slept, us + 2'000'000);
  }
}

}  // namespace
