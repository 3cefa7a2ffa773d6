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
  enum class Kind : uint8_t { Click, Press, Release, Row, Key, Type, Wait, Answer, Shot, Quit };
  Kind kind = Kind::Click;
  int32_t x = 0, y = 0;
  MouseButton button = MouseButton::Left;
  int value = 0;  // row, key code, milliseconds, answer (1 OK, 2 Cancel)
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

 private:
  std::vector<ScriptAction> actions_;
  size_t next_ = 0;
  std::deque<Event> queued_;  // the rest of a multi-event action (a click)
  int64_t wait_until_us_ = -1;
};

}  // namespace tavro::platform
