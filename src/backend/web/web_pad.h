// Game controllers through the page's Gamepad API, as the title's keys and pointer moves
// (backend/pad_state.h, shared with the desktop). The API has no events for buttons and
// sticks, only for plugging: the title's waits sample the controllers while one with the
// standard mapping is connected, and not at all otherwise, so an idle page without one
// costs nothing.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>

#include "backend/events.h"
#include "backend/pad_state.h"
#include "base/geometry.h"

namespace tavro::platform::web {

class WebPads {
 public:
  // How often the waits sample a connected controller: about one frame of the screen.
  static constexpr int64_t kPollUs = 16'000;

  // `wake`: ends the title's wait (a controller was plugged in or pulled out).
  WebPads(bool swap_ab, void (*wake)());
  ~WebPads();
  WebPads(const WebPads&) = delete;
  WebPads& operator=(const WebPads&) = delete;

  // True while the waits must sample: a controller is connected, or one came or went.
  bool Polling() const { return connected_ || changed_; }
  // Samples the controllers; the changes since the last sample, as the title's events, are
  // appended to `out`.
  void Poll(int64_t now_us, std::deque<Event>& out);
  // Held directions and the right stick: as PadState's.
  int64_t NextDueUs() const { return state_.NextDueUs(); }
  void Tick(int64_t now_us, TPoint& pointer, std::deque<Event>& out) { state_.Tick(now_us, pointer, out); }

  // From the page's gamepadconnected and gamepaddisconnected events.
  void Changed();

 private:
  // What a controller showed at the last sample (the standard mapping's buttons and axes).
  struct Seen {
    std::array<bool, 17> buttons{};
    std::array<int, 4> axes{};
  };
  struct Sample;

  PadState state_;
  void (*wake_)();
  std::map<long, Seen> pads_;  // by the page's index of the controller
  bool connected_ = false;
  bool changed_ = true;  // one sample at the start: a controller the page already shows
  std::unique_ptr<Sample> sample_;
};

}  // namespace tavro::platform::web
