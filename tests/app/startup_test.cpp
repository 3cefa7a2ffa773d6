// Start-up, the disc check, the timers, the closing screen and the exit.
#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include "forms/inifile.h"
#include "title_fixture.h"

namespace tavro::testing {
namespace {

using ::testing::ElementsAre;

TEST_F(TitleTest, StartUpWipesTheSplashInAndRunsTheOpeningVideo185msLater) {
  Start();
  EXPECT_EQ(video.starts, std::vector<std::string>{Root() + "/drives/d/intro.avi"});
  EXPECT_EQ(Commands(), std::vector<int>{1});
  EXPECT_EQ(Traced("background"), std::vector<std::string>{"Splash"});
  EXPECT_EQ(form().VideoReady, 1);
  EXPECT_TRUE(form().LibraryStarted);
  // The splash screen hides the pointer over the whole window.
  EXPECT_EQ(form().Cursor(), platform::crNone);
  EXPECT_FALSE(backend.cursor_visible());
  EXPECT_EQ(backend.last_frame().At(320, 240), PictureColour("Splash"));

  Advance(184);
  EXPECT_EQ(Commands(), std::vector<int>{1});
  Advance(1);
  EXPECT_EQ(Commands(), (std::vector<int>{1, 2, 3}));
  ASSERT_EQ(video.plays.size(), 1u);
  EXPECT_EQ(video.plays[0].start, 38342);
  EXPECT_EQ(video.plays[0].end, 40036);
  EXPECT_EQ(video.plays[0].keys, "QM");
  EXPECT_TRUE(form().MediaPlayer1.IsOpen());
  EXPECT_FALSE(form().Timer1.Enabled());
}

TEST_F(TitleTest, TheConfiguredDriveLetterNamesTheDiscFolder) {
  struct Case {
    const char* ini;  // nullptr: no configuration file
    const char* expect;  // folder below drives/, or "" for no drive at all
  } cases[] = {
      {nullptr, "d"},
      {"[CDROM]\r\ndrive=E:\r\n", "e"},
      {"[CDROM]\r\ndrive=E\r\n", "e"},
      {"[cdrom]\r\nDRIVE=e:\r\n", "e"},
      {"[CDROM]\r\ndrive=CD-ROM\r\n", "c"},
      {"[CDROM]\r\ndrive=\r\n", "d"},
      {"[CDROM]\r\ndrive=../../etc\r\n", ""},
      {"[CDROM]\r\ndrive=1:\r\n", ""},
      {"[OTHER]\r\ndrive=e:\r\n", "d"},
      {"[CDROM]\r\ndisc=e:\r\n", "d"},
      {"; a comment\r\n[CDROM]\r\n  drive = f: \r\n", "f"},
      // A UTF-8 byte-order mark before the first line is skipped; only one, only there.
      {"\xEF\xBB\xBF[CDROM]\r\ndrive=E:\r\n", "e"},
      {"\xEF\xBB\xBF; saved as UTF-8\r\n[CDROM]\r\ndrive=E:\r\n", "e"},
      {"\xEF\xBB\xBF", "d"},
      {"\xEF\xBB[CDROM]\r\ndrive=E:\r\n", "d"},
      {"\xEF\xBB\xBF\xEF\xBB\xBF[CDROM]\r\ndrive=E:\r\n", "d"},
      {"[OTHER]\r\n\xEF\xBB\xBF[CDROM]\r\ndrive=E:\r\n", "d"},
  };
  for (const auto& c : cases) {
    RemoveFile("velmor.INI");
    if (c.ini) WriteFile("velmor.INI", c.ini);
    Build();
    form().CdDrive = platform::TIniFile(Root() + "/velmor.INI").ReadString("CDROM", "drive", "d:");
    std::string expect = *c.expect ? Root() + "/drives/" + c.expect + "/intro.avi" : "";
    EXPECT_EQ(form().VideoPathFor(form().CdDrive), expect) << (c.ini ? c.ini : "(none)");
  }
}

TEST_F(TitleTest, TheCdOptionStandsForTheDriveWhateverItsLetter) {
  Build();
  app::TitleOptions o;
  o.root_dir = Root();
  o.cd_dir = "/media/disc";
  app::TForm1 other(*app, video, o);
  EXPECT_EQ(other.VideoPathFor("e:"), "/media/disc/intro.avi");
  EXPECT_EQ(other.VideoPathFor("?"), "");
}

TEST_F(TitleTest, AMissingDiscAsksAgainOnOKAndGivesUpOnCancel) {
  RemoveFile("drives/d/intro.avi");
  Build("answer OK\nanswer OK\nanswer Cancel\nanswer OK\n");
  Run();
  EXPECT_THAT(Traced("message"), ElementsAre("Please insert Velmor CD into the CD drive",
                                             "Please insert Velmor CD into the CD drive",
                                             "Please insert Velmor CD into the CD drive", "Setup failed. Exiting"));
  EXPECT_TRUE(video.starts.empty());
  EXPECT_EQ(video.stops, 0);  // the library never started
  EXPECT_FALSE(form().LibraryStarted);
  // Start-up runs through after the exit command; the title then ends in the loop.
  EXPECT_EQ(Commands(), (std::vector<int>{157, 1}));
  EXPECT_TRUE(app->Terminated());
}

TEST_F(TitleTest, TheDiscFoundOnASecondTryStartsTheLibrary) {
  std::filesystem::remove_all(root_ / "drives");
  // The user inserts the disc while the box shows (a copied disc may shout its names),
  // then presses Enter.
  backend.on_wait = [&] {
    if (app && app->CurrentBox() && !std::filesystem::exists(root_ / "DRIVES")) {
      WriteFile("DRIVES/D/INTRO.AVI", "x");
      backend.Push(platform::Event{platform::EventType::Key, 0, 0, platform::MouseButton::Left, platform::kKeyEnter});
    }
  };
  Start();
  backend.on_wait = nullptr;
  EXPECT_EQ(Traced("message").size(), 1u);
  EXPECT_EQ(video.starts.size(), 1u);
  EXPECT_EQ(form().VideoReady, 1);
}

TEST_F(TitleTest, TheLibraryStartResultDecidesStartedAndReady) {
  struct Case {
    int32_t result;
    bool started;
    bool setup_failed;
  } cases[] = {{1, true, false}, {0, false, true}, {-3, true, false}, {7, true, false}};
  for (const auto& c : cases) {
    trace.ClearLines();
    video = ScriptedVideo{};
    video.start_result = c.result;
    Build("answer OK\n");
    Start();
    EXPECT_EQ(form().VideoReady, c.result);
    EXPECT_EQ(form().LibraryStarted, c.started) << c.result;
    EXPECT_EQ(HasLine("message Setup failed. Exiting"), c.setup_failed) << c.result;
    EXPECT_EQ(app->Terminated(), c.setup_failed) << c.result;
  }
}

TEST_F(TitleTest, ANegativeLibraryResultPlaysNothingAndLeavesTheBlackScreen) {
  video.start_result = -1;
  Start();
  Advance(200);
  EXPECT_TRUE(video.plays.empty());
  EXPECT_EQ(Commands(), (std::vector<int>{1, 2}));
  EXPECT_EQ(backend.last_frame().At(320, 240), PictureColour("black"));
  EXPECT_EQ(form().dispatcher.CurrentCommand, 2);
}

TEST_F(TitleTest, AMissingClickSoundIsReportedAndTheOpeningVideoDoesNotRun) {
  RemoveFile("audio/click.wav");
  Build("wait 300\nanswer OK\n");
  Run();
  auto messages = Traced("message");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Cannot open file " + Root() + "/audio/click.wav.");
  EXPECT_TRUE(video.plays.empty());
  EXPECT_EQ(Commands(), (std::vector<int>{1, 157}));  // the close request at the end of input
}

// A machine without a sound device runs the title silently, saying so once on standard
// error; a click sound that is missing or no wave file is the title's own fault and is
// reported as ever, device or none.
TEST_F(TitleTest, WithoutASoundDeviceTheTitleGoesOnSilently) {
  struct Case {
    const char* name;
    bool device;
    const char* click;  // nullptr: the title's own click.wav; "": none
    bool reported;
  } cases[] = {
      {"a device", true, nullptr, false},
      {"no device", false, nullptr, false},
      {"no device, no click.wav", false, "", true},
      {"no device, a damaged click.wav", false, "RIFF\x04\x00\x00\x00WAVE", true},
      {"a device, a damaged click.wav", true, "RIFF\x04\x00\x00\x00WAVE", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.click && !*c.click) RemoveFile("audio/click.wav");
    else if (c.click) WriteFile("audio/click.wav", c.click);
    trace.ClearLines();
    video.plays.clear();
    backend.audio_available = c.device;
    ::testing::internal::CaptureStderr();
    if (c.reported) {
      Build("wait 300\nanswer OK\n");
      backend.quit_when_idle = true;  // the run ends with the script
      Run();
    } else {
      Build();
      Start();
      backend.quit_when_idle = true;  // a box no one answers closes, and the checks below fail
      Advance(185);
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Traced("message").size(), c.reported ? 1u : 0u);
    EXPECT_EQ(video.plays.size(), c.reported ? 0u : 1u) << "the opening video";
    const bool noted = said.find("tavro: no sound device") != std::string::npos;
    EXPECT_EQ(noted, !c.device && !c.reported) << said;
    if (c.reported) continue;
    EXPECT_EQ(said.find("tavro: no sound device"), said.rfind("tavro:")) << "one line: " << said;
    EXPECT_TRUE(form().MediaPlayer1.IsOpen());
    EXPECT_EQ(form().MediaPlayer1.HoldsDevice(), c.device);

    // On the main menu a button still clicks through: silently, without a word more.
    ::testing::internal::CaptureStderr();
    trace.ClearLines();
    for (int i = 0; i < 2; ++i) {
      backend.PushMouse(platform::EventType::MouseDown, 300, 350);
      backend.PushMouse(platform::EventType::MouseUp, 300, 350);
      app->ProcessPending();
      form().RunCommand(3);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(Traced("message").empty());
    EXPECT_EQ(Commands(), (std::vector<int>{10, 3, 10, 3}));
    EXPECT_EQ(form().MediaPlayer1.Starts() > 0, c.device);
  }
}

TEST_F(TitleTest, TheClosingScreenEndsTheTitleThreeSecondsAfterItsFirstRun) {
  Start();
  Advance(185);
  form().RunCommand(158);
  const int64_t armed_us = backend.NowUs();
  EXPECT_EQ(Traced("background").back(), "Splash");
  EXPECT_EQ(form().Cursor(), platform::crNone);
  EXPECT_EQ(form().Image1.Cursor, platform::crNone);
  Advance(1000);
  form().RunCommand(158);  // armed already: it does not start over
  AdvanceUs(armed_us + 2'999'000 - backend.NowUs());
  EXPECT_FALSE(app->Terminated());
  Advance(1);
  EXPECT_TRUE(app->Terminated());
  EXPECT_EQ(Commands().back(), 157);
  EXPECT_EQ(video.stops, 1);
  EXPECT_FALSE(form().screen.BitmapsExist());
  EXPECT_FALSE(form().Timer2.Enabled());
}

TEST_F(TitleTest, OnTheClosingScreenTheMainMenuButtonsStillAnswer) {
  Start();
  Advance(185);  // opening video, then the main menu
  form().RunCommand(158);
  // The first release only lifts the pointer guard; the second runs the button.
  backend.PushMouse(platform::EventType::MouseDown, 300, 350);
  backend.PushMouse(platform::EventType::MouseUp, 300, 350);
  backend.PushMouse(platform::EventType::MouseDown, 300, 350);
  backend.PushMouse(platform::EventType::MouseUp, 300, 350);
  app->ProcessPending();
  EXPECT_EQ(Commands().back(), 10);
  Advance(3000);
  EXPECT_TRUE(app->Terminated());
}

TEST_F(TitleTest, ClosingTheWindowEndsTheTitleThroughTheExitCommand) {
  Build("wait 300\nquit\n");
  Run();
  EXPECT_EQ(Commands().back(), 157);
  EXPECT_EQ(Traced("exit").size(), 1u);
  EXPECT_EQ(video.stops, 1);
}

}  // namespace
}  // namespace tavro::testing
