/*
 * Turns events of the title into short phrases and hands them to Speech, either cutting off what
 * is being said or waiting behind it. Words for a command come from LeadsTo, words for a row from
 * RowText. The private Say interrupts and clears screen_said_last_; ScreenShown sets that flag
 * again, and PanelShown reads it to choose between waiting and interrupting. Rows that follow on
 * from others go straight to speech_.Queue.
 */
#include "title/speech/announcer.h"

#include <algorithm>

#include "title/nav/catalogue.h"
#include "title/screen/hotspots.h"
#include "title/search/title_texts.h"
#include "title/text/text_panel.h"
#include "title/video/clip_table.h"

namespace tavro::speech {
namespace {

// The title's exit and its closing screen, the questions' video, and the two list commands.
constexpr int32_t kExit = 157;
constexpr int32_t kClosingScreen = 158;
constexpr int32_t kPlayQuestion = 19;
constexpr int32_t kOpenIndexEntry = 156;
constexpr int32_t kOpenMapEntry = 22;
constexpr int32_t kMapList = 23;
constexpr int32_t kFirstMap = 24;
constexpr int32_t kMaps = 6;

std::string Place(int at, int of) { return std::to_string(at) + " of " + std::to_string(of); }

}  // namespace

// Works down from special commands to the catalogue's tables, so the order of the tests decides: a
// command with a clip is called a video before any screen is looked up. The two list commands
// resolve the selected entry to its own command and call this method again.
std::string Announcer::LeadsTo(int32_t command, int32_t selection) {
  if (command == kExit || command == kClosingScreen) return "exit";
  if (command == kPlayQuestion || video::FindClip(command)) return "video";
  if (command == kOpenIndexEntry) {
    if (selection < 0 || selection >= static_cast<int32_t>(nav::IndexEntryCommands.size())) return "nothing";
    return LeadsTo(nav::IndexEntryCommands[static_cast<size_t>(selection)], selection);
  }
  // Selection 2 gives command 24 + 2 = 26; a selection of -1, or of 6 and more, gives the list,
  // 23.
  if (command == kOpenMapEntry)
    return LeadsTo(selection >= 0 && selection < kMaps ? kFirstMap + selection : kMapList, selection);
  for (const nav::ScreenSpec& s : nav::MenuScreens()) {
    if (s.Command != command) continue;
    // Only Navy panels add the heading: for a List panel HeadingOf gives the screen's own name,
    // which would be said twice.
    if (s.Panel == nav::PanelKind::Navy)
      if (auto heading = texts_.HeadingOf(command)) return std::string(s.Name) + ": " + *heading;
    return s.Name;
  }
  for (const nav::TextPageSpec& p : nav::TextPages()) {
    if (p.Command != command) continue;
    if (auto heading = texts_.HeadingOf(command)) return "item page: " + *heading;
    return "item page";
  }
  for (const nav::ContinuationPageSpec& c : nav::ContinuationPages())
    if (c.Command == command) return "continuation page";
  return "";
}

void Announcer::Say(const std::string& text) {
  screen_said_last_ = false;
  speech_.Say(text);
}

void Announcer::ScreenShown(const std::string& name) {
  Say(name);
  // Must follow Say, which clears the flag.
  screen_said_last_ = true;
}

// RowLines gives no lines for a row out of range, so such a row reads as empty.
std::string Announcer::RowText(int row) const {
  std::string out;
  for (const std::string& line : panel_.RowLines(row)) {
    const size_t a = line.find_first_not_of(" \t");
    if (a == std::string::npos) continue;
    if (!out.empty()) out += ' ';
    out += line.substr(a, line.find_last_not_of(" \t") - a + 1);
  }
  return out;
}

void Announcer::PanelShown() {
  std::string text;
  for (int row = 0; row < kOpeningRows && row <= panel_.LastRow(); ++row) {
    const std::string r = RowText(row);
    if (r.empty()) continue;
    // A full stop between rows, unless the row ends a sentence itself.
    if (!text.empty()) text += std::string(".!?:").find(text.back()) == std::string::npos ? ". " : " ";
    text += r;
  }
  if (text.empty()) text = "empty text";
  // Waiting lets the screen's name be heard to its end. Queue leaves the flag alone, so it is
  // cleared here, or a second panel opened straight after would wait as well.
  if (screen_said_last_) {
    screen_said_last_ = false;
    speech_.Queue(text);
  } else {
    Say(text);
  }
}

void Announcer::FocusMoved() {
  int stops = 0;
  const int place = hotspots_.FocusPlace(&stops);
  if (place == 0) return;
  const int index = hotspots_.FocusedHotspot();
  const std::string what =
      index < 0 ? std::string("text panel")
                : LeadsTo(hotspots_.Table[static_cast<size_t>(index)].Command, panel_.Tag());
  Say((what.empty() ? std::string("nothing") : what) + ", " + Place(place, stops));
}

void Announcer::RowMoved(int row) { Say(RowText(row)); }

void Announcer::ReadPanel() {
  if (!panel_.Visible()) return;
  const int from = std::max(panel_.SelectedRow(), 0);
  // The first row with words interrupts and the rest wait; if each one interrupted, only the last
  // would be heard out.
  bool first = true;
  for (int row = from; row <= panel_.LastRow(); ++row) {
    const std::string text = RowText(row);
    if (text.empty()) continue;
    if (first) Say(text);
    else speech_.Queue(text);
    first = false;
  }
}

void Announcer::BoxShown(const platform::MessageBoxLayout& box) {
  std::string text = box.text;
  if (!text.empty() && text.back() != '.') text += '.';
  Say(text + (box.buttons == platform::MsgButtons::OK ? " OK" : " OK, Cancel"));
}

void Announcer::SearchChanged(const platform::SearchBoxState& state, platform::SearchBoxClient::Change change) {
  using Change = platform::SearchBoxClient::Change;
  auto hit = [&](int i) {
    const platform::SearchHit& h = state.hits[static_cast<size_t>(i)];
    return h.heading + ": " + h.line;
  };
  const int count = static_cast<int>(state.hits.size());
  switch (change) {
    case Change::Opened: Say("search"); break;
    case Change::Found:
      if (state.query.empty()) break;
      if (count == 0) Say("nothing found");
      else Say(std::to_string(count) + " found. " + hit(0));
      break;
    case Change::Moved:
      // selected counts from 0 and the spoken place from 1: the first of 4 hits ends in "1 of 4".
      if (state.selected >= 0) Say(hit(state.selected) + ", " + Place(state.selected + 1, count));
      break;
  }
}

void Announcer::FoundRowShown(int row) {
  if (row < kOpeningRows) return;  // the panel's opening words held it
  const std::string text = RowText(row);
  if (!text.empty()) speech_.Queue(text);
}

}  // namespace tavro::speech
