// The title by game controller and by touch: the direction pad moves the focus by the
// buttons' places, the controller's buttons do what their keys do, and a finger does what
// a mouse does, without a pointer, dragging a text panel's rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/pad.h"
#include "title/nav/catalogue.h"
#include "title_fixture.h"
#include "title_walk.h"

namespace tavro::testing {
namespace {

using namespace platform;

class PadTest : public TitleTest {
 protected:
  void SetUp() override {
    TitleTest::SetUp();
    Restart();
  }
  // A fresh title on the main menu.
  void Restart() {
    OnMainMenu();
    trace.ClearLines();
    video.plays.clear();
  }
  void Key(int code) {
    PushKey(code);
    app->ProcessPending();
  }
  void Pad(PadButton b) { Key(PadKey(b, false)); }
  // Tab from no focus until `hotspot` has it.
  void TabTo(int hotspot) {
    const std::vector<int> order = form().hotspots.TabOrder();
    for (size_t i = 0; i < order.size() && form().hotspots.FocusedHotspot() != hotspot; ++i) Key(kKeyTab);
  }
  void Finger(EventType type, int32_t x, int32_t y) {
    Event e;
    e.type = type;
    e.x = x;
    e.y = y;
    e.touch = true;
    backend.Push(e);
    app->ProcessPending();
  }
};

class PadWalkTest : public TitleWalkTest {};

// Where the direction pad goes on the main menu. Its buttons: 0 the section (bottom left),
// 5 a video and 4 the help (bottom middle), 7 the closing screen (bottom right), 6 the map
// list (left, middle height), 3 the questions (right, middle height), 1 a video (top
// middle), 2 the index (below it).
TEST_F(PadTest, TheDirectionPadGoesWhereAPersonExpectsOnTheMainMenu) {
  using D = PadButton;
  const struct {
    int from;
    D direction;
    int to;  // the same stop: nothing lies that way
  } table[] = {
      // The bottom row, left to right and back; nothing beyond its ends.
      {0, D::DPadRight, 5}, {5, D::DPadRight, 4}, {4, D::DPadRight, 7}, {7, D::DPadRight, 7},
      {7, D::DPadLeft, 4},  {4, D::DPadLeft, 5},  {5, D::DPadLeft, 0},  {0, D::DPadLeft, 0},
      {0, D::DPadDown, 0},  {7, D::DPadDown, 7},
      // Up from the bottom row: to what stands above each button.
      {0, D::DPadUp, 6}, {5, D::DPadUp, 2}, {4, D::DPadUp, 2}, {7, D::DPadUp, 3},
      // The middle column.
      {2, D::DPadUp, 1}, {1, D::DPadUp, 1}, {1, D::DPadDown, 2}, {2, D::DPadDown, 5},
      // The two at middle height face each other.
      {6, D::DPadRight, 3}, {3, D::DPadLeft, 6}, {6, D::DPadLeft, 6}, {3, D::DPadRight, 3},
      {6, D::DPadDown, 0}, {3, D::DPadDown, 7}, {6, D::DPadUp, 1}, {3, D::DPadUp, 1},
      // Sideways from the middle column.
      {1, D::DPadLeft, 6}, {1, D::DPadRight, 3}, {2, D::DPadLeft, 6}, {2, D::DPadRight, 3},
  };
  auto& h = form().hotspots;
  for (const auto& row : table) {
    form().RunCommand(3);
    trace.ClearLines();
    TabTo(row.from);
    ASSERT_EQ(h.FocusedHotspot(), row.from);
    const int starts = form().MediaPlayer1.Starts();
    Pad(row.direction);
    EXPECT_EQ(h.FocusedHotspot(), row.to) << "from " << row.from << " going " << static_cast<int>(row.direction);
    EXPECT_TRUE(trace.Lines().empty()) << "moving the focus runs nothing";
    EXPECT_EQ(form().MediaPlayer1.Starts(), starts) << "and plays no click";
    // The focus shows exactly as the keyboard's on the same button.
    const Surface by_pad = Frame();
    form().RunCommand(3);
    TabTo(row.to);
    EXPECT_EQ(Frame(), by_pad) << "from " << row.from;
  }
  // From no focus any direction takes the first stop, as Tab does.
  for (D d : {D::DPadUp, D::DPadDown, D::DPadLeft, D::DPadRight}) {
    form().RunCommand(3);
    Pad(d);
    EXPECT_EQ(h.FocusedHotspot(), h.TabOrder().front());
  }
}

TEST_F(PadTest, InAListTheDirectionPadPicksRowsAndLeavesPastTheEndsOrSideways) {
  form().RunCommand(10);  // the index: a list of three rows above its two buttons
  auto& h = form().hotspots;
  auto& panel = form().panel;
  Pad(PadButton::DPadUp);
  ASSERT_EQ(h.FocusedHotspot(), 0);
  Pad(PadButton::DPadUp);
  EXPECT_TRUE(h.PanelFocused()) << "the list lies above the buttons";
  EXPECT_EQ(panel.SelectedRow(), -1) << "entering the list selects nothing";
  std::vector<int> rows;
  for (int i = 0; i < 3; ++i) {
    Pad(PadButton::DPadDown);
    rows.push_back(panel.SelectedRow());
    EXPECT_TRUE(h.PanelFocused());
  }
  EXPECT_EQ(rows, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(panel.Tag(), 2);
  Pad(PadButton::DPadDown);
  EXPECT_EQ(h.FocusedHotspot(), 0) << "past the last row: the button below";
  EXPECT_EQ(panel.SelectedRow(), 2);
  Pad(PadButton::DPadUp);
  EXPECT_TRUE(h.PanelFocused());
  Pad(PadButton::DPadUp);
  Pad(PadButton::DPadUp);
  EXPECT_EQ(panel.SelectedRow(), 0);
  Pad(PadButton::DPadUp);
  EXPECT_TRUE(h.PanelFocused()) << "nothing above the list: the focus stays";
  EXPECT_EQ(panel.SelectedRow(), 0);
  Pad(PadButton::DPadRight);
  EXPECT_EQ(h.FocusedHotspot(), 1) << "right of the list's middle: the second button";
  Pad(PadButton::DPadUp);
  Pad(PadButton::DPadLeft);
  EXPECT_EQ(h.FocusedHotspot(), 0);
  trace.ClearLines();
  Pad(PadButton::A);
  EXPECT_EQ(Commands(), (std::vector<int>{156, nav::IndexEntryCommands[0]}));
}

// The walk by controller gives the keyboard's trace (the controller's buttons as the keys the
// backend makes of them; tests/app/pad_walk_test.cpp walks it with SDL's virtual controller).
TEST_F(PadWalkTest, AControllerWalkGivesTheKeyboardWalksTrace) {
  const std::vector<std::string> keys = KeyboardWalk();
  EXPECT_EQ(Commands(), TitleWalkCommands());
  const std::vector<std::string> pad = Walk([this](const WalkStep& s) {
    for (PadButton b : s.pad) QueueKey(PadKey(b, false));
  });
  EXPECT_EQ(pad, keys) << "the whole trace, messages and segments included";
  EXPECT_EQ(Traced("message").size(), 1u) << "the missing help text's report, answered by B";
}

TEST_F(PadTest, StartPausesAVideoBEndsItAsEscapeAndXYBackAreItsKeys) {
  EXPECT_EQ(PadKey(PadButton::Start, false), kKeySpace);
  Event e;
  e.type = EventType::Key;
  e.key = PadKey(PadButton::Start, false);
  EXPECT_TRUE(IsVideoPauseKey(e));
  e.key = PadKey(PadButton::B, false);
  EXPECT_EQ(SteerVideo(e, "QMIN"), std::optional<int32_t>(0));
  e.key = PadKey(PadButton::B, true);
  EXPECT_EQ(SteerVideo(e, "QMIN"), std::nullopt) << "swapped, B is Enter: the segment plays on";
  // X, Y and Back are the segment's N, M and I; a segment that allows fewer keys ignores them.
  for (auto [button, want] : {std::pair{PadButton::X, 'N'}, std::pair{PadButton::Y, 'M'}, std::pair{PadButton::Back, 'I'}}) {
    e.key = PadKey(button, false);
    EXPECT_EQ(SteerVideo(e, "QMIN"), std::optional<int32_t>(want));
    EXPECT_EQ(SteerVideo(e, "Q"), std::nullopt);
  }
  // In a message box A is OK and B is Cancel.
  for (auto [button, want] : {std::pair{PadButton::A, MsgResult::OK}, std::pair{PadButton::B, MsgResult::Cancel}}) {
    e.key = PadKey(button, false);
    backend.Push(e);
    EXPECT_EQ(app->MessageBox("text", "caption", MsgIcon::Warning, MsgButtons::OKCancel), want);
  }
}

TEST_F(PadTest, ATapIsAClickWhereTheFingerLiftsWithThePressShownAndNoPointer) {
  const auto& table = form().hotspots.Table;
  const TPoint index = Centre(table[2].HitRect);
  const TPoint help = Centre(table[4].HitRect);
  // The same tap by mouse, for the trace and the sounds it gives.
  backend.PushMouse(EventType::MouseMove, index.x, index.y);
  backend.PushMouse(EventType::MouseDown, index.x, index.y);
  backend.PushMouse(EventType::MouseUp, index.x, index.y);
  app->ProcessPending();
  const std::vector<std::string> by_mouse = trace.Lines();
  const int mouse_clicks = form().MediaPlayer1.Starts();
  EXPECT_TRUE(backend.cursor_visible());

  Restart();
  Finger(EventType::MouseMove, index.x, index.y);
  Finger(EventType::MouseDown, index.x, index.y);
  EXPECT_FALSE(backend.cursor_visible()) << "no pointer under a finger";
  EXPECT_EQ(Frame().At(index.x, index.y), PictureColour("m_h") | 0x808080) << "the press shows while the finger is down";
  EXPECT_TRUE(trace.Lines().empty());
  Finger(EventType::MouseUp, index.x, index.y);
  EXPECT_EQ(trace.Lines(), by_mouse);
  EXPECT_EQ(form().MediaPlayer1.Starts(), mouse_clicks) << "the click sounds as under the mouse";
  EXPECT_FALSE(backend.cursor_visible()) << "still none after the screen is built";

  // Down on one button and lifted on another: the release's button runs, as with a mouse.
  Restart();
  Finger(EventType::MouseMove, help.x, help.y);
  Finger(EventType::MouseDown, help.x, help.y);
  Finger(EventType::MouseMove, index.x, index.y);
  Finger(EventType::MouseUp, index.x, index.y);
  EXPECT_EQ(Commands().front(), 10);
  // Outside any button a tap does what a click does there: nothing but a command 0.
  Restart();
  Finger(EventType::MouseMove, 600, 20);
  Finger(EventType::MouseDown, 600, 20);
  Finger(EventType::MouseUp, 600, 20);
  EXPECT_EQ(Commands(), std::vector<int>{0});
  // The mouse brings the pointer back.
  backend.PushMouse(EventType::MouseMove, 300, 100);
  app->ProcessPending();
  EXPECT_TRUE(backend.cursor_visible());
}

TEST_F(PadTest, ADragInATextPanelScrollsItsRowsAndClicksNone) {
  WriteFile("txtfiles/i003.txt", [] {
    std::string t = "LINES=40\r\nCELLHEIGHT=30\r\n*****\r\n";
    for (int i = 0; i < 40; ++i) t += "row " + std::to_string(i) + "\r\n*****\r\n";
    return t;
  }());
  form().RunCommand(13);
  auto& box = form().panel.ScrollBox1;
  const TRect view = box.ViewRect();
  const int32_t x = view.Left + 50, y = view.Top + 150;
  constexpr int kRow = 31;  // CellHeight and the pixel between rows
  trace.ClearLines();
  const int tag = form().panel.Tag();
  Finger(EventType::MouseMove, x, y);
  Finger(EventType::MouseDown, x, y);
  for (int step = 1; step <= 3; ++step) Finger(EventType::MouseMove, x, y - step * kRow);
  EXPECT_EQ(box.VertPosition(), 3 * kRow) << "the rows follow the finger: three rows up";
  Finger(EventType::MouseUp, x, y - 3 * kRow);
  EXPECT_EQ(box.VertPosition(), 3 * kRow);
  EXPECT_EQ(form().panel.SelectedRow(), -1) << "a drag selects no row";
  EXPECT_EQ(form().panel.Tag(), tag);
  EXPECT_TRUE(trace.Lines().empty());
  // Back down past the top stops at the top.
  Finger(EventType::MouseDown, x, y);
  Finger(EventType::MouseMove, x, y + 10 * kRow);
  Finger(EventType::MouseUp, x, y + 10 * kRow);
  EXPECT_EQ(box.VertPosition(), 0);
  // A finger that moves less than the slop taps the row under it.
  Finger(EventType::MouseDown, x, view.Top + 1 + kRow + 5);
  Finger(EventType::MouseMove, x, view.Top + 1 + kRow + 5 + TScrollBox::kTouchSlop - 1);
  Finger(EventType::MouseUp, x, view.Top + 1 + kRow + 5 + TScrollBox::kTouchSlop - 1);
  EXPECT_EQ(form().panel.SelectedRow(), 1);
  EXPECT_EQ(box.VertPosition(), 0);
  // A mouse dragged the same way scrolls nothing, as before.
  backend.PushMouse(EventType::MouseDown, x, y);
  backend.PushMouse(EventType::MouseMove, x, y - 3 * kRow);
  backend.PushMouse(EventType::MouseUp, x, y - 3 * kRow);
  app->ProcessPending();
  EXPECT_EQ(box.VertPosition(), 0);
}

TEST(ScriptPad, ControllerButtonsFingersAndDragsAsTheirEvents) {
  const ScriptPlayer parsed = ScriptPlayer::Parse(
      "pad A\npad b\npad Start\npad DPadUp\npad dpaddown\npad DPadLeft\npad DPadRight\npad LeftShoulder\n"
      "pad RightShoulder\npad X\npad y\npad Back\n");
  std::vector<int> buttons;
  for (const auto& a : parsed.Actions()) buttons.push_back(a.value);
  EXPECT_EQ(buttons, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  for (const char* bad : {"pad Z\n", "pad Guide\n", "pad\n", "tap 1\n", "drag 1 2 3\n", "tap 1 2 3\n", "pad A B\n"}) {
    try {
      ScriptPlayer::Parse(std::string("wait 1\n") + bad);
      ADD_FAILURE() << bad << " was accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("line 2"), std::string::npos) << e.what();
    }
  }
  struct NoHost : ScriptHost {
    std::optional<TPoint> RowPoint(int) override { return std::nullopt; }
    void Shot(const std::string&) override {}
  } host;
  auto events = [&](const std::string& text, bool swap) {
    ScriptPlayer p = ScriptPlayer::Parse(text);
    p.SetPadSwap(swap);
    std::vector<std::string> out;
    Event e;
    int64_t wake = 0;
    while (p.Next(LoopKind::Main, 0, host, e, wake)) {
      const char* kinds[] = {"move", "down", "up", "wheel", "key"};
      std::string s = kinds[static_cast<int>(e.type)];
      s += e.type == EventType::Key ? " " + std::to_string(e.key) : " " + std::to_string(e.x) + "," + std::to_string(e.y);
      if (e.touch) s += " touch";
      out.push_back(s);
    }
    return out;
  };
  EXPECT_EQ(events("pad A\npad B\n", false), (std::vector<std::string>{"key 13", "key 27"}));
  EXPECT_EQ(events("pad A\npad B\n", true), (std::vector<std::string>{"key 27", "key 13"}));
  EXPECT_EQ(events("tap 10 20\n", false),
            (std::vector<std::string>{"move 10,20 touch", "down 10,20 touch", "up 10,20 touch"}));
  const std::vector<std::string> drag = events("drag 100 200 100 40\n", false);
  ASSERT_EQ(drag.size(), 3u + ScriptPlayer::kDragSteps);
  EXPECT_EQ(drag[1], "down 100,200 touch");
  EXPECT_EQ(drag[2], "move 100,180 touch");
  EXPECT_EQ(drag[drag.size() - 2], "move 100,40 touch");
  EXPECT_EQ(drag.back(), "up 100,40 touch");
}

}  // namespace
}  // namespace tavro::testing
