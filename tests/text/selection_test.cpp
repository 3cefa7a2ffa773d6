// Selecting a row: the looks, the selection value, the focus.
#include <gtest/gtest.h>

#include <string>

#include "text_fixture.h"

namespace tavro::text::testing {
namespace {

using platform::EventType;
using platform::MouseButton;

// Drives a text panel through the headless backend by mouse and keys and checks which row looks
// selected, what Tag holds and where the focus is. Most tests write a list with ShowList, act
// through the fixture's helpers or KeyDown, then judge a row by two looks: lowered with navy text,
// or raised with black text. The looks and Tag are separate state: showing a list resets the looks
// but leaves Tag alone, so tests that check both do so separately.
bool Selected(const TextRow& r) {
  return r.Panel->BevelOuter == TBevelCut::bvLowered && r.Memo->FontColor == clNavy;
}
bool Normal(const TextRow& r) { return r.Panel->BevelOuter == TBevelCut::bvRaised && r.Memo->FontColor == clBlack; }

class Selection : public TextPanelTest {
 protected:
  // Goes through the whole row table and adds one for each lowered panel. A result of 1 beside
  // Selected(Row(k)) proves that the former row was raised again.
  int LoweredRows() const {
    int n = 0;
    for (const TextRow& r : panel.TextRows()) n += r.Panel->BevelOuter == TBevelCut::bvLowered;
    return n;
  }
  // Writes as many blocks as the header announces, so row k holds the text "b" followed by k.
  void ShowList(int rows, const std::string& name = "list.txt") {
    Write(name, Header(rows) + Blocks(rows));
    panel.ShowTextList(name);
  }
};

// Row 3 must return to its normal look when row 7 is clicked, and a second click on row 7 must not
// toggle it off.
TEST_F(Selection, ClickingARowSelectsItAndPublishesItsValue) {
  ShowList(10);
  EXPECT_EQ(panel.Tag(), 0);
  ClickRow(3);
  EXPECT_TRUE(Selected(Row(3)));
  EXPECT_EQ(panel.Tag(), 3);
  ClickRow(7);
  EXPECT_TRUE(Normal(Row(3)));
  EXPECT_TRUE(Selected(Row(7)));
  EXPECT_EQ(panel.Tag(), 7);
  EXPECT_EQ(LoweredRows(), 1);
  // The row already selected, again: it stays selected.
  ClickRow(7);
  EXPECT_TRUE(Selected(Row(7)));
  EXPECT_EQ(panel.Tag(), 7);
  EXPECT_EQ(LoweredRows(), 1);
}

// Row 5 is clicked first so that Tag is 5 beforehand. The final 0 therefore comes from clicking
// row 44 and is not the starting value.
TEST_F(Selection, RowFortyFourHasTheValueZero) {
  ShowList(45);
  ClickRow(5);
  ASSERT_EQ(panel.Tag(), 5);
  ClickRow(44);
  EXPECT_TRUE(Selected(Row(44)));
  EXPECT_EQ(panel.Tag(), 0);
}

TEST_F(Selection, OnlyALeftPressAndReleaseOnTheSameRowIsAClick) {
  ShowList(3);
  Click(150, 110, MouseButton::Right);
  EXPECT_EQ(LoweredRows(), 0) << "the right button";
  Mouse(EventType::MouseDown, 150, 110);
  EXPECT_EQ(LoweredRows(), 0) << "a press alone";
  // Y 110 lies in row 0 and y 150 in row 1, so this press and release fall on different rows.
  Mouse(EventType::MouseMove, 150, 150);
  Mouse(EventType::MouseUp, 150, 150);
  EXPECT_EQ(LoweredRows(), 0) << "released on another row";
  Mouse(EventType::MouseDown, 150, 150);
  Mouse(EventType::MouseMove, 160, 170);
  Mouse(EventType::MouseUp, 160, 160);
  EXPECT_TRUE(Selected(Row(1))) << "moved within the row";
  EXPECT_EQ(panel.Tag(), 1);
  Click(101, 120);  // row 0's bevel, outside its memo
  EXPECT_TRUE(Selected(Row(1)));
  Click(150, 142);  // between rows
  EXPECT_TRUE(Selected(Row(1)));
}

// A navy heading is navy but raised, so it is neither Selected nor Normal. Selecting row 2 leaves
// its colour alone; row 0 turns black only after it has been lowered itself and then left.
TEST_F(Selection, NavyHeadingStaysUntilRowZeroIsSelectedAndLeft) {
  Write("item.txt", Header(4) + Blocks(4));
  panel.ShowTextNavy("item.txt");
  EXPECT_EQ(Row(0).Memo->FontColor, clNavy);
  EXPECT_EQ(Row(0).Panel->BevelOuter, TBevelCut::bvRaised);
  ClickRow(2);
  EXPECT_EQ(Row(0).Memo->FontColor, clNavy) << "a raised row keeps its text colour";
  EXPECT_TRUE(Selected(Row(2)));
  ClickRow(0);
  EXPECT_TRUE(Selected(Row(0)));
  ClickRow(2);
  EXPECT_TRUE(Normal(Row(0)));
}

// ShowText, ShowTextNavy and SetupScroller replace the text but keep the lowered row. ShowTextList
// puts the whole table back to normal, including rows beyond the five in use.
TEST_F(Selection, LooksPersistAcrossLoadsUntilAListIsShown) {
  ShowList(5);
  ClickRow(2);
  Write("text.txt", Header(5) + Blocks(5));
  panel.ShowText("text.txt");
  EXPECT_TRUE(Selected(Row(2)));
  panel.ShowTextNavy("text.txt");
  EXPECT_TRUE(Selected(Row(2)));
  EXPECT_EQ(Row(0).Memo->FontColor, clNavy);
  panel.SetupScroller(Path("text.txt"));
  EXPECT_TRUE(Selected(Row(2)));
  ShowList(5, "other.txt");
  for (int k = 0; k < TextPanel::kRows; ++k) EXPECT_TRUE(Normal(Row(k))) << "row " << k;
  EXPECT_EQ(panel.Tag(), 2) << "the value outlives the look";
}

TEST_F(Selection, FocusNeverStaysOnARow) {
  ShowList(3);
  // A caret and a highlight are set beforehand so that the zeros checked after the click show a
  // real reset.
  Row(1).Memo->SelStart = 4;
  Row(1).Memo->SelLength = 2;
  EXPECT_FALSE(panel.ScrollBox1.Focused());
  Mouse(EventType::MouseDown, 150, 150);
  EXPECT_EQ(panel.ScrollBox1.FocusedMemo(), nullptr) << "the press moved the focus on";
  EXPECT_TRUE(panel.ScrollBox1.Focused());
  Mouse(EventType::MouseUp, 150, 150);
  EXPECT_EQ(panel.ScrollBox1.FocusedMemo(), nullptr);
  EXPECT_TRUE(panel.ScrollBox1.Focused());
  EXPECT_EQ(Row(1).Memo->SelStart, 0) << "the caret at the start";
  EXPECT_EQ(Row(1).Memo->SelLength, 0) << "nothing highlighted";
  // Keys reach no row.
  platform::Event key;
  // The key goes through the event queue, not through KeyDown, to show that typing cannot alter
  // the text of the row just clicked.
  key.type = EventType::Key;
  key.key = 'A';
  backend.Push(key);
  app.ProcessPending();
  EXPECT_EQ(Lines(1), (std::vector<std::string>{"b1"}));
}

TEST_F(Selection, FindTextRowKnowsOnlyTheTablesMemos) {
  ShowList(3);
  for (int k = 0; k < TextPanel::kRows; ++k) EXPECT_EQ(panel.FindTextRow(Row(k).Memo), k);
  // Memo counts from 1 and rows count from 0, so memo 45 belongs to row 44.
  EXPECT_EQ(panel.FindTextRow(&panel.Memo(45)), 44);
  TMemo stranger;
  EXPECT_EQ(panel.FindTextRow(&stranger), -1);
  EXPECT_EQ(panel.FindTextRow(nullptr), -1);
  ClickRow(1);
  // A memo outside the table gives -1, and a click reported for it must leave both the selection
  // and Tag as they were.
  panel.Memo1Click(&stranger);
  EXPECT_TRUE(Selected(Row(1)));
  EXPECT_EQ(panel.Tag(), 1);
}

TEST_F(Selection, ScriptRowClickSelectsARowScrolledOutOfView) {
  ShowList(20);
  // ClickRow asks PrepareRowClick for the point, and that call scrolls the row into view first,
  // hence the position above 0.
  ClickRow(15);
  EXPECT_TRUE(Selected(Row(15)));
  EXPECT_EQ(panel.Tag(), 15);
  EXPECT_GT(panel.ScrollBox1.VertPosition(), 0);
}

// Up and Down select as a click does (the same look, the same Tag, the same picture) and
// bring the row into view; the paging keys only scroll.
TEST_F(Selection, ArrowKeysSelectRowsAsAClickDoes) {
  // Row k of a fresh list selected by a click, as the window shows it.
  auto clicked = [&](int k) {
    // Showing the list afresh clears the previous look, so each picture has a single lowered row.
    ShowList(10);
    ClickRow(k);
    return Frame();
  };
  std::vector<platform::Surface> by_click;
  for (int k = 0; k < 3; ++k) by_click.push_back(clicked(k));  // the rows in view at the top

  ShowList(10);
  TScrollBox& box = panel.ScrollBox1;
  // Tag still holds 2 from the last click above, yet Up selects row 0: with no row lowered, the
  // arrows do not go by Tag.
  EXPECT_TRUE(panel.KeyDown(platform::kKeyUp));
  EXPECT_TRUE(Selected(Row(0))) << "none selected: the first row";
  for (int k = 1; k < 3; ++k) {
    panel.KeyDown(platform::kKeyDown);
    EXPECT_TRUE(Selected(Row(k)));
    EXPECT_EQ(panel.Tag(), k);
    EXPECT_EQ(LoweredRows(), 1);
    EXPECT_EQ(Frame(), by_click[static_cast<size_t>(k)]) << "row " << k;
  }
  EXPECT_EQ(box.VertPosition(), 0);
  panel.KeyDown(platform::kKeyDown);  // row 3 reaches below the box: scrolled just enough
  EXPECT_EQ(panel.Tag(), 3);
  // Rows are 41 pixels apart, so row 3 ends at 4 * 41 = 164. The view is 148 pixels high, and 164
  // - 148 = 16.
  EXPECT_EQ(box.VertPosition(), 16);
  EXPECT_TRUE(Intersect(box.PanelRect(*Row(3).Panel), box.ViewRect()) == box.PanelRect(*Row(3).Panel));
  // Eight presses from row 3 reach row 9 after six; the last two must change nothing.
  for (int k = 4; k < 12; ++k) panel.KeyDown(platform::kKeyDown);
  EXPECT_EQ(panel.Tag(), 9) << "the last row stays";
  EXPECT_TRUE(Selected(Row(9)));
  EXPECT_EQ(box.VertPosition(), box.MaxVertPosition());
  for (int k = 0; k < 12; ++k) panel.KeyDown(platform::kKeyUp);
  EXPECT_EQ(panel.Tag(), 0) << "the first row stays";
  EXPECT_EQ(box.VertPosition(), 0) << "with the pixel above it";
  EXPECT_EQ(LoweredRows(), 1);

  // A click in between: the arrows go on from the row clicked.
  ClickRow(2);
  panel.KeyDown(platform::kKeyUp);
  EXPECT_EQ(panel.Tag(), 1);

  struct Case {
    int key;
    int64_t position;
  } scrolls[] = {{platform::kKeyPageDown, 148}, {platform::kKeyPageDown, 262}, {platform::kKeyPageUp, 114},
                 {platform::kKeyHome, 0},       {platform::kKeyEnd, 262},      {platform::kKeyPageUp, 114}};
  // Ten rows take 410 pixels, so the furthest position is 410 - 148 = 262. The second page down
  // would reach 296 and stops at 262; a page up from there gives 114. The cases run in order, each
  // starting where the one before ended.
  for (const Case& c : scrolls) {
    EXPECT_TRUE(panel.KeyDown(c.key));
    EXPECT_EQ(box.VertPosition(), c.position) << "key " << c.key;
    EXPECT_EQ(panel.Tag(), 1) << "scrolling selects nothing";
  }
  EXPECT_FALSE(panel.KeyDown('A'));
  EXPECT_FALSE(panel.KeyDown(platform::kKeyEnter));
  panel.SetVisible(false);
  EXPECT_FALSE(panel.KeyDown(platform::kKeyDown)) << "a hidden panel takes no key";
  EXPECT_EQ(panel.Tag(), 1);
}

// The key still counts as taken although there is no row to select.
TEST_F(Selection, ArrowKeysOnAPanelWithoutRowsDoNothing) {
  ShowList(0);
  EXPECT_TRUE(panel.KeyDown(platform::kKeyDown));
  EXPECT_EQ(LoweredRows(), 0);
  EXPECT_EQ(panel.Tag(), 0);
}

}  // namespace
}  // namespace tavro::text::testing
