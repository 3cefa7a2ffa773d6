// The scroll box and its rows: bounds, row placement, which rows show, the scroll bar,
// and the pixels of a composed window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text_fixture.h"

namespace tavro::text::testing {
namespace {

using platform::EventType;
using platform::MouseButton;
using platform::Surface;
using platform::TRect;
using platform::clBtnHighlight;
using platform::clBtnShadow;
using platform::clDkGray;
using platform::clWindow;

constexpr uint32_t kRed = 0xFF0000;

// ---- layout

TEST_F(TextPanelTest, DefaultsGiveOneTallRowAndAScrollBar) {
  Show("*****");
  EXPECT_EQ(panel.ScrollBox1.BoundsRect(), (TRect{38, 166, 604, 397}));
  const TPanel& row0 = *Row(0).Panel;
  EXPECT_TRUE(row0.Visible && Row(0).Memo->Visible);
  EXPECT_EQ(row0.Top, 1);
  EXPECT_EQ(row0.Left, 0);
  EXPECT_EQ(row0.Width, 546);
  EXPECT_EQ(row0.Height, 700);
  for (int k = 1; k < TextPanel::kRows; ++k) EXPECT_FALSE(Row(k).Panel->Visible) << "row " << k;
  EXPECT_TRUE(panel.ScrollBox1.VertBarVisible());
  EXPECT_EQ(panel.ScrollBox1.MaxVertPosition(), 701 - 229);
}

TEST_F(TextPanelTest, RowsAreLaidOutOnePixelApart) {
  Load(Header(45));
  for (int k = 0; k < TextPanel::kRows; ++k) {
    const TPanel& p = *Row(k).Panel;
    EXPECT_EQ(p.Top, 1 + k * 41) << "row " << k;
    EXPECT_EQ(p.Width, 180);
    EXPECT_EQ(p.Height, 40);
    EXPECT_TRUE(p.Visible && Row(k).Memo->Visible) << "row " << k;
  }
}

TEST_F(TextPanelTest, RowsPastRowCountAreHiddenAtTheTop) {
  Load(Header(3));
  for (int k = 0; k < TextPanel::kRows; ++k) {
    const bool shown = k < 3;
    EXPECT_EQ(Row(k).Panel->Visible, shown) << "row " << k;
    EXPECT_EQ(Row(k).Memo->Visible, shown) << "row " << k;
    EXPECT_EQ(Row(k).Panel->Top, shown ? 1 + k * 41 : 0) << "row " << k;
  }
}

TEST_F(TextPanelTest, ScrollBarAppearsOnlyWhenTheShownRowsReachBeyondTheBox) {
  // Three rows of 40 end 123 pixels down; the box shows its height less the border.
  Load(Header(3, 40, 125));
  EXPECT_FALSE(panel.ScrollBox1.VertBarVisible());
  EXPECT_EQ(panel.ScrollBox1.ViewRect(), (TRect{101, 101, 299, 224}));
  Load(Header(3, 40, 124));
  EXPECT_TRUE(panel.ScrollBox1.VertBarVisible());
  EXPECT_EQ(panel.ScrollBox1.ViewRect(), (TRect{101, 101, 283, 223}));
  // Hidden rows do not count.
  Load(Header(0, 40, 20));
  EXPECT_FALSE(panel.ScrollBox1.VertBarVisible());
}

TEST_F(TextPanelTest, RowLooksOfTheMemos) {
  Load(Header(45));
  for (int k = 0; k < 44; ++k) {
    const TMemo& m = *Row(k).Memo;
    EXPECT_FALSE(m.Ctl3D);
    EXPECT_EQ(m.BorderStyle, TBorderStyle::bsNone);
    EXPECT_EQ(m.Color, clSilver);
    EXPECT_TRUE(m.ReadOnly);
    EXPECT_EQ(Row(k).Value, k);
  }
  const TMemo& last = *Row(44).Memo;
  EXPECT_TRUE(last.Ctl3D);
  EXPECT_EQ(last.BorderStyle, TBorderStyle::bsSingle);
  EXPECT_EQ(last.Color, clWindow);
  EXPECT_EQ(Row(44).Value, 0);
}

TEST_F(TextPanelTest, LoadingNeitherShowsNorHidesThePanel) {
  Load(Header(2));
  EXPECT_FALSE(panel.Visible());
  panel.ShowText("t.txt");
  EXPECT_TRUE(panel.Visible());
  Load(Header(1));
  EXPECT_TRUE(panel.Visible());
  panel.SetVisible(false);
  EXPECT_FALSE(panel.Visible());
}

TEST_F(TextPanelTest, EveryLoadOpensScrolledToTheTop) {
  Show(Header(10));
  Wheel(-3);
  ASSERT_GT(panel.ScrollBox1.VertPosition(), 0);
  Show(Header(10), "u.txt");
  EXPECT_EQ(panel.ScrollBox1.VertPosition(), 0);
  EXPECT_EQ(Row(0).Panel->Top, 1);
  EXPECT_EQ(Row(9).Panel->Top, 1 + 9 * 41);
}

TEST_F(TextPanelTest, ShowOperationsTraceTheBareName) {
  Write("a.txt", "*****");
  panel.ShowText("a.txt");
  panel.ShowTextNavy("a.txt");
  panel.ShowTextList("a.txt");
  panel.SetupScroller(Path("a.txt"));
  EXPECT_EQ(trace.Lines(), (std::vector<std::string>{"text a.txt", "text a.txt", "text a.txt"}));
}

// ---- pixels

class PanelPixels : public TextPanelTest {
 protected:
  Surface ShowOnRed(const std::string& file) {
    form.Canvas().Fill(kRed);  // a picture beneath the panel
    Show(file);
    return Frame();
  }
};

TEST_F(PanelPixels, BorderRowsBevelAndBlackWhereNoRowIs) {
  const Surface s = ShowOnRed(Header(2) + "AB\n*****\nx\n");
  // The single border.
  for (auto [x, y] : {std::pair{100, 100}, {299, 249}, {100, 200}, {299, 120}, {180, 249}})
    EXPECT_EQ(s.At(x, y), clDkGray) << x << "," << y;
  // Outside the box, the picture.
  EXPECT_EQ(s.At(99, 99), kRed);
  EXPECT_EQ(s.At(300, 250), kRed);
  // Inside, the form's black where no row covers it: below the rows, right of them,
  // above the first row.
  EXPECT_EQ(s.At(150, 200), clBlack);
  EXPECT_EQ(s.At(285, 110), clBlack);
  EXPECT_EQ(s.At(150, 101), clBlack);
  // Row 0: a raised one-pixel bevel around a silver memo with black text.
  EXPECT_EQ(s.At(101, 102), clBtnHighlight);
  EXPECT_EQ(s.At(150, 102), clBtnHighlight);
  EXPECT_EQ(s.At(101, 120), clBtnHighlight);
  EXPECT_EQ(s.At(280, 141), clBtnShadow);
  EXPECT_EQ(s.At(150, 141), clBtnShadow);
  EXPECT_EQ(s.At(280, 110), clBtnShadow);
  EXPECT_EQ(s.At(200, 130), clSilver);
  EXPECT_EQ(s.At(102, 103), clSilver) << "no border of its own";
  EXPECT_EQ(s.At(106, 108), clBlack) << "the first character";
  // Rows one pixel apart: the gap between rows 0 and 1 is black.
  EXPECT_EQ(s.At(150, 142), clBlack);
  EXPECT_EQ(s.At(150, 143), clBtnHighlight);
}

TEST_F(PanelPixels, SelectedRowIsLoweredWithNavyText) {
  ShowOnRed(Header(2) + "AB\n*****\nx\n");
  panel.Memo1Click(Row(0).Memo);
  const Surface s = Frame();
  EXPECT_EQ(s.At(101, 102), clBtnShadow);
  EXPECT_EQ(s.At(280, 141), clBtnHighlight);
  EXPECT_EQ(s.At(106, 108), clNavy);
  EXPECT_EQ(s.At(200, 130), clSilver);
}

TEST_F(PanelPixels, HiddenPanelAndHiddenRowsAreNotDrawn) {
  // Rows 1 and 2 hold text but are not shown; hidden rows lie at the top.
  Surface s = ShowOnRed(Header(1) + "A\n*****\nBBBBBBBBBBBBBBBBBBBB\n*****\nCCCCCCCCCCCCCCCCCCC\n");
  EXPECT_EQ(s.At(150, 101), clBlack);
  EXPECT_EQ(s.At(150, 160), clBlack);
  panel.SetVisible(false);
  s = Frame();
  EXPECT_EQ(s.At(100, 100), kRed);
  EXPECT_EQ(s.At(150, 110), kRed);
}

TEST_F(PanelPixels, BoldInRowsZeroToNineAndNineteen) {
  std::string file = "LINES=20\nBOXWIDTH=200\nBOXHEIGHT=460\nSTARTX=100\nSTARTY=10\nCELLHEIGHT=20\n*****\n";
  for (int k = 0; k < 20; ++k) file += k ? "*****\nA\n" : "A\n";
  const Surface s = ShowOnRed(file);
  // Text starts at x 104 on each row's first text line; a bold character is one pixel wider.
  for (int k = 0; k < 20; ++k) {
    const bool bold = k <= 9 || k == 19;
    const int y = 13 + 21 * k + 5;
    EXPECT_EQ(s.At(105, y), clBlack) << "row " << k;
    EXPECT_EQ(s.At(110, y), bold ? clBlack : clSilver) << "row " << k;
  }
}

TEST_F(PanelPixels, LongLinesWrapAndLinesBeyondTheRowAreCutOff) {
  // Row 0's memo is 178 pixels wide, 174 for text: 21 bold characters fit.
  Surface s = ShowOnRed(Header(2) + "aaaa bbbb cccc dddd eeee\n");
  EXPECT_EQ(s.At(106, 108), clBlack) << "first line";
  EXPECT_EQ(s.At(266, 108), clSilver) << "the fifth word is not on the first line";
  EXPECT_EQ(s.At(106, 124), clBlack) << "it wrapped to the second";

  // Rows of 20 pixels hold one line of text; the next lines do not spill into row 1...
  s = ShowOnRed(Header(2, 20) + "AAAA\nAAAA\nAAAA\n");
  EXPECT_EQ(s.At(106, 108), clBlack);
  EXPECT_EQ(s.At(106, 125), clSilver);
  EXPECT_EQ(s.At(106, 140), clSilver);
  // ...nor below the last row (navy text, to tell it from the box's black).
  ShowOnRed(Header(1, 20) + "AAAA\nAAAA\nAAAA\n");
  panel.Memo1Click(Row(0).Memo);
  s = Frame();
  EXPECT_EQ(s.At(106, 108), clNavy);
  EXPECT_EQ(s.At(106, 122), clBlack);
  EXPECT_EQ(s.At(106, 125), clBlack);
  EXPECT_EQ(s.At(106, 140), clBlack);
}

TEST_F(PanelPixels, RowFortyFourHasAThreeDBorderInTheWindowColour) {
  const Surface s = ShowOnRed("LINES=45\nBOXWIDTH=200\nBOXHEIGHT=420\nSTARTX=100\nSTARTY=10\nCELLHEIGHT=8\n*****\n");
  ASSERT_FALSE(panel.ScrollBox1.VertBarVisible());
  // Row 44 lies at y 408 to 416; its memo inside the bevel from 409 to 415.
  EXPECT_EQ(s.At(101, 408), clBtnHighlight) << "the panel's bevel";
  EXPECT_EQ(s.At(102, 409), clBtnShadow) << "the memo's outer edge";
  EXPECT_EQ(s.At(103, 410), clBlack) << "the memo's inner edge";
  EXPECT_EQ(s.At(150, 412), clWindow);
  EXPECT_EQ(s.At(279, 414), clBtnHighlight) << "the outer edge's lit side";
  // Row 43 is flat silver.
  EXPECT_EQ(s.At(102, 400), clSilver);
  EXPECT_EQ(s.At(150, 403), clSilver);
}

TEST_F(PanelPixels, ScrollBarArrowsTrackAndThumb) {
  Surface s = ShowOnRed(Header(10));
  ASSERT_EQ(panel.ScrollBox1.VertBarRect(), (TRect{283, 101, 299, 249}));
  ASSERT_EQ(panel.ScrollBox1.ThumbRect(), (TRect{283, 117, 299, 158}));  // 148 of 410 pixels shown
  // The up arrow: a raised button with a black triangle.
  EXPECT_EQ(s.At(284, 102), clBtnHighlight);
  EXPECT_EQ(s.At(298, 116), clBlack);
  EXPECT_EQ(s.At(297, 115), clBtnShadow);
  EXPECT_EQ(s.At(286, 104), clSilver);
  EXPECT_EQ(s.At(290, 107), clBlack);
  EXPECT_EQ(s.At(287, 110), clBlack);
  EXPECT_EQ(s.At(286, 110), clSilver);
  // The down arrow points down.
  EXPECT_EQ(s.At(287, 239), clBlack);
  EXPECT_EQ(s.At(290, 242), clBlack);
  EXPECT_EQ(s.At(290, 239), clBlack);
  // The thumb is a raised button; the track a dither of white and silver.
  EXPECT_EQ(s.At(290, 135), clSilver);
  EXPECT_EQ(s.At(284, 118), clBtnHighlight);
  EXPECT_NE(s.At(290, 200), s.At(291, 200));
  for (int x : {290, 291}) EXPECT_TRUE(s.At(x, 200) == clSilver || s.At(x, 200) == clBtnHighlight);
  // Rows stop short of the bar; between them the form's black.
  EXPECT_EQ(s.At(282, 110), clBlack);

  panel.ScrollBox1.SetVertPosition(panel.ScrollBox1.MaxVertPosition());
  EXPECT_EQ(panel.ScrollBox1.ThumbRect(), (TRect{283, 192, 299, 233}));
  s = Frame();
  EXPECT_EQ(s.At(290, 200), clSilver);
  EXPECT_NE(s.At(290, 130), s.At(291, 130)) << "the track shows where the thumb was";
}

TEST_F(PanelPixels, ScrolledRowsMoveUpInsideTheBorder) {
  ShowOnRed(Header(10) + "A\n*****\nB\n");
  panel.ScrollBox1.SetVertPosition(30);
  const Surface s = Frame();
  // Row 0 now spans client y -29 to 11 (window 72 to 112): clipped at the border.
  EXPECT_EQ(s.At(150, 100), clDkGray);
  EXPECT_EQ(s.At(150, 105), clSilver);
  EXPECT_EQ(s.At(150, 111), clBtnShadow) << "row 0's bottom edge";
  EXPECT_EQ(s.At(150, 113), clBtnHighlight) << "row 1's top edge";
  EXPECT_EQ(s.At(106, 117), clBlack) << "row 1's text";
}

// ---- the mouse

TEST_F(TextPanelTest, MouseOverThePanelGoesToThePanelNotToImage1) {
  int image_presses = 0, image_releases = 0;
  form.Image1.OnMouseDown = [&](MouseButton, int, int) { ++image_presses; };
  form.Image1.OnMouseUp = [&](MouseButton, int, int) { ++image_releases; };
  Show(Header(10));
  Click(150, 110);                     // a row
  Click(100, 150);                     // the border
  Click(150, 142);                     // the gap between two rows
  Click(290, 200);                     // the scroll bar
  Click(150, 110, MouseButton::Right);  // a right click on a row
  EXPECT_EQ(image_presses, 0);
  EXPECT_EQ(image_releases, 0);
  Click(50, 50);
  EXPECT_EQ(image_presses, 1);
  EXPECT_EQ(image_releases, 1);
  panel.SetVisible(false);
  Click(150, 110);
  EXPECT_EQ(image_presses, 2) << "a hidden panel takes no input";
}

TEST_F(TextPanelTest, WheelScrollsTheRows) {
  Show(Header(10));
  const int64_t max = panel.ScrollBox1.MaxVertPosition();
  ASSERT_EQ(max, 410 - 148);
  Wheel(-1);
  EXPECT_EQ(panel.ScrollBox1.VertPosition(), TScrollBox::kWheelStep);
  EXPECT_EQ(Row(0).Panel->Top, 1 - TScrollBox::kWheelStep);
  Wheel(+1);
  EXPECT_EQ(panel.ScrollBox1.VertPosition(), 0);
  Wheel(+1);
  EXPECT_EQ(panel.ScrollBox1.VertPosition(), 0);
  Wheel(-100);
  EXPECT_EQ(panel.ScrollBox1.VertPosition(), max);
  EXPECT_EQ(Row(9).Panel->Top + Row(9).Panel->Height, 148) << "the last row ends at the bottom";

  Show(Header(2));  // nothing to scroll
  Wheel(-1);
  EXPECT_EQ(panel.ScrollBox1.VertPosition(), 0);
}

TEST_F(TextPanelTest, RowsFollowTheThumbWhileItIsDragged) {
  Show(Header(10));
  const int64_t max = panel.ScrollBox1.MaxVertPosition();
  Mouse(EventType::MouseDown, 290, 130);  // 13 pixels into the thumb
  Mouse(EventType::MouseMove, 290, 150);  // the thumb's top to 137: 20 of 75 pixels of travel
  EXPECT_EQ(panel.ScrollBox1.VertPosition(), (20 * max + 37) / 75);
  EXPECT_EQ(Row(0).Panel->Top, 1 - panel.ScrollBox1.VertPosition());
  EXPECT_EQ(panel.ScrollBox1.ThumbRect().Top, 137);
  Mouse(EventType::MouseMove, 250, 400);  // past the end, off the bar
  EXPECT_EQ(panel.ScrollBox1.VertPosition(), max);
  Mouse(EventType::MouseMove, 290, 60);
  EXPECT_EQ(panel.ScrollBox1.VertPosition(), 0);
  Mouse(EventType::MouseMove, 290, 171);
  Mouse(EventType::MouseUp, 290, 171);
  const int64_t left_at = panel.ScrollBox1.VertPosition();
  EXPECT_GT(left_at, 0);
  Mouse(EventType::MouseMove, 290, 230);
  EXPECT_EQ(panel.ScrollBox1.VertPosition(), left_at) << "released";
  EXPECT_EQ(panel.Tag(), 0) << "dragging selects nothing";
}

TEST_F(TextPanelTest, TrackPagesAndArrowsStep) {
  Show(Header(10));
  const int64_t max = panel.ScrollBox1.MaxVertPosition();
  Click(290, 200);  // below the thumb
  EXPECT_EQ(panel.ScrollBox1.VertPosition(), 148);
  Click(290, 200);
  EXPECT_EQ(panel.ScrollBox1.VertPosition(), max);
  Click(290, 110);  // the up arrow
  EXPECT_EQ(panel.ScrollBox1.VertPosition(), max - TScrollBox::kLineStep);
  Click(290, 240);  // the down arrow
  EXPECT_EQ(panel.ScrollBox1.VertPosition(), max);
  Click(290, 120);  // above the thumb
  EXPECT_EQ(panel.ScrollBox1.VertPosition(), max - 148);
  Click(290, 200, MouseButton::Right);
  EXPECT_EQ(panel.ScrollBox1.VertPosition(), max - 148) << "the right button does not scroll";
}

TEST_F(TextPanelTest, HeldArrowRepeats) {
  Show(Header(10));
  Mouse(EventType::MouseDown, 290, 240);
  EXPECT_EQ(panel.ScrollBox1.VertPosition(), 8);
  backend.SleepUs(399'000);
  app.ProcessPending();
  EXPECT_EQ(panel.ScrollBox1.VertPosition(), 8);
  backend.SleepUs(1'000);
  app.ProcessPending();
  EXPECT_EQ(panel.ScrollBox1.VertPosition(), 16);
  backend.SleepUs(50'000);
  app.ProcessPending();
  EXPECT_EQ(panel.ScrollBox1.VertPosition(), 24);
  Mouse(EventType::MouseMove, 150, 240);  // off the arrow: it pauses
  backend.SleepUs(50'000);
  app.ProcessPending();
  EXPECT_EQ(panel.ScrollBox1.VertPosition(), 24);
  Mouse(EventType::MouseUp, 150, 240);
  backend.SleepUs(1'000'000);
  app.ProcessPending();
  EXPECT_EQ(panel.ScrollBox1.VertPosition(), 24);
}

TEST_F(TextPanelTest, PrepareRowClickBringsTheRowIntoView) {
  Show(Header(10));
  TScrollBox& box = panel.ScrollBox1;
  auto p = box.PrepareRowClick(0);
  ASSERT_TRUE(p);
  EXPECT_EQ(box.VertPosition(), 0) << "row 0 is in view";
  EXPECT_TRUE(box.MemoRect(*Row(0).Panel).ContainsPixel(p->x, p->y));

  p = box.PrepareRowClick(5);
  ASSERT_TRUE(p);
  EXPECT_EQ(box.VertPosition(), 206) << "row 5's top at the box's top";
  EXPECT_TRUE(box.MemoRect(*Row(5).Panel).ContainsPixel(p->x, p->y));
  EXPECT_TRUE(box.ViewRect().ContainsPixel(p->x, p->y));

  p = box.PrepareRowClick(9);
  ASSERT_TRUE(p);
  EXPECT_EQ(box.VertPosition(), box.MaxVertPosition()) << "as far as the range allows";
  EXPECT_TRUE(box.MemoRect(*Row(9).Panel).ContainsPixel(p->x, p->y));

  EXPECT_FALSE(box.PrepareRowClick(10)) << "not shown";
  EXPECT_FALSE(box.PrepareRowClick(45));
  EXPECT_FALSE(box.PrepareRowClick(-1));
  panel.SetVisible(false);
  EXPECT_FALSE(box.PrepareRowClick(0));
}

}  // namespace
}  // namespace tavro::text::testing
