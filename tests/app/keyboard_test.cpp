// The title by keyboard: the focus over a screen's buttons and its text panel, Enter and
// Space on the focused button, the panel's keys, and the window's keys in every loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "formats/image_file.h"
#include "title/nav/catalogue.h"
#include "title_fixture.h"

namespace tavro::testing {
namespace {

using namespace platform;

class KeyboardTest : public TitleTest {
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
  void Tabs(int n) {
    for (int i = 0; i < n; ++i) Key(kKeyTab);
  }
  uint32_t Shown(int x, int y) { return Frame().At(x, y); }
  const auto& Table() { return form().hotspots.Table; }
};

uint32_t Lit(const std::string& name) { return PictureColour(name) | 0x808080; }

TEST_F(KeyboardTest, TabMovesTheFocusOverTheButtonsInReadingOrderAndWraps) {
  auto& h = form().hotspots;
  const Surface menu = Frame();
  const int starts = form().MediaPlayer1.Starts();
  // The main menu's buttons as registered: the section, the video, the index, the
  // questions, the help, the video, the map list and the closing screen. Read from the
  // top: the video (y 120), then the map list and the questions side by side (tops 223 and
  // 243), the index (327), then the bottom row from the left.
  const std::vector<int> reading{1, 6, 3, 2, 0, 5, 4, 7};
  EXPECT_EQ(h.TabOrder(), reading);
  EXPECT_EQ(h.FocusedHotspot(), -1) << "a new screen has no focus";
  for (int i = 0; i < 10; ++i) {
    Key(kKeyTab);
    const int focused = reading[static_cast<size_t>(i % 8)];
    ASSERT_EQ(h.FocusedHotspot(), focused) << "stop " << i;
    const Surface shown = Frame();
    for (int j = 0; j < 8; ++j) {
      const TPoint c = Centre(Table()[static_cast<size_t>(j)].DrawRect);
      EXPECT_EQ(shown.At(c.x, c.y), j == focused ? Lit("m_h") : PictureColour("m")) << "button " << j;
    }
    // A dotted frame two pixels inside the lit rectangle, black and white in turn.
    const TRect& r = Table()[static_cast<size_t>(focused)].DrawRect;
    const int odd = (r.Left + r.Top) % 2;  // (Left + 2 + odd, Top + 2) is a black dot
    EXPECT_EQ(shown.At(r.Left + 2 + odd, r.Top + 2), kBlack);
    EXPECT_EQ(shown.At(r.Left + 3 + odd, r.Top + 2), kWhite);
    EXPECT_EQ(shown.At(r.Left + 2, r.Bottom - 3 - ((r.Left + r.Bottom + 1) % 2)), kBlack);
    EXPECT_EQ(shown.At(r.Left, r.Top), Lit("m_h")) << "the edge itself is not framed";
    EXPECT_EQ(shown.At(r.Left + 3, r.Top + 3), Lit("m_h")) << "nor what lies inside the frame";
  }
  Key(kKeyShiftTab);
  EXPECT_EQ(h.FocusedHotspot(), reading[0]);
  Key(kKeyShiftTab);
  EXPECT_EQ(h.FocusedHotspot(), reading[7]) << "backwards, wrapping";
  EXPECT_TRUE(trace.Lines().empty()) << "moving the focus runs nothing";
  EXPECT_EQ(form().MediaPlayer1.Starts(), starts) << "and plays no click";

  form().RunCommand(3);  // the same screen built again: a new picture
  EXPECT_EQ(h.FocusedHotspot(), -1);
  EXPECT_EQ(Frame(), menu) << "no trace of the focus is left";
  Key(kKeyShiftTab);
  EXPECT_EQ(h.FocusedHotspot(), reading[7]) << "Shift+Tab from no focus: the last button";
}

// Reading order on made-up screens: a line holds the buttons that share at least half the
// shorter one's height with its topmost button, and reads from the left.
TEST_F(KeyboardTest, TheTabOrderReadsLineByLine) {
  struct Case {
    const char* name;
    std::vector<TRect> buttons;  // in the order they are registered
    std::vector<int> order;
  } cases[] = {
      {"a column registered bottom up", {{10, 300, 100, 340}, {10, 200, 100, 240}, {10, 100, 100, 140}}, {2, 1, 0}},
      {"a row registered right to left", {{400, 10, 500, 50}, {200, 10, 300, 50}, {0, 10, 100, 50}}, {2, 1, 0}},
      {"a row whose tops differ by a few pixels",
       {{300, 104, 400, 140}, {0, 100, 100, 140}, {150, 102, 250, 141}}, {1, 2, 0}},
      {"half the shorter height shared is one line", {{200, 20, 300, 40}, {0, 0, 100, 40}}, {1, 0}},
      {"less is the next line", {{0, 21, 100, 60}, {200, 0, 300, 40}}, {1, 0}},
      {"two rows of two", {{200, 200, 300, 240}, {0, 200, 100, 240}, {200, 0, 300, 40}, {0, 0, 100, 40}},
       {3, 2, 1, 0}},
      {"a tall button beside a column of short ones",
       {{200, 0, 300, 40}, {200, 50, 300, 90}, {0, 0, 100, 90}}, {2, 0, 1}},
      {"a button no press can hit is left out", {{0, 0, 1, 40}, {50, 0, 100, 40}}, {1}},
  };
  auto& h = form().hotspots;
  for (const Case& c : cases) {
    h.ClearHotspots();
    for (const TRect& r : c.buttons) h.AddHotspot(r, r, r, 3);
    EXPECT_EQ(h.TabOrder(), c.order) << c.name;
    for (int expected : c.order) {
      Key(kKeyTab);
      EXPECT_EQ(h.FocusedHotspot(), expected) << c.name;
    }
  }
}

TEST_F(KeyboardTest, ButtonsThatNoPressCanHitAreNotStops) {
  form().RunCommand(1);  // the splash screen: two empty rectangles
  Tabs(3);
  EXPECT_EQ(form().hotspots.FocusedHotspot(), -1);
  Key(kKeyEnter);
  EXPECT_EQ(Commands(), std::vector<int>{1});
  auto& h = form().hotspots;
  h.ClearHotspots();
  h.AddHotspot({10, 10, 12, 40}, {10, 10, 12, 40}, {10, 10, 12, 40}, 4);  // no point strictly inside
  h.AddHotspot({20, 10, 23, 40}, {20, 10, 23, 40}, {20, 10, 23, 40}, 5);  // x 21 alone
  Tabs(2);
  EXPECT_EQ(h.FocusedHotspot(), 1);
}

// Enter or Space on the focused button gives the same trace, click sounds, pointer and
// pointer guard as a press and a release at its centre, on every kind of button.
TEST_F(KeyboardTest, EnterAndSpaceDoWhatAClickAtTheCentreDoes) {
  struct Case {
    const char* name;
    int32_t screen;  // the command that builds the screen
    int button;      // its index in the screen's table
    int key;
    std::vector<int32_t> video;  // the keys that end its segments
  } cases[] = {
      {"a screen", 3, 0, kKeyEnter, {}},
      {"a segment, Space", 3, 1, kKeySpace, {'N'}},
      {"the closing screen", 3, 7, kKeyEnter, {}},
      {"the index entry", 10, 0, kKeyEnter, {}},
      {"back to the menu", 10, 1, kKeySpace, {}},
      {"a question", 18, 0, kKeyEnter, {0}},
      {"an item's segment", 11, 0, kKeyEnter, {'N'}},
      {"a continuation page's button", nav::ContinuationPages()[0].Command, 0, kKeyEnter, {0, 0}},
  };
  struct Outcome {
    std::vector<std::string> trace;
    int clicks = 0;
    TPoint pointer;
    int cursor = 0;
    std::vector<int> cursor_while_playing;
    bool exit_armed = false;
  };
  auto run = [&](const Case& c, bool by_key) {
    Restart();
    form().RunCommand(c.screen);
    trace.ClearLines();
    video.results.assign(c.video.begin(), c.video.end());
    Outcome o;
    video.during_play = [&] { o.cursor_while_playing.push_back(form().Cursor()); };
    const int starts = form().MediaPlayer1.Starts();
    const TPoint at = Centre(Table()[static_cast<size_t>(c.button)].HitRect);
    if (by_key) {
      const std::vector<int> order = form().hotspots.TabOrder();
      const auto place = std::find(order.begin(), order.end(), c.button);
      EXPECT_NE(place, order.end()) << c.name;
      Tabs(static_cast<int>(place - order.begin()) + 1);
      EXPECT_EQ(form().hotspots.FocusedHotspot(), c.button) << c.name;
      Key(c.key);
    } else {
      backend.PushMouse(EventType::MouseMove, at.x, at.y);
      backend.PushMouse(EventType::MouseDown, at.x, at.y);
      backend.PushMouse(EventType::MouseUp, at.x, at.y);
      app->ProcessPending();
    }
    video.during_play = nullptr;
    o.trace = trace.Lines();
    o.clicks = form().MediaPlayer1.Starts() - starts;
    o.pointer = form().CursorPos();
    o.cursor = form().Cursor();
    o.exit_armed = form().Timer2.Armed();
    return o;
  };
  for (const Case& c : cases) {
    const Outcome mouse = run(c, false);
    const Outcome keys = run(c, true);
    ASSERT_FALSE(mouse.trace.empty()) << c.name;
    EXPECT_EQ(keys.trace, mouse.trace) << c.name;
    EXPECT_EQ(keys.clicks, mouse.clicks) << c.name;
    EXPECT_GT(keys.clicks, 0) << c.name;
    EXPECT_EQ(keys.pointer, mouse.pointer) << c.name;
    EXPECT_EQ(keys.cursor, mouse.cursor) << c.name;
    EXPECT_EQ(keys.cursor_while_playing, mouse.cursor_while_playing) << c.name;
    for (int shape : keys.cursor_while_playing) EXPECT_EQ(shape, crNone) << c.name << ": the guard is up while it plays";
    EXPECT_EQ(keys.exit_armed, mouse.exit_armed) << c.name;
  }
}

// The closing screen keeps the main menu's buttons, and the pointer guard that its build
// raises holds for Enter as for a release.
TEST_F(KeyboardTest, TheClosingScreensGuardHoldsForEnterAsForAClick) {
  Key(kKeyTab);
  form().RunCommand(158);
  auto& h = form().hotspots;
  EXPECT_EQ(h.FocusedHotspot(), -1) << "the closing screen starts without focus";
  ASSERT_EQ(form().Cursor(), crNone);
  trace.ClearLines();
  const int starts = form().MediaPlayer1.Starts();
  Tabs(5);  // the main menu's buttons are still registered: the bottom row's first
  EXPECT_EQ(h.FocusedHotspot(), 0);
  const TPoint c = Centre(Table()[0].DrawRect);
  EXPECT_EQ(Shown(c.x, c.y), Lit("m_h")) << "the main menu's highlight on the closing screen";
  Key(kKeyEnter);
  EXPECT_TRUE(Commands().empty()) << "the first release only lifts the guard";
  EXPECT_EQ(form().MediaPlayer1.Starts(), starts + 1) << "the press clicked";
  EXPECT_EQ(form().Cursor(), crDefault);
  Key(kKeyEnter);
  EXPECT_EQ(Commands(), std::vector<int>{4});
  Advance(3000);
  EXPECT_TRUE(app->Terminated());
  EXPECT_EQ(Commands().back(), 157);
}

TEST_F(KeyboardTest, TabReachesTheTextPanelAfterTheButtonsAndArrowsPickTheEntry) {
  form().RunCommand(10);  // the index: two buttons and a list
  auto& h = form().hotspots;
  const TRect box = form().panel.ScrollBox1.BoundsRect();
  const int odd = (box.Left + box.Top) % 2;
  const Surface unfocused = Frame();
  const uint32_t border = unfocused.At(box.Left + odd, box.Top);
  Tabs(3);
  EXPECT_TRUE(h.PanelFocused());
  EXPECT_EQ(h.FocusedHotspot(), -1);
  {
    // On the box's grey border, of each two neighbouring pixels one is far brighter or
    // darker than it was (an inverted grey differs by one level).
    const Surface focused = Frame();
    auto luma = [](uint32_t c) { return (299 * ((c >> 16) & 0xFF) + 587 * ((c >> 8) & 0xFF) + 114 * (c & 0xFF)) / 1000; };
    auto contrast = [&](int x, int y) {
      return std::abs(static_cast<int>(luma(focused.At(x, y))) - static_cast<int>(luma(unfocused.At(x, y))));
    };
    for (int x = box.Left; x + 1 < box.Right; ++x) {
      EXPECT_GE(std::max(contrast(x, box.Top), contrast(x + 1, box.Top)), 100) << "top, x " << x;
      EXPECT_GE(std::max(contrast(x, box.Bottom - 1), contrast(x + 1, box.Bottom - 1)), 100) << "bottom, x " << x;
    }
    for (int y = box.Top; y + 1 < box.Bottom; ++y) {
      EXPECT_GE(std::max(contrast(box.Left, y), contrast(box.Left, y + 1)), 100) << "left, y " << y;
      EXPECT_GE(std::max(contrast(box.Right - 1, y), contrast(box.Right - 1, y + 1)), 100) << "right, y " << y;
    }
  }
  EXPECT_EQ(Shown(box.Left + odd, box.Top), kBlack) << "the box's border dotted black and white";
  EXPECT_EQ(Shown(box.Left + odd + 1, box.Top), kWhite);
  EXPECT_EQ(Shown(box.Left, box.Top + 1 + odd), kWhite);
  trace.ClearLines();
  Key(kKeyEnter);
  EXPECT_TRUE(Commands().empty()) << "Enter on the panel clicks nothing";
  Key(kKeyTab);
  EXPECT_EQ(h.FocusedHotspot(), 0) << "out of the panel, round to the first button";
  EXPECT_EQ(Shown(box.Left + odd, box.Top), border);
  Key(kKeyShiftTab);
  EXPECT_TRUE(h.PanelFocused());
  Key(kKeyShiftTab);
  EXPECT_EQ(h.FocusedHotspot(), 1);

  // The arrows move the selection whatever holds the focus; the first button opens it.
  Key(kKeyShiftTab);
  Key(kKeyDown);
  Key(kKeyDown);
  EXPECT_EQ(form().panel.Tag(), 1);
  EXPECT_EQ(form().panel.SelectedRow(), 1);
  EXPECT_EQ(h.FocusedHotspot(), 0) << "selecting a row keeps the focus where it was";
  trace.ClearLines();
  Key(kKeyEnter);
  EXPECT_EQ(Commands(), (std::vector<int>{156, nav::IndexEntryCommands[1]}));

  // A screen without a panel has no panel stop.
  form().RunCommand(3);
  Tabs(9);
  EXPECT_EQ(h.FocusedHotspot(), 1) << "eight buttons, and round to the first read: the video";
}

TEST_F(KeyboardTest, KeysTheScreensDoNotUseChangeNothing) {
  for (int32_t screen : {3, 10}) {
    form().RunCommand(screen);
    app->ProcessPending();  // the repaint that ends the wipe
    trace.ClearLines();
    const Surface before = Frame();
    const int starts = form().MediaPlayer1.Starts();
    const TPoint pointer = form().CursorPos();
    const int keys[] = {'X', 'Q', 'M', 'I', 'N', 'P', kKeyEscape, kKeyEnter, kKeySpace, 0x1FF};
    for (int k : keys) Key(k);
    if (screen == 3) {
      for (int k : {kKeyUp, kKeyDown, kKeyPageUp, kKeyPageDown, kKeyHome, kKeyEnd}) Key(k);
    }
    EXPECT_TRUE(trace.Lines().empty()) << "screen " << screen;
    EXPECT_EQ(Frame(), before) << "screen " << screen;
    EXPECT_EQ(form().MediaPlayer1.Starts(), starts);
    EXPECT_EQ(form().CursorPos(), pointer);
  }
}

// F11 and F12 act in the main loop, in a message box and during a video, and reach none of
// them.
TEST_F(KeyboardTest, FullScreenAndScreenshotKeysWorkInEveryLoop) {
#ifdef _WIN32
  GTEST_SKIP() << "the shots' folder is named by XDG_CONFIG_HOME here; Windows has the Pictures known folder (tests/windows)";
#else
  const std::string config = Root() + "/config";
  WriteFile("config/user-dirs.dirs", "# written by the test\nXDG_PICTURES_DIR=\"" + Root() + "/shots\"\n");
  const char* old = std::getenv("XDG_CONFIG_HOME");
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);

  Key(kKeyTab);  // the focus shows in the shot, as on the window
  Key(kKeyF11);
  EXPECT_TRUE(backend.fullscreen());
  Key(kKeyF12);
  const std::vector<std::string> shots = Traced("shot");
  ASSERT_EQ(shots.size(), 1u);
  const std::string dir = Root() + "/shots/";
  ASSERT_EQ(shots[0].rfind(dir, 0), 0u) << shots[0];
  const std::string name = shots[0].substr(dir.size());
  EXPECT_EQ(name.size(), std::string("tavro-20261218-205144.png").size()) << name;
  EXPECT_EQ(name.rfind("tavro-", 0), 0u) << name;
  std::ifstream in(shots[0], std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(bytes.str(), EncodePng(Frame())) << "the window as it shows, focus and all";
  EXPECT_EQ(trace.Lines().size(), 1u) << "no other line";

  // In a message box: neither key answers it.
  for (int k : {kKeyF11, kKeyF12, kKeyEnter}) {
    Event e;
    e.type = EventType::Key;
    e.key = k;
    backend.Push(e);
  }
  EXPECT_EQ(app->MessageBox("text", "caption", MsgIcon::Warning, MsgButtons::OKCancel), MsgResult::OK);
  EXPECT_FALSE(backend.fullscreen());
  EXPECT_EQ(Traced("shot").size(), 2u);

  // During a video: the library sees only the key after them.
  for (int k : {kKeyF11, kKeyF12, int{'N'}}) {
    Event e;
    e.type = EventType::Key;
    e.key = k;
    backend.Push(e);
  }
  app->BeginVideo();
  Event got;
  ASSERT_TRUE(app->WaitVideoEvent(got, 0));
  app->EndVideo();
  EXPECT_EQ(got.key, 'N');
  EXPECT_TRUE(backend.fullscreen());
  EXPECT_EQ(Traced("shot").size(), 3u);

  if (saved) ::setenv("XDG_CONFIG_HOME", saved->c_str(), 1);
  else ::unsetenv("XDG_CONFIG_HOME");
#endif
}

// Message boxes by keyboard: OK holds the focus as a box opens, Tab and Shift+Tab move it
// to the other button, Enter and Space press the focused one, Escape is Cancel wherever the
// focus is; the focused button shows a dotted frame inside its bevel, the other none.
TEST_F(KeyboardTest, MessageBoxKeysMoveThePressOfTheFocusedButton) {
  using B = MsgButtons;
  using R = MsgResult;
  struct Case {
    const char* name;
    MsgButtons buttons;
    std::vector<int> keys;
    MsgResult result;
  } cases[] = {
      {"Enter at once", B::OKCancel, {kKeyEnter}, R::OK},
      {"Space at once", B::OKCancel, {kKeySpace}, R::OK},
      {"Tab, Enter", B::OKCancel, {kKeyTab, kKeyEnter}, R::Cancel},
      {"Tab, Space", B::OKCancel, {kKeyTab, kKeySpace}, R::Cancel},
      {"Shift+Tab, Enter", B::OKCancel, {kKeyShiftTab, kKeyEnter}, R::Cancel},
      {"Tab twice comes round", B::OKCancel, {kKeyTab, kKeyTab, kKeyEnter}, R::OK},
      {"Tab and back", B::OKCancel, {kKeyTab, kKeyShiftTab, kKeySpace}, R::OK},
      {"Escape with OK focused", B::OKCancel, {kKeyEscape}, R::Cancel},
      {"Escape with Cancel focused", B::OKCancel, {kKeyTab, kKeyEscape}, R::Cancel},
      {"keys a box does not use", B::OKCancel, {'X', kKeyDown, kKeyTab, 'N', kKeyEnter}, R::Cancel},
      {"OK alone: Tab keeps it", B::OK, {kKeyTab, kKeyShiftTab, kKeySpace}, R::OK},
      {"OK alone: Escape", B::OK, {kKeyEscape}, R::OK},
  };
  // What the box shows where a button's focus frame runs: a black dot, then a white one.
  auto framed = [](const Surface& shown, const TRect& r) {
    const int odd = (r.Left + r.Top) % 2;  // (Left + 3 + odd, Top + 3) is a black dot
    return shown.At(r.Left + 3 + odd, r.Top + 3) == kBlack && shown.At(r.Left + 4 + odd, r.Top + 3) == kWhite &&
           shown.At(r.Left + 3, r.Bottom - 4 - ((r.Left + r.Bottom + 1) % 2)) == kBlack;
  };
  for (const Case& c : cases) {
    size_t step = 0;
    std::vector<MsgResult> focus;  // before each key
    backend.on_wait = [&] {
      if (step >= c.keys.size()) return;
      ASSERT_TRUE(app->CurrentBox()) << c.name;
      const auto& box = *app->CurrentBox();
      focus.push_back(box.focus);
      const Surface shown = Frame();
      EXPECT_EQ(framed(shown, box.ok), box.focus == R::OK) << c.name << ", before key " << step;
      if (c.buttons == B::OKCancel) {
        EXPECT_EQ(framed(shown, box.cancel), box.focus == R::Cancel) << c.name << ", before key " << step;
      }
      EXPECT_EQ(shown.At(box.ok.Left + 4, box.ok.Top + 4), 0xC0C0C0u) << "the frame keeps to its ring";
      Event e;
      e.type = EventType::Key;
      e.key = c.keys[step++];
      backend.Push(e);
    };
    EXPECT_EQ(app->MessageBox("text", "caption", MsgIcon::Warning, c.buttons), c.result) << c.name;
    backend.on_wait = nullptr;
    EXPECT_EQ(step, c.keys.size()) << c.name << ": the box ended early";
    ASSERT_FALSE(focus.empty());
    EXPECT_EQ(focus.front(), R::OK) << c.name << ": OK has the focus as the box opens";
  }
  EXPECT_FALSE(app->CurrentBox());
  EXPECT_TRUE(Commands().empty()) << "the keys reach the box, not the title";
}

TEST(ScriptKeys, EveryKeyNameHasItsCode) {
  const ScriptPlayer p = ScriptPlayer::Parse(
      "key Tab\nkey Shift+Tab\nkey Enter\nkey Space\nkey Up\nkey Down\nkey PageUp\nkey PageDown\n"
      "key Home\nkey End\nkey F11\nkey F12\nkey P\nkey q\nkey Escape\nkey shift+TAB\n");
  std::vector<int> codes;
  for (const auto& a : p.Actions()) codes.push_back(a.value);
  EXPECT_EQ(codes, (std::vector<int>{kKeyTab, kKeyShiftTab, kKeyEnter, kKeySpace, kKeyUp, kKeyDown, kKeyPageUp,
                                     kKeyPageDown, kKeyHome, kKeyEnd, kKeyF11, kKeyF12, 'P', 'Q', kKeyEscape,
                                     kKeyShiftTab}));
  for (const char* bad : {"key F13\n", "key Shift\n", "key 5\n", "key Ctrl+Tab\n"}) {
    try {
      ScriptPlayer::Parse(std::string("wait 1\n") + bad);
      ADD_FAILURE() << bad << " was accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("line 2"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace tavro::testing
