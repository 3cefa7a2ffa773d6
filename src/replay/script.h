// --script: replays input, one action per line. Each action is delivered when the title
// next waits for input, in whichever loop that is, so a script needs no sleeps.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "backend/events.h"
#include "base/geometry.h"

namespace tavro::platform {

// What a script needs from the application besides event delivery.
class ScriptHost {
 public:
  virtual ~ScriptHost() = default;
  // Scrolls row K of the visible text panel into view and gives a point on it.
  virtual std::optional<TPoint> RowPoint(int row) = 0;
  virtual void Shot(const std::string& path) = 0;
};

struct ScriptAction {
  enum class Kind : uint8_t { Click, Press, Release, Row, Key, Type, Wait, Answer, Shot, Quit, Pad, Tap, Drag };
  Kind kind = Kind::Click;
  int32_t x = 0, y = 0;
  int32_t x2 = 0, y2 = 0;  // where a drag ends
  MouseButton button = MouseButton::Left;
  int value = 0;  // row, key code, milliseconds, answer (1 OK, 2 Cancel), pad button
  std::string path;  // a shot's file, the text typed
  int line = 0;
};

class ScriptPlayer {
 public:
  // Parses a script; throws std::runtime_error naming the line of the first bad action.
  static ScriptPlayer Parse(const std::string& text);

  // The next scripted event for a loop of this kind that is due at now_us. When none is,
  // wake_us is set to when the script will next have one (-1: not before other input).
  bool Next(LoopKind kind, int64_t now_us, ScriptHost& host, Event& out, int64_t& wake_us);
  bool Finished() const { return next_ >= actions_.size() && queued_.empty(); }
  const std::vector<ScriptAction>& Actions() const { return actions_; }
  // The settings' controller_swap_ab, which "pad A" and "pad B" follow as a controller does.
  void SetPadSwap(bool swap_ab) { pad_swap_ = swap_ab; }
  // A scripted drag moves the finger in this many steps, as a real one reports its way.
  static constexpr int kDragSteps = 8;

 private:
  std::vector<ScriptAction> actions_;
  size_t next_ = 0;
  std::deque<Event> queued_;  // the rest of a multi-event action (a click)
  int64_t wait_until_us_ = -1;
  bool pad_swap_ = false;
};

}  // namespace tavro::platform
