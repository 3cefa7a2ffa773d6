// The demo title's invented content: a small guide to a made-up river valley with three
// towns. It stands in for the real disc's texts; nothing here is the real title's.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tavro::demo {

struct Item {
  const char* Title;
  const char* Town;
  const char* Village;
  const char* Description;
};

// The items of the index, by index entry value 0 to 40 (alphabetical, as an index reads).
extern const std::array<Item, 41> kIndexItems;
// The item of the page that no index entry opens.
extern const Item kUnlistedItem;

struct TownText {
  const char* Title;
  std::vector<const char*> Paragraphs;
};
// The three text screens of the section screen, in their order.
const std::array<TownText, 3>& TownTexts();
const std::vector<const char*>& HelpParagraphs();

struct MapSheet {
  const char* Title;
  // The part of the valley drawn, in valley coordinates (0..1000 across, 0..700 down).
  double Left, Top, Right, Bottom;
};
// The six map screens, in their order (the map list's rows).
extern const std::array<MapSheet, 6> kMapSheets;

struct Question {
  const char* Text;
  int32_t StartPos;
  int32_t EndPos;
};
extern const std::array<Question, 5> kQuestions;

// The valley itself, drawn by every map sheet.
struct Place {
  const char* Name;
  double x, y;
  bool Town;
};
const std::vector<Place>& Places();
struct Area {
  enum Kind { Sea, Lake, Marsh, Wood } Kind;
  std::vector<double> Points;  // x0, y0, x1, y1, ...
};
const std::vector<Area>& Areas();
const std::vector<double>& River();  // a line through x0, y0, x1, y1, ...
const std::vector<std::vector<double>>& Roads();

// UTF-8 to code page 1252; throws std::runtime_error for a character it cannot hold.
std::string Utf8ToCp1252(const std::string& utf8);

// A text panel file: the six header settings, the separator, then one block per entry of
// `blocks` (each a list of lines), each closed by a separator. Code page 1252, CR LF.
struct PanelBox {
  int StartX, StartY, BoxWidth, BoxHeight, CellHeight;
};
std::string TextPanelFile(const PanelBox& box, int rowCount, const std::vector<std::vector<std::string>>& blocks);

}  // namespace tavro::demo
