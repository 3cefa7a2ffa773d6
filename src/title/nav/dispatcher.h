// The command dispatcher: every action of the title is a command number, and RunCommand
// is the one entry that turns a number into its action.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace tavro::platform {
class Trace;
}

namespace tavro::nav {

inline constexpr int32_t kLastCommand = 252;

class Dispatcher {
 public:
  explicit Dispatcher(platform::Trace& trace) : trace_(trace) {}

  using Body = std::function<void()>;

  // Enters the body of a command in the table (at construction of the title only).
  void SetBody(int32_t number, Body body);
  bool HasBody(int32_t number) const;

  // Records Number in CurrentCommand, then runs its body when the table holds one.
  // Numbers outside 0..252 and numbers without a body do nothing more.
  void RunCommand(int32_t Number);

  // The last number passed to RunCommand (the video routing also writes it).
  int32_t CurrentCommand = 0;

 private:
  platform::Trace& trace_;
  std::array<Body, kLastCommand + 1> table_{};
};

// Command 156: the item page of the selected index entry (values 0 to 40), else nothing.
void OpenIndexEntry(Dispatcher& d, int32_t selection);
// Command 22: the map screen of the selected map entry (values 0 to 5), else the map list.
void OpenMapEntry(Dispatcher& d, int32_t selection);

}  // namespace tavro::nav
