// A game controller's buttons as the title's keys: the controller drives the same focus
// and the same clicks as the keyboard, so that nothing above the backend knows of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "backend/events.h"

namespace tavro::platform {

enum class PadButton : uint8_t {
  A, B, Start, DPadUp, DPadDown, DPadLeft, DPadRight, LeftShoulder, RightShoulder, X, Y, Back
};

// A activates (Enter), B goes back (Escape), Start pauses a video (Space), the shoulders
// page a panel; swap_ab exchanges A and B (the settings' controller_swap_ab). During a
// video X, Y and Back are its keys N (the next segment), M (the main menu) and I (the
// index), which no other button gives; elsewhere letters do nothing. Q has no button: the
// closing screen's button ends the title.
constexpr int PadKey(PadButton b, bool swap_ab) {
  switch (b) {
    case PadButton::A: return swap_ab ? kKeyEscape : kKeyEnter;
    case PadButton::B: return swap_ab ? kKeyEnter : kKeyEscape;
    case PadButton::Start: return kKeySpace;
    case PadButton::DPadUp: return kKeyPadUp;
    case PadButton::DPadDown: return kKeyPadDown;
    case PadButton::DPadLeft: return kKeyPadLeft;
    case PadButton::DPadRight: return kKeyPadRight;
    case PadButton::LeftShoulder: return kKeyPageUp;
    case PadButton::RightShoulder: return kKeyPageDown;
    case PadButton::X: return 'N';
    case PadButton::Y: return 'M';
    case PadButton::Back: return 'I';
  }
  return 0;
}

// The button by its name in scripts (A, B, Start, DPadUp, ..., RightShoulder, X, Y, Back;
// either case).
inline std::optional<PadButton> PadButtonNamed(std::string_view name) {
  static constexpr struct {
    std::string_view name;
    PadButton button;
  } kNames[] = {
      {"a", PadButton::A},
      {"b", PadButton::B},
      {"start", PadButton::Start},
      {"dpadup", PadButton::DPadUp},
      {"dpaddown", PadButton::DPadDown},
      {"dpadleft", PadButton::DPadLeft},
      {"dpadright", PadButton::DPadRight},
      {"leftshoulder", PadButton::LeftShoulder},
      {"rightshoulder", PadButton::RightShoulder},
      {"x", PadButton::X},
      {"y", PadButton::Y},
      {"back", PadButton::Back},
  };
  for (const auto& n : kNames) {
    if (n.name.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < name.size() && same; ++i) {
      char c = name[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      same = c == n.name[i];
    }
    if (same) return n.button;
  }
  return std::nullopt;
}

}  // namespace tavro::platform
