// Playing a segment and routing on by the key that ended it.
#include <gtest/gtest.h>

#include "title_fixture.h"
#include "title/video/playback.h"

namespace tavro::testing {
namespace {

constexpr int32_t Q = 81, M = 77, I = 73, N = 78;

class RoutingTest : public TitleTest {
 protected:
  void SetUp() override {
    TitleTest::SetUp();
    Start();
    Advance(185);  // the opening video ends by itself: the main menu
    trace.ClearLines();
    video.plays.clear();
  }
  // Runs a command with these keys ending its segments, one after another.
  std::vector<int> RunWith(int32_t command, std::vector<int32_t> keys) {
    video.results.assign(keys.begin(), keys.end());
    trace.ClearLines();
    video.plays.clear();
    form().RunCommand(command);
    return Commands();
  }
};

TEST_F(RoutingTest, TheKeyThatEndsASegmentChoosesTheNextCommand) {
  struct Case {
    int32_t command;
    std::vector<int32_t> keys;
    std::vector<int> commands;  // every command run, in order
  } cases[] = {
      {161, {0}, {161, 10}},           {161, {N}, {161, 10}},         {161, {Q}, {161, 157}},
      {161, {M}, {161, 3}},            {161, {I}, {161, 10}},         {161, {'q'}, {161, 10}},
      {161, {42}, {161, 10}},          {163, {0}, {163, 14}},         {164, {0}, {164, 15}},
      {163, {N, N, N, N}, {163, 164, 165, 166, 10}},                 {8, {N}, {8, 3}},
      {8, {I}, {8, 10}},               {9, {N}, {9, 10}},             {2, {N}, {2, 3}},
      {21, {N}, {21, 22, 24}},         {188, {N, 0}, {188, 189, 69}}, {252, {N}, {252, 10}},
      {211, {N}, {211, 10}},           {251, {N, N}, {251, 252, 10}}, {21, {I}, {21, 10}},
      {224, {N, N, N, N, N, N, N, N, N, N, N}, {224, 225, 226, 227, 228, 229, 230, 231, 232, 233, 234, 10}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RunWith(c.command, c.keys), c.commands) << "command " << c.command;
    if (HasLine("command 157")) {
      // The exit ends the title; build a new one for the next case.
      TearDown();
      SetUp();
    }
  }
}

TEST_F(RoutingTest, EachSegmentIsOfferedItsKeysAndEndsWithThePointerAtTheCentre) {
  RunWith(8, {0});
  ASSERT_EQ(video.plays.size(), 1u);
  EXPECT_EQ(video.plays[0].start, 54);
  EXPECT_EQ(video.plays[0].end, 38342);
  EXPECT_EQ(video.plays[0].keys, "QIMN");
  RunWith(21, {0});
  EXPECT_EQ(video.plays[0].keys, "QM");
  EXPECT_EQ(video::AllowedKeysFor(37358), std::string("QM"));
  EXPECT_EQ(video::AllowedKeysFor(38342), std::string("QM"));
  EXPECT_EQ(video::AllowedKeysFor(54), std::string("QIMN"));
  // The main menu after the segment was nudged one pixel below (315, 268).
  EXPECT_EQ(form().CursorPos(), (platform::TPoint{315, 269}));
  EXPECT_TRUE(HasLine("play 37358 38342 QM"));
  EXPECT_TRUE(HasLine("key 0"));
}

TEST_F(RoutingTest, TheClickSoundIsClosedForTheSegmentAndFailingToReopenStopsTheRouting) {
  RemoveFile("audio/click.wav");
  video.results = {0};
  backend.Push(platform::Event{platform::EventType::Key, 0, 0, platform::MouseButton::Left, platform::kKeyEnter});
  app->Guarded([&] { form().RunCommand(161); });
  EXPECT_EQ(Commands(), std::vector<int>{161});  // no return command ran
  EXPECT_FALSE(form().MediaPlayer1.IsOpen());
  EXPECT_EQ(Traced("message").size(), 1u);
}

TEST_F(RoutingTest, WithoutAReadyLibraryTheBlackScreenStaysWithTheOldButtons) {
  for (int32_t ready : {0, -2}) {
    form().VideoReady = ready;
    RunWith(8, {});
    EXPECT_TRUE(video.plays.empty());
    EXPECT_EQ(form().dispatcher.CurrentCommand, 8);
    EXPECT_EQ(form().hotspots.HotspotCount, 8);  // the main menu's
    EXPECT_EQ(form().Image1.Cursor, platform::crDefault);
    app->ProcessPending();
    EXPECT_EQ(backend.last_frame().At(320, 100), PictureColour("black"));
  }
}

TEST_F(RoutingTest, QuestionModeStepsThroughTheQuestionTable) {
  form().RunCommand(18);  // reads QMap.txt: 100,200 / 300,400 / -1,-1
  auto& q = form().playback.questions;
  EXPECT_EQ(q.QuestionClips[0].StartPos, 100);
  EXPECT_EQ(q.QuestionClips[2].StartPos, -1);
  EXPECT_EQ(q.QuestionClips[3].StartPos, -1);  // the last line once more

  // Play selects slot 0 (nothing selected yet), N plays slot 1, N meets the end mark.
  EXPECT_EQ(RunWith(19, {N, N}), (std::vector<int>{19, 18}));
  ASSERT_EQ(video.plays.size(), 2u);
  EXPECT_EQ(video.plays[0].start, 100);
  EXPECT_EQ(video.plays[1].start, 300);
  EXPECT_EQ(q.QuestionIndex, 2);

  struct Case {
    int32_t key;
    int last;
  } endings[] = {{I, 18}, {0, 18}, {M, 3}};
  for (const auto& c : endings) EXPECT_EQ(RunWith(19, {c.key}).back(), c.last) << c.key;
}

TEST_F(RoutingTest, QuestionModeStopsAtTheLastSlotWithoutAnEndMark) {
  std::string map;
  for (int i = 0; i < 60; ++i) map += std::to_string(1000 + i) + "," + std::to_string(2000 + i) + "\r\n";
  WriteFile("txtfiles/QMap.txt", map);
  form().RunCommand(18);
  auto& q = form().playback.questions;
  EXPECT_EQ(q.QuestionClips[49].StartPos, 1049);
  EXPECT_EQ(q.QuestionClips[50].StartPos, 1059);
  std::vector<int32_t> keys(60, N);
  EXPECT_EQ(RunWith(19, keys), (std::vector<int>{19, 18}));
  EXPECT_EQ(video.plays.size(), 51u);  // slots 0 to 50, then the end of the list
  EXPECT_EQ(video.plays.back().start, 1059);
}

TEST_F(RoutingTest, AQuestionWhoseSlotNoLineFilledPlaysZeroToZero) {
  WriteFile("txtfiles/QMap.txt", "5,6\r\n");
  form().RunCommand(18);
  // Slots 0 and 1 hold 5,6; slot 2 was never filled.
  form().playback.questions.LookupQuestion(2);
  EXPECT_EQ(form().playback.questions.QuestionStart, 0);
  EXPECT_EQ(form().playback.questions.QuestionEnd, 0);
}

}  // namespace
}  // namespace tavro::testing
