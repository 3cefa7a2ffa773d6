// The modal message boxes of the form library: what a box holds and where its parts lie.
#pragma once

#include <cstdint>
#include <string>

#include "base/geometry.h"

namespace tavro::platform {

enum class MsgIcon : uint8_t { Warning, Error };
enum class MsgButtons : uint8_t { OK, OKCancel };
enum class MsgResult : uint8_t { OK = 1, Cancel = 2 };

// A box on show: its text and caption, its rectangle and buttons' in the window, and the
// button that holds the keyboard's focus (OK when the box opens; Tab and Shift+Tab move it,
// Enter and Space press it).
struct MessageBoxLayout {
  std::string text, caption;
  MsgIcon icon;
  MsgButtons buttons;
  TRect rect, ok, cancel;
  MsgResult focus = MsgResult::OK;
};

}  // namespace tavro::platform
