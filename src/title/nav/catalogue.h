// The title's navigation graph as data: every menu and section screen, the questions
// screen, the item pages with text and the continuation pages, and the index entries.
// The screen recipe (screens.cpp) and the demo title generator both read these tables.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "base/geometry.h"

namespace tavro::nav {

// One button: its rectangle serves as HitRect, DrawRect and SourceRect alike.
struct HotspotSpec {
  platform::TRect Rect;
  int32_t Command;
  const char* LeadsTo;  // what the button opens, in words (the demo title labels its buttons with it)
};

enum class PanelKind : uint8_t { None, Navy, List };  // no panel, ShowTextNavy, ShowTextList

enum class PointerAtEnd : uint8_t {
  Default,    // the form's Cursor := crDefault, then NudgeCursor
  Hidden,     // Image1's and the form's Cursor := -1, then NudgeCursor (splash screen)
  Untouched,  // no pointer step and no NudgeCursor (help screen)
};

struct ScreenSpec {
  int32_t Command;
  const char* Name;  // what the screen is, in words
  const char* Background;
  const char* Highlight;
  bool ResetFirst;
  std::span<const HotspotSpec> Hotspots;
  PanelKind Panel;
  const char* TextFile;  // nullptr when Panel is None
  PointerAtEnd Pointer;
  bool ReadsQuestionMap;  // the questions screen reads "QMap.txt" before its list
};

// The fifteen menu and section screens, then the questions screen (18), in command order.
std::span<const ScreenSpec> MenuScreens();

// Item pages with text, template "m2s0a".
struct TextPageSpec {
  int32_t Command;
  const char* TextFile;
  int32_t IndexEntry;    // the index list row that opens it, -1 for none
  int32_t FirstCommand;  // the video segment its first button plays
};
std::span<const TextPageSpec> TextPages();  // 42 pages

// Continuation pages, template "m2s0b".
struct ContinuationPageSpec {
  int32_t Command;
  int32_t FirstCommand;  // a video segment command, or 10
};
std::span<const ContinuationPageSpec> ContinuationPages();  // 88 pages

// The hotspots of the two page templates, in registration order; FirstCommand fills
// the first one's command.
inline constexpr std::array<platform::TRect, 3> kTextPageButtons{{
    {90, 431, 235, 467}, {251, 431, 395, 467}, {411, 431, 555, 467}}};
inline constexpr std::array<platform::TRect, 3> kContinuationPageButtons{{
    {152, 139, 488, 185}, {152, 222, 488, 269}, {152, 305, 488, 352}}};

// The pictures of the two page templates.
inline constexpr const char* kTextPageBackground = "m2s0a";
inline constexpr const char* kTextPageHighlight = "m2s0a_h";
inline constexpr const char* kContinuationBackground = "m2s0b";
inline constexpr const char* kContinuationHighlight = "m2s0b_h";

// Index entry value (0 to 40) -> item page with text.
extern const std::array<int32_t, 41> IndexEntryCommands;

}  // namespace tavro::nav
