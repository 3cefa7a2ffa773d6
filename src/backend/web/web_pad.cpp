#include "backend/web/web_pad.h"

#include <emscripten/html5.h>

#include <cmath>
#include <cstring>
#include <optional>

namespace tavro::platform::web {
namespace {

// The standard mapping's buttons (w3c.github.io/gamepad, "Remapping"), by their index.
constexpr struct {
  int index;
  PadButton button;
} kButtons[] = {
    {0, PadButton::A},             {1, PadButton::B},              {2, PadButton::X},
    {3, PadButton::Y},             {4, PadButton::LeftShoulder},   {5, PadButton::RightShoulder},
    {8, PadButton::Back},          {9, PadButton::Start},          {12, PadButton::DPadUp},
    {13, PadButton::DPadDown},     {14, PadButton::DPadLeft},      {15, PadButton::DPadRight},
};
// Its axes 0 to 3: the left stick's x and y, the right stick's; up and left are negative.
constexpr PadState::Axis kAxes[] = {PadState::Axis::LeftX, PadState::Axis::LeftY, PadState::Axis::RightX,
                                    PadState::Axis::RightY};

EM_BOOL OnPlug(int, const EmscriptenGamepadEvent*, void* self) {
  static_cast<WebPads*>(self)->Changed();
  return EM_FALSE;
}

}  // namespace

// emscripten's picture of one controller (about 1.7 KB): kept off the stack.
struct WebPads::Sample {
  EmscriptenGamepadEvent pad;
};

WebPads::WebPads(bool swap_ab, void (*wake)()) : state_(swap_ab), wake_(wake), sample_(std::make_unique<Sample>()) {
  emscripten_set_gamepadconnected_callback(this, true, &OnPlug);
  emscripten_set_gamepaddisconnected_callback(this, true, &OnPlug);
}

WebPads::~WebPads() {
  emscripten_set_gamepadconnected_callback(nullptr, true, nullptr);
  emscripten_set_gamepaddisconnected_callback(nullptr, true, nullptr);
}

void WebPads::Changed() {
  changed_ = true;
  wake_();
}

void WebPads::Poll(int64_t now_us, std::deque<Event>& out) {
  changed_ = false;
  std::map<long, Seen> now;
  if (emscripten_sample_gamepad_data() == EMSCRIPTEN_RESULT_SUCCESS) {
    const int n = emscripten_get_num_gamepads();
    EmscriptenGamepadEvent& g = sample_->pad;
    for (int i = 0; i < n; ++i) {
      if (emscripten_get_gamepad_status(i, &g) != EMSCRIPTEN_RESULT_SUCCESS) continue;
      // Only the standard mapping says which button is which.
      if (!g.connected || std::strcmp(g.mapping, "standard") != 0) continue;
      // A controller seen for the first time starts from all let go: the press that made
      // the browser show it is a press.
      Seen was = pads_.contains(g.index) ? pads_[g.index] : Seen{};
      Seen& is = now[g.index];
      is = was;
      for (const auto& b : kButtons) {
        if (b.index >= g.numButtons) continue;
        const bool down = g.digitalButton[b.index] != 0;
        if (down == was.buttons[static_cast<size_t>(b.index)]) continue;
        is.buttons[static_cast<size_t>(b.index)] = down;
        state_.Button(b.button, down, now_us, out);
      }
      for (size_t a = 0; a < std::size(kAxes) && static_cast<int>(a) < g.numAxes; ++a) {
        const int v = static_cast<int>(std::lround(g.axis[a] * PadState::kAxisFull));
        if (v == was.axes[a]) continue;
        is.axes[a] = v;
        state_.Move(kAxes[a], v, now_us, out);
      }
    }
  }
  // One pulled out lets go of what it held (another may still hold a direction).
  for (const auto& [index, seen] : pads_) {
    if (now.contains(index)) continue;
    for (const auto& b : kButtons)
      if (seen.buttons[static_cast<size_t>(b.index)]) state_.Button(b.button, false, now_us, out);
    for (size_t a = 0; a < std::size(kAxes); ++a)
      if (seen.axes[a] != 0) state_.Move(kAxes[a], 0, now_us, out);
  }
  if (now.empty() && !pads_.empty()) state_.Release();
  pads_ = std::move(now);
  connected_ = !pads_.empty();
}

}  // namespace tavro::platform::web
