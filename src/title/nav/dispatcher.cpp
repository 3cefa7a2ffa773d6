/*
 * Keeps one optional action per command number and runs it on request. The two helpers turn a list
 * selection into such a number and go through RunCommand themselves, so the number they open
 * replaces the caller's in CurrentCommand and is traced too.
 */
#include "title/nav/dispatcher.h"

#include <string>

#include "replay/trace.h"
#include "title/nav/catalogue.h"

namespace tavro::nav {

void Dispatcher::SetBody(int32_t number, Body body) {
  if (number >= 0 && number <= kLastCommand) table_[static_cast<size_t>(number)] = std::move(body);
}

bool Dispatcher::HasBody(int32_t number) const {
  return number >= 0 && number <= kLastCommand && table_[static_cast<size_t>(number)] != nullptr;
}

void Dispatcher::RunCommand(int32_t Number) {
  CurrentCommand = Number;
  trace_.Line("command " + std::to_string(Number));
  // Taken as unsigned, every negative number is out of range too.
  if (static_cast<uint32_t>(Number) > static_cast<uint32_t>(kLastCommand)) return;
  const Body& body = table_[static_cast<size_t>(Number)];
  if (body) body();
}

void OpenIndexEntry(Dispatcher& d, int32_t selection) {
  if (static_cast<uint32_t>(selection) > 40u) return;
  d.RunCommand(IndexEntryCommands[static_cast<size_t>(selection)]);
}

void OpenMapEntry(Dispatcher& d, int32_t selection) {
  // Selection 3 runs command 27, while -1 or 6 falls back to 23.
  if (selection >= 0 && selection <= 5) d.RunCommand(24 + selection);
  else d.RunCommand(23);
}

}  // namespace tavro::nav
