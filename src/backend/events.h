// Input and window events, in 640 x 480 window coordinates.
#pragma once

#include <cstdint>
#include <string>

namespace tavro::platform {

enum class MouseButton : uint8_t { Left, Right, Middle };

// Key codes: letters as their upper-case ASCII code, and these. The keys without a
// character have codes above 255, so that nothing takes them for a letter.
inline constexpr int kKeyTab = 9;
inline constexpr int kKeyEnter = 13;
inline constexpr int kKeyEscape = 27;
inline constexpr int kKeySpace = 32;
inline constexpr int kKeySlash = '/';
inline constexpr int kKeyShiftTab = 0x100;
inline constexpr int kKeyUp = 0x101;
inline constexpr int kKeyDown = 0x102;
inline constexpr int kKeyPageUp = 0x103;
inline constexpr int kKeyPageDown = 0x104;
inline constexpr int kKeyHome = 0x105;
inline constexpr int kKeyEnd = 0x106;
inline constexpr int kKeyF11 = 0x10B;
inline constexpr int kKeyF12 = 0x10C;
inline constexpr int kKeyF2 = 0x110;
inline constexpr int kKeyCtrl = 0x111;  // either Ctrl key on its own
inline constexpr int kKeyCtrlF = 0x112;
inline constexpr int kKeyBackspace = 0x113;
// A game controller's direction pad (and left stick): moves the focus by the buttons'
// places on the screen, which no key of the keyboard does (backend/pad.h).
inline constexpr int kKeyPadUp = 0x120;
inline constexpr int kKeyPadDown = 0x121;
inline constexpr int kKeyPadLeft = 0x122;
inline constexpr int kKeyPadRight = 0x123;

// A held key repeats only where moving on is what holding it means.
constexpr bool KeyRepeats(int key) {
  return key == kKeyTab || key == kKeyShiftTab || key == kKeyUp || key == kKeyDown || key == kKeyPageUp ||
         key == kKeyPageDown || key == kKeyBackspace;
}

enum class EventType : uint8_t {
  MouseMove,
  MouseDown,
  MouseUp,
  MouseWheel,  // wheel: positive is away from the user (scroll up)
  Key,         // key: see above; other keys are not delivered
  Text,        // text: characters typed (UTF-8), delivered only while text input is on
  Quit,        // the window's close request
  Expose,      // the window system asks for a repaint of the whole window
  Answer,      // a scripted answer to the message box on show (answer: 1 OK, 2 Cancel)
};

struct Event {
  EventType type = EventType::MouseMove;
  int32_t x = 0;
  int32_t y = 0;
  MouseButton button = MouseButton::Left;
  int key = 0;
  int wheel = 0;
  int answer = 0;
  std::string text{};
  // A mouse event made by a finger on a touch screen (a press, its moves, its lift).
  bool touch = false;
};

// Which loop is waiting for input: a script action is delivered to whichever waits.
enum class LoopKind : uint8_t { Main, MessageBox, Video, SearchBox };

}  // namespace tavro::platform
