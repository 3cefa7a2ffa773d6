// Every text the title's screens and pages show, read by the panel's own rules, kept in
// memory from its first use: the search looks through them, the speech takes headings
// from them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "title/text/text_panel.h"

namespace tavro::search {

struct TitleText {
  int32_t command;     // the screen or page that shows it
  std::string file;    // its bare name
  std::string heading; // UTF-8: row 0 of a text, the screen's name for a list
  text::PanelText text;
  // Each line of each row folded for the search (lower case, no accents; a byte for a byte).
  std::vector<std::vector<std::string>> folded;
};

class TitleTexts {
 public:
  // text_dir: TextDir, which the start-up sets (read at the first use, not before).
  explicit TitleTexts(const std::string& text_dir) : text_dir_(text_dir) {}

  // Every text file of the screens and pages, in the catalogue's order, read at the first
  // call. A file that cannot be read is left out, with its reason on standard error.
  const std::vector<TitleText>& All();
  // The heading of the text shown by `command`'s screen or page; nullopt when it shows none
  // or its file cannot be read.
  std::optional<std::string> HeadingOf(int32_t command);

 private:
  // Reads one text; nullopt (and, when `report`, a line on standard error) when it cannot.
  std::optional<TitleText> Read(int32_t command, const char* file, bool list, const char* name, bool report);

  const std::string& text_dir_;
  text::TListBox buffer_;
  std::optional<std::vector<TitleText>> all_;
  std::map<int32_t, std::optional<std::string>> headings_;
};

// The search's folding: code page 1252 text to lower case without accents, byte for byte
// (typographic quotes and dashes become their plain forms).
std::string FoldCp1252(std::string_view text);
// A query typed in UTF-8, folded the same way. A character the code page does not hold,
// or a byte that is not UTF-8, becomes a NUL, which no text holds.
std::string FoldQuery(std::string_view utf8);

}  // namespace tavro::search
