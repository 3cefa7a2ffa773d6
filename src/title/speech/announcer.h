// What the title says: the focused stop as what it leads to and where it stands, a text
// panel as it opens and each row the arrows move onto, a message box, the name of a new
// screen, the search box. The words come from the title's own tables.
#pragma once

#include <cstdint>
#include <string>

#include "forms/message_box.h"
#include "forms/search_box.h"
#include "title/speech/speech.h"

namespace tavro::screen {
class Hotspots;
}
namespace tavro::text {
class TextPanel;
}
namespace tavro::search {
class TitleTexts;
}

namespace tavro::speech {

class Announcer {
 public:
  Announcer(Speech& speech, screen::Hotspots& hotspots, text::TextPanel& panel, search::TitleTexts& texts)
      : speech_(speech), hotspots_(hotspots), panel_(panel), texts_(texts) {}

  // What running `command` leads to, in words ("main menu", "item page: Amber Bridge",
  // "video", "exit"); `selection` is the selection value the list commands read. "" for a
  // command that does nothing.
  std::string LeadsTo(int32_t command, int32_t selection);

  // A new screen has been wiped in.
  void ScreenShown(const std::string& name);
  // A text panel has opened: its first rows (queued after the screen's name, if that was
  // the last thing said).
  void PanelShown();
  void FocusMoved();
  void RowMoved(int row);
  // R: the panel from the selected row (or its first) to its end.
  void ReadPanel();
  void BoxShown(const platform::MessageBoxLayout& box);
  void SearchChanged(const platform::SearchBoxState& state, platform::SearchBoxClient::Change change);
  // A page opened from the search with `row` selected: the row, after the page's words,
  // unless the panel's opening words already held it.
  void FoundRowShown(int row);
  void Stop() { speech_.Stop(); }

  // Rows the opening of a panel reads.
  static constexpr int kOpeningRows = 3;

 private:
  std::string RowText(int row) const;
  void Say(const std::string& text);

  Speech& speech_;
  screen::Hotspots& hotspots_;
  text::TextPanel& panel_;
  search::TitleTexts& texts_;
  bool screen_said_last_ = false;
};

}  // namespace tavro::speech
