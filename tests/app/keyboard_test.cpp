// The title by keyboard: the focus over a screen's buttons and its text panel, Enter and
// Space on the focused button, the panel's keys, and the window's keys in every loop.
#include <gtest/gtest.h>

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

TPoint Centre(const TRect& r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }

class KeyboardTest : public TitleTest {
 protected:
  void SetUp() override {
    TitleTest::SetUp();
    Restart();
  }
  // A fresh title on the main menu.
  void Restart() {
    Build();
    Start();
    Advance(185);  // the opening video ends by itself: the main menu
    trace.ClearLines();
    video.plays.clear();
  }
  void Key(int code) {
    Event e;
    e.type = EventType::Key;
    e.key = code;
    backend.Push(e);
    app->ProcessPending();
  }
  void Tabs(int n) {
    for (int i = 0; i < n; ++i) Key(kKeyTab);
  }
  Surface Frame() {
    Surface s;
    app->Compose(s);
    return s;
  }
  uint32_t Shown(int x, int y) { return Frame().At(x, y); }
  const auto& Table() { return form().hotspots.Table; }
};

uint32_t Lit(const std::string& name) { return PictureColour(name) | 0x808080; }

TEST_F(KeyboardTest, TabMovesTheFocusOverTheButtonsInOrderAndWraps) {
  auto& h = form().hotspots;
  const Surface menu = Frame();
  const int starts = form().MediaPlayer1.Starts();
  EXPECT_EQ(h.FocusedHotspot(), -1) << "a new screen has no focus";
  for (int i = 0; i < 10; ++i) {
    Key(kKeyTab);
    const int focused = i % 8;
    ASSERT_EQ(h.FocusedHotspot(), focused);
    const Surface shown = Frame();
    for (int j = 0; j < 8; ++j) {
      const TPoint c = Centre(Table()[static_cast<size_t>(j)].DrawRect);
      EXPECT_EQ(shown.At(c.x, c.y), j == focused ? Lit("m_h") : PictureColour("m")) << "button " << j;
    }
    // A dotted frame two pixels inside the lit rectangle: every other pixel inverted.
    const TRect& r = Table()[static_cast<size_t>(focused)].DrawRect;
    const int odd = (r.Left + r.Top) % 2;  // (Left + 2 + odd, Top + 2) is a dot
    EXPECT_EQ(shown.At(r.Left + 2 + odd, r.Top + 2), Lit("m_h") ^ 0xFFFFFF);
    EXPECT_EQ(shown.At(r.Left + 3 + odd, r.Top + 2), Lit("m_h"));
    EXPECT_EQ(shown.At(r.Left + 2, r.Bottom - 3 - ((r.Left + r.Bottom + 1) % 2)), Lit("m_h") ^ 0xFFFFFF);
    EXPECT_EQ(shown.At(r.Left, r.Top), Lit("m_h")) << "the edge itself is not framed";
  }
  Key(kKeyShiftTab);
  EXPECT_EQ(h.FocusedHotspot(), 0);
  Key(kKeyShiftTab);
  EXPECT_EQ(h.FocusedHotspot(), 7) << "backwards, wrapping";
  EXPECT_TRUE(trace.Lines().empty()) << "moving the focus runs nothing";
  EXPECT_EQ(form().MediaPlayer1.Starts(), starts) << "and plays no click";

  form().RunCommand(3);  // the same screen built again: a new picture
  EXPECT_EQ(h.FocusedHotspot(), -1);
  EXPECT_EQ(Frame(), menu) << "no trace of the focus is left";
  Key(kKeyShiftTab);
  EXPECT_EQ(h.FocusedHotspot(), 7) << "Shift+Tab from no focus: the last button";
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
      Tabs(c.button + 1);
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
  Key(kKeyTab);  // the main menu's buttons are still registered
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
  const uint32_t border = Shown(box.Left + odd, box.Top);
  Tabs(3);
  EXPECT_TRUE(h.PanelFocused());
  EXPECT_EQ(h.FocusedHotspot(), -1);
  EXPECT_EQ(Shown(box.Left + odd, box.Top), border ^ 0xFFFFFF) << "the box's border dotted";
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
  EXPECT_EQ(h.FocusedHotspot(), 0);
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
