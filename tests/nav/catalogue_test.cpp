// Consistency checks on the screen and page tables: they catch a mistyped number or a
// lost row without repeating the tables themselves.
#include "title/nav/catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using tavro::nav::ContinuationPages;
using tavro::nav::IndexEntryCommands;
using tavro::nav::kContinuationPageButtons;
using tavro::nav::kTextPageButtons;
using tavro::nav::MenuScreens;
using tavro::nav::PanelKind;
using tavro::nav::PointerAtEnd;
using tavro::nav::TextPages;
using tavro::platform::TRect;

// "1, 3-7, 10" -> {1, 3, 4, 5, 6, 7, 10}: the command kinds written as the dispatcher lists them.
std::set<int32_t> Numbers(const std::string& list) {
  // Duplicates and overlapping ranges collapse in the set, so a number typed twice in one list
  // goes unnoticed here.
  std::set<int32_t> out;
  std::stringstream in(list);
  std::string item;
  while (std::getline(in, item, ',')) {
    // An item without a dash is a range of one number. In "3-7, 10" the first item gives 3 and 7.
    // The second is " 10", whose leading space stoi skips, and it gives 10 for both ends.
    const auto dash = item.find('-');
    const int32_t first = std::stoi(item.substr(0, dash));
    const int32_t last = dash == std::string::npos ? first : std::stoi(item.substr(dash + 1));
    for (int32_t n = first; n <= last; ++n) out.insert(n);
  }
  return out;
}

// Every command number 0 to 252 by kind.
const std::map<std::string, std::set<int32_t>>& Kinds() {
  // Built on the first call and kept for the whole run, so the references handed out here and by
  // Kind stay valid.
  static const std::map<std::string, std::set<int32_t>> kinds{
      {"no body", Numbers("0, 17, 39, 40, 159, 160, 212")},
      {"screen", Numbers("1, 3-7, 10, 20, 23-29")},
      {"text page", Numbers("11-13, 30, 34, 36, 41, 43, 45, 49, 52, 54, 57, 59, 62, 64, 66, 68, 75, 77, 79, 81, "
                            "83, 88, 90, 93, 96, 98, 100, 102, 104, 109, 111, 114, 117, 119, 131, 133, 136, 139, "
                            "145, 147")},
      {"continuation page", Numbers("14-16, 31-33, 35, 37, 38, 42, 44, 46-48, 50, 51, 53, 55, 56, 58, 60, 61, 63, "
                                    "65, 67, 69-74, 76, 78, 80, 82, 84-87, 89, 91, 92, 94, 95, 97, 99, 101, 103, "
                                    "105-108, 110, 112, 113, 115, 116, 118, 120-130, 132, 134, 135, 137, 138, "
                                    "140-144, 146, 148-155")},
      {"video segment", Numbers("2, 8, 9, 21, 161-211, 213-252")},
      {"questions", Numbers("18, 19")},
      {"selection jump", Numbers("22, 156")},
      {"exit", Numbers("157")},
      {"closing screen", Numbers("158")},
  };
  return kinds;
}

// at() throws on a kind name that is not in the map, so a misspelt name fails the test instead of
// comparing against an empty set.
const std::set<int32_t>& Kind(const std::string& name) { return Kinds().at(name); }

// The video segments 161 to 252. Number 212 lies in that range but belongs to the "no body" kind,
// and segments 2, 8, 9 and 21 are left out, so 91 of the 95 video segments pass.
bool IsItemSegment(int32_t command) { return command >= 161 && command <= 252 && command != 212; }

// The comparisons are strict, so rectangles that only share an edge do not overlap. With {0, 0,
// 10, 10} and {10, 0, 20, 10}, b.Left < a.Right is 10 < 10, which is false.
bool Overlap(const TRect& a, const TRect& b) {
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

void ExpectButtonsApartAndOnScreen(const std::vector<TRect>& rects, const std::string& where) {
  for (size_t i = 0; i < rects.size(); ++i) {
    // Empty rectangles cannot be hit and are exempt from both checks. An all-zero one met later as
    // rects[j] does no harm either, because a.Left < 0 is false for a rectangle on the screen.
    if (rects[i].Empty()) continue;
    // Right and Bottom may equal 640 and 480, since a rectangle's far edges lie just past its last
    // pixel.
    EXPECT_TRUE(rects[i].Left >= 0 && rects[i].Top >= 0 && rects[i].Right <= 640 && rects[i].Bottom <= 480)
        << where << " hotspot " << i << " lies off the window";
    for (size_t j = i + 1; j < rects.size(); ++j)
      EXPECT_FALSE(Overlap(rects[i], rects[j])) << where << ": hotspots " << i << " and " << j << " overlap";
  }
}

TEST(CatalogueTest, TheCommandKindsCoverEveryNumberOnce) {
  // Guards the kind lists above, which the other checks rely on.
  std::multiset<int32_t> all;
  for (const auto& [name, numbers] : Kinds()) all.insert(numbers.begin(), numbers.end());
  // The multiset keeps a number that two kinds share, so the size and the set comparison are both
  // needed. A number in two kinds raises the size to 254, while one replaced by a repeat keeps 253
  // but leaves a gap in the set.
  EXPECT_EQ(all.size(), 253u);
  EXPECT_EQ(std::set<int32_t>(all.begin(), all.end()), Numbers("0-252"));
  // 2, 8, 9 and 21 make 4, 161 to 211 make 51 and 213 to 252 make 40.
  EXPECT_EQ(Kind("video segment").size(), 95u);
}

TEST(CatalogueTest, EachTableHoldsExactlyTheCommandsOfItsKind) {
  std::vector<int32_t> screens, textPages, contPages;
  for (const auto& s : MenuScreens()) screens.push_back(s.Command);
  for (const auto& p : TextPages()) textPages.push_back(p.Command);
  for (const auto& p : ContinuationPages()) contPages.push_back(p.Command);

  // This assertion stops the test on a wrong count, so back() and pop_back() below never meet an
  // empty vector.
  ASSERT_EQ(screens.size(), 16u);
  EXPECT_EQ(screens.back(), 18) << "the questions screen comes last";
  // Command 18 is of the "questions" kind and follows higher numbers in the table. Left in, it
  // would fail both the ascending order check and the comparison with the "screen" kind.
  screens.pop_back();
  EXPECT_EQ(textPages.size(), 42u);
  EXPECT_EQ(contPages.size(), 88u);
  // One fewer than the text pages, because page 66 has no index entry.
  EXPECT_EQ(IndexEntryCommands.size(), 41u);

  // In ascending command order with no number twice.
  for (const auto* table : {&screens, &textPages, &contPages})
    EXPECT_TRUE(std::adjacent_find(table->begin(), table->end(), std::greater_equal<>()) == table->end());
  // Turning the vectors into sets would hide a repeated command, but the order check above has
  // already reported it.
  EXPECT_EQ(std::set<int32_t>(screens.begin(), screens.end()), Kind("screen"));
  EXPECT_EQ(std::set<int32_t>(textPages.begin(), textPages.end()), Kind("text page"));
  EXPECT_EQ(std::set<int32_t>(contPages.begin(), contPages.end()), Kind("continuation page"));
}

TEST(CatalogueTest, ScreensAreWellFormed) {
  std::set<std::string> backgrounds;
  for (const auto& s : MenuScreens()) {
    SCOPED_TRACE("screen " + std::to_string(s.Command));
    EXPECT_TRUE(backgrounds.insert(s.Background).second) << "every screen has its own background";
    EXPECT_EQ(std::string(s.Highlight).substr(std::string(s.Highlight).size() - 2), "_h");
    // A panel and a text file come together or not at all.
    EXPECT_EQ(s.Panel == PanelKind::None, s.TextFile == nullptr);
    if (s.Panel == PanelKind::None) {
      EXPECT_TRUE(s.ResetFirst) << "a screen without a panel must hide the old one";
    }
    EXPECT_EQ(s.ReadsQuestionMap, s.Command == 18);
    EXPECT_EQ(s.Pointer, s.Command == 1    ? PointerAtEnd::Hidden
                         : s.Command == 20 ? PointerAtEnd::Untouched
                                           : PointerAtEnd::Default);

    std::vector<TRect> rects;
    for (const auto& h : s.Hotspots) {
      rects.push_back(h.Rect);
      // Building a std::string from a null pointer is undefined, so the test has to stop here
      // before the next line does so.
      ASSERT_NE(h.LeadsTo, nullptr);
      EXPECT_NE(std::string(h.LeadsTo), "");
      if (s.Command == 1) {
        EXPECT_TRUE(h.Rect == TRect{} && h.Command == 0) << "the splash screen's hotspots never hit";
        // The checks below would fail for these entries, as their rectangles are empty and command
        // 0 is of the "no body" kind.
        continue;
      }
      EXPECT_FALSE(h.Rect.Empty());
      // What remains is screens, video segments, the questions, the selection jumps and the
      // closing screen. Text pages are excluded here because they are opened through
      // IndexEntryCommands, which has its own test.
      const bool opensSomething = !Kind("no body").count(h.Command) && !Kind("exit").count(h.Command) &&
                                  !Kind("continuation page").count(h.Command) &&
                                  !Kind("text page").count(h.Command);
      EXPECT_TRUE(opensSomething) << "hotspot runs " << h.Command;
      EXPECT_NE(h.Command, s.Command) << "a button never rebuilds its own screen";
    }
    if (s.Command == 1) {
      EXPECT_EQ(rects.size(), 2u);
    }
    EXPECT_FALSE(rects.empty());
    // The two all-zero rectangles of screen 1 pass through here unchecked, since empty ones are
    // skipped.
    ExpectButtonsApartAndOnScreen(rects, "screen " + std::to_string(s.Command));
    // Every way out ends at the main menu; only the main menu and the splash screen lack one.
    const bool backToMenu = std::any_of(s.Hotspots.begin(), s.Hotspots.end(), [](auto& h) { return h.Command == 3; });
    EXPECT_EQ(backToMenu, s.Command != 1 && s.Command != 3);
  }
}

TEST(CatalogueTest, PageTemplatesHaveThreeSeparateButtons) {
  ExpectButtonsApartAndOnScreen({kTextPageButtons.begin(), kTextPageButtons.end()}, "text page");
  ExpectButtonsApartAndOnScreen({kContinuationPageButtons.begin(), kContinuationPageButtons.end()},
                                "continuation page");
}

// The link is checked in both directions. The first loop goes from each entry to its page and back
// to the entry number, and the second goes from each page to its entry. Together they catch a page
// that claims an entry belonging to another page.
TEST(CatalogueTest, EveryIndexEntryOpensTheTextPageThatNamesIt) {
  std::map<int32_t, const tavro::nav::TextPageSpec*> byCommand;
  for (const auto& p : TextPages()) byCommand[p.Command] = &p;
  for (size_t entry = 0; entry < IndexEntryCommands.size(); ++entry) {
    const auto it = byCommand.find(IndexEntryCommands[entry]);
    // Has to be fatal, because the next line dereferences the iterator.
    ASSERT_NE(it, byCommand.end()) << "entry " << entry << " opens no text page";
    EXPECT_EQ(it->second->IndexEntry, static_cast<int32_t>(entry)) << "page " << it->first;
  }
  for (const auto& p : TextPages()) {
    if (p.Command == 66) {
      EXPECT_EQ(p.IndexEntry, -1) << "page 66 is reached from no index entry";
    } else {
      // The range is checked before the cast, as a negative entry would turn into a huge index. 0
      // to 40 matches the 41 entries of IndexEntryCommands.
      ASSERT_TRUE(p.IndexEntry >= 0 && p.IndexEntry <= 40) << "page " << p.Command;
      EXPECT_EQ(IndexEntryCommands[static_cast<size_t>(p.IndexEntry)], p.Command);
    }
  }
}

TEST(CatalogueTest, TextPagesNameTheirOwnFileAndSegment) {
  std::set<int32_t> segments;
  std::string previous;
  for (const auto& p : TextPages()) {
    SCOPED_TRACE("page " + std::to_string(p.Command));
    ASSERT_NE(p.TextFile, nullptr);
    const std::string file = p.TextFile;
    // One letter, three digits and ".txt" make 8 characters. The fixed length keeps the positions
    // used below inside the string.
    ASSERT_EQ(file.size(), 8u);
    EXPECT_TRUE(file[0] == 'i' && std::all_of(file.begin() + 1, file.begin() + 4, [](char c) { return c >= '0' && c <= '9'; }) &&
                file.substr(4) == ".txt");
    // With three digits in every name, text order equals number order, as "i009.txt" sorts before
    // "i010.txt". The first page is compared with an empty string, which sorts before any name.
    EXPECT_GT(file, previous) << "file numbers rise with the page numbers";
    previous = file;
    EXPECT_TRUE(IsItemSegment(p.FirstCommand)) << p.FirstCommand;
    EXPECT_TRUE(segments.insert(p.FirstCommand).second) << "each item starts with its own segment";
  }
}

TEST(CatalogueTest, ContinuationPagesPlayASegmentOrReturnToTheIndex) {
  std::map<int32_t, std::vector<int32_t>> pagesBySegment;
  int backToIndex = 0;
  for (const auto& p : ContinuationPages()) {
    // Command 10 is a screen, not a segment, so these pages are counted apart and kept out of the
    // repeat check below.
    if (p.FirstCommand == 10) {
      ++backToIndex;
      continue;
    }
    EXPECT_TRUE(IsItemSegment(p.FirstCommand)) << "page " << p.Command << " runs " << p.FirstCommand;
    pagesBySegment[p.FirstCommand].push_back(p.Command);
  }
  // The other 50 of the 88 continuation pages play a segment. As 182 is played twice, that makes
  // 49 different segments.
  EXPECT_EQ(backToIndex, 38);
  // Only 182 is played from two pages; any other repeat is a typing error.
  for (const auto& [segment, pages] : pagesBySegment)
    EXPECT_EQ(pages.size(), segment == 182 ? 2u : 1u) << "segment " << segment;
  // The loop above says nothing about a segment that no page plays. Here operator[] creates an
  // empty list if 182 is absent, and the comparison then fails.
  EXPECT_EQ(pagesBySegment[182], (std::vector<int32_t>{55, 56}));
}

}  // namespace
