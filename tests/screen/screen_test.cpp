// Screen pictures, wipes, the hotspot table and the mouse handlers, on a running title.
#include <gtest/gtest.h>

#include "../app/title_fixture.h"
#include "base/errors.h"

namespace tavro::testing {
namespace {

using platform::EventType;
using platform::MouseButton;

// Every test starts at the main menu with an empty trace, so Commands() and Traced() report only
// what the test itself causes. Tests that call Build again have to repeat these steps.
class ScreenTest : public TitleTest {
 protected:
  void SetUp() override {
    TitleTest::SetUp();
    Start();
    Advance(185);  // the main menu
    trace.ClearLines();
  }
  // The move comes first so that the pointer is already in place when the button event arrives.
  // ProcessPending handles both before returning, so the result can be checked at once.
  void Press(int x, int y, MouseButton b = MouseButton::Left) {
    backend.PushMouse(EventType::MouseMove, x, y, b);
    backend.PushMouse(EventType::MouseDown, x, y, b);
    app->ProcessPending();
  }
  void Release(int x, int y, MouseButton b = MouseButton::Left) {
    backend.PushMouse(EventType::MouseMove, x, y, b);
    backend.PushMouse(EventType::MouseUp, x, y, b);
    app->ProcessPending();
  }
  // Presents first, so the pixel comes from the current picture and not from an older frame.
  // Canvas().At, used in the wipe tests, reads the canvas without presenting it.
  uint32_t Shown(int x, int y) {
    app->Present();
    return backend.last_frame().At(x, y);
  }
};

TEST_F(ScreenTest, TheHitTestIsStrictOnAllFourSides) {
  auto& h = form().hotspots;
  h.ClearHotspots();
  h.AddHotspot({10, 431, 153, 466}, {10, 431, 153, 466}, {10, 431, 153, 466}, 4);
  // Both rectangles contain (120, 432), and the answer there is 4, so the entry added first wins.
  // (120, 420) lies only in this one and gives 9.
  h.AddHotspot({100, 380, 200, 433}, {100, 380, 200, 433}, {100, 380, 200, 433}, 9);  // overlaps the first
  // No point lies strictly between 0 and 0, so this entry is never found, not even at (0, 0).
  h.AddHotspot({0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 5);
  struct Case {
    int x, y;
    // (11, 432) and (152, 465) are the outermost points that still hit the first rectangle. The
    // points on x = 10, x = 153, y = 431 and y = 466 all miss.
    int32_t command;
  } cases[] = {{11, 432, 4}, {152, 465, 4}, {10, 440, 0},  {153, 440, 0}, {50, 431, 0},
               {50, 466, 0}, {120, 432, 4}, {120, 420, 9}, {0, 0, 0},     {-5, -5, 0}};
  for (const auto& c : cases) EXPECT_EQ(h.FindHotspot(c.x, c.y), c.command) << c.x << "," << c.y;
  const int starts = form().MediaPlayer1.Starts();
  h.HitIndex = 1;
  EXPECT_EQ(h.FindHotspot(300, 300), 0);
  EXPECT_EQ(h.HitIndex, 1);  // a miss keeps the last hit
  EXPECT_EQ(form().MediaPlayer1.Starts(), starts);
}

TEST_F(ScreenTest, TheTableRefusesAForty_SecondEntry) {
  auto& h = form().hotspots;
  h.ClearHotspots();
  // AddHotspot returns the index of the new entry, 0 to 40 here. A full table answers -1 and keeps
  // its count.
  for (int i = 0; i < 41; ++i) EXPECT_EQ(h.AddHotspot({i, 0, i + 1, 1}, {}, {}, i + 1), i);
  EXPECT_EQ(h.AddHotspot({0, 0, 640, 480}, {}, {}, 99), -1);
  EXPECT_EQ(h.HotspotCount, 41);
}

TEST_F(ScreenTest, APressLightsTheButtonAndTheReleaseRunsItsCommand) {
  Press(100, 440);
  // The main menu's first button (10, 431, 153, 466) shows its highlight picture.
  EXPECT_EQ(Shown(100, 440), PictureColour("m_h") | 0x808080);
  // Only the button's own area changes, the rest of the menu stays as it was.
  EXPECT_EQ(Shown(300, 200), PictureColour("m"));
  // A press lights the button but runs nothing; the command waits for the release.
  EXPECT_TRUE(Commands().empty());
  Release(100, 440);
  EXPECT_EQ(Commands(), std::vector<int>{4});
  EXPECT_EQ(Shown(100, 300), PictureColour("m0s"));
  EXPECT_EQ(form().Cursor(), platform::crDefault);
}

TEST_F(ScreenTest, EveryMouseButtonClicksAndAReleaseOutsideRestoresAndRunsNothing) {
  Press(100, 440, MouseButton::Right);
  EXPECT_EQ(Shown(100, 440), PictureColour("m_h") | 0x808080);
  // Taken after the press, so that the difference below is the work of the release alone.
  const platform::TPoint before = form().CursorPos();
  // x = 160 lies past the first button's right edge at 153 and before the second one's left edge
  // at 169.
  Release(160, 440, MouseButton::Right);  // between two buttons
  // A release that finds no button still shows up in the trace, as command 0.
  EXPECT_EQ(Commands(), std::vector<int>{0});
  EXPECT_EQ(Shown(100, 440), PictureColour("m"));
  EXPECT_EQ(form().CursorPos().y, before.y + 1);  // nudged
  Press(300, 350, MouseButton::Middle);
  Release(300, 350, MouseButton::Middle);
  EXPECT_EQ(Commands().back(), 10);
}

// The command comes from a hit test at the point of release. The pressed button would have given
// 4.
TEST_F(ScreenTest, APressOnOneButtonAndAReleaseOnAnotherRunsTheSecond) {
  Press(100, 440);
  Release(200, 440);  // (169, 431, 313, 466): command 21
  EXPECT_EQ(Commands().front(), 21);
}

TEST_F(ScreenTest, AReleaseWhileTheGuardIsUpRunsNothingButLiftsIt) {
  // The hidden pointer is the guard. A release that finds it set only restores the default
  // pointer, so the second click below works normally.
  form().SetCursor(platform::crNone);
  Press(100, 440);
  Release(100, 440);
  EXPECT_TRUE(Commands().empty());
  EXPECT_EQ(form().Cursor(), platform::crDefault);
  Press(100, 440);
  Release(100, 440);
  EXPECT_EQ(Commands(), std::vector<int>{4});
}

TEST_F(ScreenTest, AStaleHitIndexSkipsTheRestoreAndGoesOnWithTheHitTest) {
  // The main menu has eight hotspots, 0 to 7, but the next screen has two, so index 7 points past
  // the end of its table.
  form().hotspots.HitIndex = 7;  // the main menu's last button
  form().RunCommand(5);          // text screen with two buttons
  trace.ClearLines();
  // There is no press before this, since a press on a button would replace the stale index.
  Release(400, 440);  // its second button: main menu
  EXPECT_EQ(Commands(), std::vector<int>{3});
}

TEST_F(ScreenTest, AClosedClickSoundAbandonsTheHandlerWithTheDeviceError) {
  // Two answers, one for the message raised by the press and one for that of the release.
  Build("answer OK\nanswer OK\n");
  Start();
  Advance(185);
  form().MediaPlayer1.Close();
  trace.ClearLines();
  Press(100, 440);
  EXPECT_EQ(Traced("message"), std::vector<std::string>{"No MCI device open."});
  EXPECT_EQ(Shown(100, 440), PictureColour("m"));  // not lit
  Release(100, 440);
  EXPECT_TRUE(Commands().empty());
  EXPECT_EQ(Traced("message").size(), 2u);
}

TEST_F(ScreenTest, TheClickSoundLetsItsDeviceGoWhenQuietAndTakesItBackForTheNextClick) {
  auto& player = form().MediaPlayer1;
  constexpr int64_t kGrace = platform::TMediaPlayer::kReleaseAfterMs;
  // Opened after the opening video, let go once nothing has played for a while.
  EXPECT_TRUE(player.HoldsDevice());
  Advance(kGrace + 1);
  EXPECT_FALSE(player.HoldsDevice());
  // Letting the device go does not close the player. A closed player raises an error on a click,
  // as the test before this one shows.
  EXPECT_TRUE(player.IsOpen());

  // Both counters run on from the start of the title, so the checks compare against these values.
  const int opens = backend.audio_opens();
  const int starts = player.Starts();
  Press(100, 440);
  EXPECT_TRUE(player.HoldsDevice());
  EXPECT_EQ(backend.audio_opens(), opens + 1);
  EXPECT_EQ(player.Starts(), starts + 1);
  EXPECT_EQ(Shown(100, 440), PictureColour("m_h") | 0x808080);  // lit as ever
  Release(160, 440);  // between two buttons

  // A second click soon after finds the device still there.
  Advance(kGrace / 2);
  Press(100, 440);
  Release(160, 440);  // between two buttons
  EXPECT_EQ(backend.audio_opens(), opens + 1);
  EXPECT_EQ(player.Starts(), starts + 2);
  // More than a full grace has now passed since the first click but not since the second, so the
  // device must still be held.
  Advance(kGrace / 2 + 10);
  EXPECT_TRUE(player.HoldsDevice()) << "the grace counts from the last sound";
  Advance(kGrace);
  EXPECT_FALSE(player.HoldsDevice());

  // A device that will not come back leaves the click silent, without an error.
  backend.audio_available = false;
  // Unlike a closed player, a missing device raises no message and does not stop the handler, so
  // the button still lights.
  Press(100, 440);
  EXPECT_FALSE(player.HoldsDevice());
  EXPECT_TRUE(Traced("message").empty());
  EXPECT_EQ(Shown(100, 440), PictureColour("m_h") | 0x808080);
  Release(160, 440);  // between two buttons
}

TEST_F(ScreenTest, TheSplashScreenFindsNoButtonAndHidesThePointer) {
  form().RunCommand(1);
  trace.ClearLines();
  EXPECT_EQ(form().hotspots.HotspotCount, 2);
  // (0, 0) is the corner of the two all-zero rectangles, where a hit test that counted the edges
  // would find a button.
  Press(0, 0);
  Release(320, 240);  // the guard is up on the splash: the first release only lifts it
  Press(320, 240);
  Release(320, 240);
  // A single 0: the first release ran nothing because of the guard, and the second found no
  // button.
  EXPECT_EQ(Commands(), std::vector<int>{0});
}

TEST_F(ScreenTest, WipeAcrossLeavesTheLastColumnToTheRepaint) {
  form().screen.LoadBackground("m0s");
  const int64_t strips = form().screen.StripsDrawn();
  form().screen.WipeAcross();
  EXPECT_EQ(form().screen.StripsDrawn() - strips, 630);
  EXPECT_EQ(form().Canvas().At(638, 100), PictureColour("m0s"));
  // LoadBackground does not touch the canvas by itself, so the column the wipe leaves out still
  // shows the main menu until the pending repaint is processed.
  EXPECT_EQ(form().Canvas().At(639, 100), PictureColour("m"));
  EXPECT_TRUE(form().PendingAt(639, 100));
  app->ProcessPending();
  EXPECT_EQ(form().Canvas().At(639, 100), PictureColour("m0s"));

  form().screen.LoadBackground("black");
  form().screen.WipeDown();
  // The count covers both wipes, 630 strips across and 470 down.
  EXPECT_EQ(form().screen.StripsDrawn() - strips, 630 + 470);
  EXPECT_EQ(form().Canvas().At(5, 478), PictureColour("black"));
  // The last row shows the earlier picture only because its repaint was processed above.
  EXPECT_EQ(form().Canvas().At(5, 479), PictureColour("m0s"));
  app->ProcessPending();
  EXPECT_EQ(form().Canvas().At(5, 479), PictureColour("black"));
}

TEST_F(ScreenTest, AWipeSweepsInOrderAtItsPaceAndPresentsWhileItRuns) {
  form().screen.LoadBackground("m0s");
  const int presents = backend.presents();
  const int64_t t0 = backend.NowUs();
  form().screen.WipeAcross();
  const int64_t took = backend.NowUs() - t0;
  // About half a second for 630 strips, or roughly 0.8 ms each, measured on the backend's clock.
  EXPECT_GE(took, 450'000);
  EXPECT_LE(took, 550'000);
  EXPECT_GE(backend.presents() - presents, 20);  // the user sees the sweep
}

TEST_F(ScreenTest, AHighlightSurvivesARepaintThatWasAlreadyPending) {
  // A press handled before the wipe's own repaint: the highlight is validated.
  form().screen.LoadBackground("m");
  form().screen.WipeAcross();
  EXPECT_TRUE(form().PaintPending());
  // HighlightHotspot lights the entry that HitIndex names, so the test sets it by hand in place of
  // a hit test.
  form().hotspots.HitIndex = 0;
  form().hotspots.HighlightHotspot();
  app->ProcessPending();
  EXPECT_EQ(Shown(100, 440), PictureColour("m_h") | 0x808080);
  EXPECT_EQ(Shown(639, 10), PictureColour("m"));
  // An expose repaints the whole window and removes it.
  backend.Push(platform::Event{EventType::Expose});
  app->ProcessPending();
  EXPECT_EQ(Shown(100, 440), PictureColour("m"));
}

TEST_F(ScreenTest, LoadingTheSamePictureTwiceReadsTheFileEachTime) {
  form().screen.LoadBackground("m0s");
  WritePictureOver("m0s", 0x123456);
  form().screen.LoadBackground("m0s");
  // A picture kept from the first load would still show the old colour here.
  EXPECT_EQ(form().screen.BackBitmap->At(3, 3), 0x123456u);
}

TEST_F(ScreenTest, AMissingPictureStopsTheBuildAndKeepsTheOldScreen) {
  // The title is built anew after the file is gone, with one answer for the one message expected.
  RemoveFile("finl_ims/m0s.bmp");
  Build("answer OK\n");
  Start();
  Advance(185);
  trace.ClearLines();
  Press(100, 440);
  Release(100, 440);
  auto messages = Traced("message");
  ASSERT_EQ(messages.size(), 1u);
  // The message ends in a full stop that the text of EFOpenError does not have.
  EXPECT_EQ(messages[0], "Cannot open file " + Root() + "/finl_ims/m0s.bmp.");
  EXPECT_EQ(Shown(300, 200), PictureColour("m"));
  // The eight hotspots of the main menu are still there, so the old screen can be used as before.
  EXPECT_EQ(form().hotspots.HotspotCount, 8);
}

TEST_F(ScreenTest, NudgeMovesThePointerDownAndStopsAtTheBottom) {
  form().SetCursorPos({100, 100});
  for (int i = 0; i < 100; ++i) form().screen.NudgeCursor();
  // One pixel per call, from 100 to 200. Another 400 would lead to 600, but the pointer stops at
  // 479, the last row.
  EXPECT_EQ(form().CursorPos(), (platform::TPoint{100, 200}));
  for (int i = 0; i < 400; ++i) form().screen.NudgeCursor();
  EXPECT_EQ(form().CursorPos(), (platform::TPoint{100, 479}));
}

}  // namespace
}  // namespace tavro::testing
