/*
 * Reads a text script into a list of actions and plays them back as input events. Parse checks the
 * words of every line up front, so a malformed line throws before anything is played. Next
 * delivers at most one event per call: it empties queued_ first, then honours a running wait, and
 * only then takes the action at next_. Actions made of several mouse events fill queued_ and go
 * round the loop again, so the caller receives them one at a time and in order.
 */
#include "replay/script.h"

#include <cctype>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "backend/pad.h"

namespace tavro::platform {
namespace {

std::runtime_error Bad(int line, const std::string& why) {
  return std::runtime_error("script line " + std::to_string(line) + ": " + why);
}

int ParseInt(const std::string& s, int line) {
  size_t used = 0;
  int v = 0;
  try {
    v = std::stoi(s, &used);
  } catch (const std::exception&) {
    throw Bad(line, "not a number: " + s);
  }
  // stoi stops at the first character that is no digit: "12px" gives 12 with used at 2, but the
  // word has 4 characters, so it is refused.
  if (used != s.size()) throw Bad(line, "not a number: " + s);
  return v;
}

// The code of a key by its name (either case), 0 for a name no key has.
int KeyCode(const std::string& name) {
  std::string k = name;
  // The cast is needed because tolower is undefined for a negative char, which a byte above 127
  // can be.
  for (auto& c : k) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // A single letter is its own upper-case code, so "a" and "A" both give 65.
  if (k.size() == 1 && std::isalpha(static_cast<unsigned char>(k[0]))) return std::toupper(static_cast<unsigned char>(k[0]));
  static constexpr struct {
    const char* name;
    int code;
  } kNamed[] = {
      {"escape", kKeyEscape}, {"esc", kKeyEscape},      {"enter", kKeyEnter},       {"return", kKeyEnter},
      {"space", kKeySpace},   {"tab", kKeyTab},         {"shift+tab", kKeyShiftTab}, {"up", kKeyUp},
      {"down", kKeyDown},     {"pageup", kKeyPageUp},   {"pagedown", kKeyPageDown}, {"home", kKeyHome},
      {"end", kKeyEnd},       {"f11", kKeyF11},         {"f12", kKeyF12},       {"f2", kKeyF2},
      {"ctrl", kKeyCtrl},     {"ctrl+f", kKeyCtrlF},    {"backspace", kKeyBackspace}, {"/", kKeySlash},
      {"slash", kKeySlash},
  };
  for (const auto& n : kNamed)
    if (k == n.name) return n.code;
  return 0;
}

Event Mouse(EventType type, int32_t x, int32_t y, MouseButton b, bool touch = false) {
  Event e;
  e.type = type;
  e.x = x;
  e.y = y;
  e.button = b;
  e.touch = touch;
  return e;
}

}  // namespace

ScriptPlayer ScriptPlayer::Parse(const std::string& text) {
  ScriptPlayer p;
  std::istringstream in(text);
  std::string raw;
  int lineno = 0;
  while (std::getline(in, raw)) {
    // Blank and comment lines count too, so the number in an error matches the line in the script.
    ++lineno;
    // This cuts typed text as well, so a "type" action cannot contain '#'.
    if (auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
    std::istringstream words(raw);
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    if (w.empty()) continue;
    ScriptAction a;
    a.line = lineno;
    const std::string& verb = w[0];
    // The bounds leave out the verb: need(2, 3) accepts 3 or 4 entries in w.
    auto need = [&](size_t lo, size_t hi) {
      if (w.size() < lo + 1 || w.size() > hi + 1) throw Bad(lineno, "wrong number of words for " + verb);
    };
    if (verb == "click" || verb == "press" || verb == "release") {
      need(2, verb == "click" ? 2 : 3);
      a.kind = verb == "click" ? ScriptAction::Kind::Click
               : verb == "press" ? ScriptAction::Kind::Press
                                 : ScriptAction::Kind::Release;
      a.x = ParseInt(w[1], lineno);
      a.y = ParseInt(w[2], lineno);
      // Only press and release get here with four words; click is held to two numbers above.
      if (w.size() == 4) {
        if (w[3] != "right") throw Bad(lineno, "expected 'right', got " + w[3]);
        a.button = MouseButton::Right;
      }
    } else if (verb == "row") {
      need(1, 1);
      a.kind = ScriptAction::Kind::Row;
      a.value = ParseInt(w[1], lineno);
    } else if (verb == "key") {
      need(1, 1);
      a.kind = ScriptAction::Kind::Key;
      a.value = KeyCode(w[1]);
      if (a.value == 0) throw Bad(lineno, "unknown key " + w[1]);
    } else if (verb == "type") {
      // The rest of the line as it stands, inner spaces kept.
      a.kind = ScriptAction::Kind::Type;
      // The verb is the first word, so the first "type" found is the verb itself. In "type  a  b"
      // the text runs from index 6 to 9 and keeps both inner spaces.
      const size_t at = raw.find("type") + 4;
      const size_t from = raw.find_first_not_of(" \t", at);
      const size_t to = raw.find_last_not_of(" \t\r");
      // When only a carriage return follows "type ", from stands on it while to falls back to the
      // verb's last letter; the second test catches that.
      if (from == std::string::npos || to < from) throw Bad(lineno, "type needs a text");
      a.path = raw.substr(from, to - from + 1);
    } else if (verb == "wait") {
      need(1, 1);
      a.kind = ScriptAction::Kind::Wait;
      a.value = ParseInt(w[1], lineno);
      if (a.value < 0) throw Bad(lineno, "negative wait");
    } else if (verb == "answer") {
      need(1, 1);
      a.kind = ScriptAction::Kind::Answer;
      if (w[1] == "OK" || w[1] == "ok") a.value = 1;
      else if (w[1] == "Cancel" || w[1] == "cancel") a.value = 2;
      else throw Bad(lineno, "answer OK or Cancel, not " + w[1]);
    } else if (verb == "shot") {
      need(1, 1);
      a.kind = ScriptAction::Kind::Shot;
      a.path = w[1];
    } else if (verb == "pad") {
      need(1, 1);
      a.kind = ScriptAction::Kind::Pad;
      const auto button = PadButtonNamed(w[1]);
      if (!button) throw Bad(lineno, "unknown controller button " + w[1]);
      a.value = static_cast<int>(*button);
    } else if (verb == "tap") {
      need(2, 2);
      a.kind = ScriptAction::Kind::Tap;
      a.x = ParseInt(w[1], lineno);
      a.y = ParseInt(w[2], lineno);
    } else if (verb == "drag") {
      need(4, 4);
      a.kind = ScriptAction::Kind::Drag;
      a.x = ParseInt(w[1], lineno);
      a.y = ParseInt(w[2], lineno);
      a.x2 = ParseInt(w[3], lineno);
      a.y2 = ParseInt(w[4], lineno);
    } else if (verb == "quit") {
      need(0, 0);
      a.kind = ScriptAction::Kind::Quit;
    } else {
      throw Bad(lineno, "unknown action " + verb);
    }
    p.actions_.push_back(a);
  }
  return p;
}

bool ScriptPlayer::Next(LoopKind kind, int64_t now_us, ScriptHost& host, Event& out, int64_t& wake_us) {
  // Stays -1 on each return except the one for a running wait, which alone has a known time to
  // wake at.
  wake_us = -1;
  for (;;) {
    // The rest of a started action goes out before any later wait or action is looked at.
    if (!queued_.empty()) {
      out = queued_.front();
      queued_.pop_front();
      return true;
    }
    if (wait_until_us_ >= 0) {
      if (now_us < wait_until_us_) {
        wake_us = wait_until_us_;
        return false;
      }
      wait_until_us_ = -1;
    }
    if (next_ >= actions_.size()) return false;
    // Next never changes actions_, so this reference stays valid after next_ has moved on.
    const ScriptAction& a = actions_[next_];
    switch (a.kind) {
      case ScriptAction::Kind::Answer:
        // Waits here until a message box is shown.
        if (kind != LoopKind::MessageBox) return false;
        // Starts from a fresh event so that no field of the caller's previous one is left over.
        out = Event{};
        out.type = EventType::Answer;
        out.answer = a.value;
        ++next_;
        return true;
      case ScriptAction::Kind::Wait:
        // The wait counts from the moment it is reached, not from the start of the script: at
        // now_us 5000 a wait of 20 ends at 25000. A wait of 0 is over at once, as the check above
        // lets an equal time pass.
        wait_until_us_ = now_us + int64_t{a.value} * 1000;
        ++next_;
        continue;
      case ScriptAction::Kind::Shot:
        ++next_;
        host.Shot(a.path);
        continue;
      case ScriptAction::Kind::Quit:
        ++next_;
        out = Event{};
        out.type = EventType::Quit;
        return true;
      case ScriptAction::Kind::Key:
        ++next_;
        out = Event{};
        out.type = EventType::Key;
        out.key = a.value;
        return true;
      case ScriptAction::Kind::Type:
        ++next_;
        out = Event{};
        out.type = EventType::Text;
        out.text = a.path;
        return true;
      case ScriptAction::Kind::Pad:
        ++next_;
        out = Event{};
        out.type = EventType::Key;
        // The swap is applied on playback, not in Parse, so a SetPadSwap call counts for each pad
        // action still to come.
        out.key = PadKey(static_cast<PadButton>(a.value), pad_swap_);
        return true;
      case ScriptAction::Kind::Tap:
      case ScriptAction::Kind::Drag: {
        ++next_;
        // A finger: down where it lands (the press shows), moved on its way, up where it lifts.
        const bool drag = a.kind == ScriptAction::Kind::Drag;
        const int32_t x2 = drag ? a.x2 : a.x, y2 = drag ? a.y2 : a.y;
        queued_.push_back(Mouse(EventType::MouseMove, a.x, a.y, MouseButton::Left, true));
        queued_.push_back(Mouse(EventType::MouseDown, a.x, a.y, MouseButton::Left, true));
        // A tap skips this loop, leaving move, down and up. A drag from 100 to 180 moves by 10 a
        // step: k = 1 gives 110 and k = 8 gives exactly 180, where the finger then lifts. The
        // product is taken in 64 bits so that distant points do not overflow.
        for (int k = 1; drag && k <= kDragSteps; ++k) {
          const auto at = [k](int32_t from, int32_t to) {
            return static_cast<int32_t>(from + (int64_t{to} - from) * k / kDragSteps);
          };
          queued_.push_back(Mouse(EventType::MouseMove, at(a.x, x2), at(a.y, y2), MouseButton::Left, true));
        }
        queued_.push_back(Mouse(EventType::MouseUp, x2, y2, MouseButton::Left, true));
        continue;
      }
      case ScriptAction::Kind::Row: {
        ++next_;
        auto p = host.RowPoint(a.value);
        // Whether a row exists is known only to the host at this moment, so a missing one is
        // reported and skipped, and the script goes on.
        if (!p) {
          std::fprintf(stderr, "script line %d: no visible text row %d\n", a.line, a.value);
          continue;
        }
        queued_.push_back(Mouse(EventType::MouseMove, p->x, p->y, MouseButton::Left));
        queued_.push_back(Mouse(EventType::MouseDown, p->x, p->y, MouseButton::Left));
        queued_.push_back(Mouse(EventType::MouseUp, p->x, p->y, MouseButton::Left));
        continue;
      }
      case ScriptAction::Kind::Click:
      case ScriptAction::Kind::Press:
      case ScriptAction::Kind::Release:
        ++next_;
        // The pointer moves to the spot first in all three cases. A click then adds down and up, a
        // press only down, a release only up.
        queued_.push_back(Mouse(EventType::MouseMove, a.x, a.y, a.button));
        if (a.kind != ScriptAction::Kind::Release) queued_.push_back(Mouse(EventType::MouseDown, a.x, a.y, a.button));
        if (a.kind != ScriptAction::Kind::Press) queued_.push_back(Mouse(EventType::MouseUp, a.x, a.y, a.button));
        continue;
    }
  }
}

}  // namespace tavro::platform
