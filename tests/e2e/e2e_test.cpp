// The real program, started on the demo title with a script, checked by its trace and the
// pictures it saves.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../support/run_program.h"
#include "../support/temp_dir.h"
#include "formats/bmp.h"

namespace fs = std::filesystem;

namespace {

struct TitleRun {
  int status = -1;
  std::vector<std::string> trace;
  fs::path dir;
  bool Has(const std::string& line) const {
    for (const auto& l : trace)
      if (l == line) return true;
    return false;
  }
  std::vector<std::string> Commands() const {
    std::vector<std::string> out;
    for (const auto& l : trace)
      if (l.rfind("command ", 0) == 0) out.push_back(l.substr(8));
    return out;
  }
};

// `env` is added to the run's own (SDL's offscreen video driver unless it says otherwise),
// `launcher` comes before the program (a server for it to show on). The run's folder stays
// for a look at what went wrong.
TitleRun RunTitle(const std::string& name, const std::string& script,
                  const std::map<std::string, std::string>& env = {}, const std::vector<std::string>& launcher = {}) {
  TitleRun r;
  r.dir = fs::temp_directory_path() / ("tavro_e2e_" + std::to_string(::getpid()) + "_" + name);
  fs::remove_all(r.dir);
  fs::create_directories(r.dir);
  std::ofstream(r.dir / "script.txt") << script;
  tavro::testing::ProgramRun run;
  run.argv = launcher;
  for (const std::string a : {TAVRO_PROGRAM, "--root", TAVRO_DEMO_DIR, "--script", "script.txt", "--trace", "trace.txt"})
    run.argv.push_back(a);
  run.env = {{"XDG_CONFIG_HOME", (r.dir / "conf").string()}, {"SDL_AUDIODRIVER", "dummy"}, {"SDL_VIDEODRIVER", "offscreen"}};
  for (const auto& [k, v] : env) run.env[k] = v;
  run.dir = r.dir;
  run.out_file = run.err_file = r.dir / "out.txt";
  r.status = tavro::testing::RunProgram(run).status;
  std::ifstream in(r.dir / "trace.txt");
  for (std::string l; std::getline(in, l);) r.trace.push_back(l);
  return r;
}

TEST(EndToEnd, OpeningVideoEndedByMThenTheIndexAnItemPageAndTheClosingScreen) {
  TitleRun r = RunTitle("walk",
                   "wait 300         # the opening video starts 185 ms after the splash\n"
                   "key M            # ends it: the main menu\n"
                   "shot menu.bmp\n"
                   "press 300 350    # the index button, held\n"
                   "shot lit.bmp\n"
                   "release 300 350\n"
                   "shot index.bmp\n"
                   "row 3\n"
                   "click 240 450    # opens the selected entry\n"
                   "shot page.bmp\n"
                   "click 480 450    # back to the main menu\n"
                   "click 560 450    # the closing screen\n"
                   "wait 3500\n");
  ASSERT_EQ(r.status, 0) << "see " << r.dir;
  EXPECT_EQ(r.Commands(), (std::vector<std::string>{"1", "2", "3", "10", "156", "30", "3", "158", "157"}));
  EXPECT_TRUE(r.Has("play 38342 40036 QM"));
  EXPECT_TRUE(r.Has("key 77"));
  EXPECT_TRUE(r.Has("text index2.txt"));
  EXPECT_TRUE(r.Has("text i004.txt"));
  EXPECT_EQ(r.trace.back(), "exit");

  auto menu = tavro::platform::LoadBmpFile((r.dir / "menu.bmp").string());
  auto lit = tavro::platform::LoadBmpFile((r.dir / "lit.bmp").string());
  auto index = tavro::platform::LoadBmpFile((r.dir / "index.bmp").string());
  ASSERT_EQ(menu.Width(), 640);
  ASSERT_EQ(menu.Height(), 480);
  // The pressed button is lit; the rest of the menu is as it was.
  EXPECT_NE(lit.At(300, 360), menu.At(300, 360));
  EXPECT_EQ(lit.At(20, 20), menu.At(20, 20));
  EXPECT_NE(index, menu);
}

TEST(EndToEnd, QDuringAVideoEndsTheTitleAtOnce) {
  TitleRun r = RunTitle("quit", "wait 300\nkey Q\n");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.Commands(), (std::vector<std::string>{"1", "2", "157"}));
  EXPECT_TRUE(r.Has("key 81"));
}

TEST(EndToEnd, AnItemsSegmentsAreSteppedByN) {
  TitleRun r = RunTitle("chain",
                   "wait 300\nkey M\n"
                   "click 300 350   # index\n"
                   "row 2\n"
                   "click 240 450   # entry 2: page 13\n"
                   "click 160 450   # its segment, 163\n"
                   "key N\nkey N\nkey N\n"
                   "key N           # after 166: the index\n"
                   "quit\n");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.Commands(), (std::vector<std::string>{"1", "2", "3", "10", "156", "13", "163", "164", "165", "166", "10", "157"}));
}

TEST(EndToEnd, AQuestionChainRunsToTheEndMarkAndBackToTheQuestions) {
  TitleRun r = RunTitle("questions",
                        "wait 300\nkey M\n"
                        "click 500 280   # the questions screen\n"
                        "row 3\n"
                        "click 240 450   # plays question 3\n"
                        "key N           # question 4\n"
                        "key N           # the end mark: the questions again\n"
                        "quit\n");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.Commands(), (std::vector<std::string>{"1", "2", "3", "18", "19", "18", "157"}));
  std::vector<std::string> plays;
  for (const auto& l : r.trace)
    if (l.rfind("play ", 0) == 0) plays.push_back(l);
  EXPECT_EQ(plays.size(), 3u);  // the opening video and two questions
  EXPECT_TRUE(r.Has("text Questn.txt"));
}

// The whole demo title by keyboard alone: the opening, the index, an item page, an N
// chain, the questions and the closing screen, with the window's own keys on the way.
TEST(EndToEnd, TheWholeTitleByKeyboardAlone) {
  const tavro::testing::TempDir config("tavro_e2e_keys_config");
  const fs::path shots = config / "shots";
  config.Write("user-dirs.dirs", "XDG_PICTURES_DIR=\"" + shots.string() + "\"\n");
  TitleRun r = RunTitle("keys",
                        "wait 300\n"
                        "key Space            # the opening video paused\n"
                        "wait 500\n"
                        "key P                # and going on\n"
                        "key Space\n"
                        "key M                # M ends it while paused: the main menu\n"
                        "key F11\nkey F11      # full screen and back\n"
                        "key Tab\nkey Tab\nkey Tab\n"
                        "key Enter            # the third button: the index\n"
                        "key F12              # a screenshot of it\n"
                        "key Down\nkey Down\nkey Down\n"
                        "key Tab\nkey Enter   # opens entry 2: page 13\n"
                        "key Tab\nkey Space   # its segment, 163\n"
                        "key N\nkey N\nkey N\n"
                        "key N                # after 166: the index again\n"
                        "key Tab\nkey Tab\nkey Enter   # its second button: the main menu\n"
                        "key Tab\nkey Tab\nkey Tab\nkey Tab\n"
                        "key Enter            # the questions\n"
                        "key Down\nkey Down\nkey Down\nkey Down\n"
                        "key Tab\nkey Enter   # question 3\n"
                        "key N                # question 4\n"
                        "key N                # the end mark: the questions again\n"
                        "key Shift+Tab        # backwards from no focus: the list, the last stop\n"
                        "key Shift+Tab\nkey Enter   # the last button: the main menu\n"
                        "key Shift+Tab\nkey Enter   # the last button: the closing screen\n"
                        "wait 3500\n",
                        {{"XDG_CONFIG_HOME", config.string()}});
  ASSERT_EQ(r.status, 0) << "see " << r.dir;
  EXPECT_EQ(r.Commands(), (std::vector<std::string>{"1", "2", "3", "10", "156", "13", "163", "164", "165", "166", "10",
                                                    "3", "18", "19", "18", "3", "158", "157"}));
  EXPECT_TRUE(r.Has("text i003.txt"));
  EXPECT_TRUE(r.Has("text Questn.txt"));
  EXPECT_EQ(r.trace.back(), "exit");
  // The opening video: paused, resumed, paused again and ended with M.
  std::vector<std::string> opening;
  for (size_t i = 0; i < r.trace.size() && r.trace[i] != "command 3"; ++i)
    if (r.trace[i] == "pause" || r.trace[i] == "resume" || r.trace[i].rfind("key ", 0) == 0) opening.push_back(r.trace[i]);
  EXPECT_EQ(opening, (std::vector<std::string>{"pause", "resume", "pause", "key 77"}));
  std::vector<std::string> shot_lines;
  for (const auto& l : r.trace)
    if (l.rfind("shot ", 0) == 0) shot_lines.push_back(l.substr(5));
  ASSERT_EQ(shot_lines.size(), 1u);
  EXPECT_EQ(fs::path(shot_lines[0]).parent_path(), shots);
  EXPECT_TRUE(fs::exists(shot_lines[0]));
}

// The same walk by keyboard and by game controller alone (the direction pad moving the focus
// by the buttons' places, A, B, Start, X for N): the same commands, segments and keys.
TEST(EndToEnd, AControllerWalkGivesTheKeyboardWalksCommands) {
  const TitleRun keys = RunTitle("walk_keys",
      "wait 300\n"
      "key Space\n"  // the opening video paused, resumed, ended as its end
      "wait 200\n"
      "key Space\n"
      "key Escape\n"
      "key Tab\n"  // the index
      "key Tab\n"
      "key Tab\n"
      "key Enter\n"
      "key Down\n"  // its third entry: page 13
      "key Down\n"
      "key Down\n"
      "key Tab\n"
      "key Enter\n"  // its segment, ended: page 14
      "key Tab\n"
      "key Space\n"
      "key Escape\n"
      "key Tab\n"  // its last button: the main menu
      "key Tab\n"
      "key Tab\n"
      "key Enter\n"
      "key Tab\n"  // the questions
      "key Tab\n"
      "key Tab\n"
      "key Tab\n"
      "key Enter\n"  // question 3, then N twice: the end mark
      "key Down\n"
      "key Down\n"
      "key Down\n"
      "key Down\n"
      "key Tab\n"
      "key Enter\n"
      "key N\n"
      "key N\n"  // the main menu, then the closing screen
      "key Shift+Tab\n"
      "key Shift+Tab\n"
      "key Enter\n"
      "key Shift+Tab\n"
      "key Enter\n"
      "wait 3500\n");
  const TitleRun pad = RunTitle("walk_pad",
      "wait 300\n"
      "pad Start\n"  // Start pauses and resumes, B ends it
      "wait 200\n"
      "pad Start\n"
      "pad B\n"
      "pad DPadDown\n"  // by place: the index
      "pad DPadRight\n"
      "pad DPadUp\n"
      "pad A\n"
      "pad DPadUp\n"  // into the list, three rows down, out to its button
      "pad DPadUp\n"
      "pad DPadDown\n"
      "pad DPadDown\n"
      "pad DPadDown\n"
      "pad DPadLeft\n"
      "pad A\n"
      "pad DPadUp\n"  // the segment, ended by B
      "pad A\n"
      "pad B\n"
      "pad DPadDown\n"  // page 14 stacks its buttons: the last
      "pad DPadDown\n"
      "pad DPadDown\n"
      "pad A\n"
      "pad DPadDown\n"  // the questions
      "pad DPadUp\n"
      "pad DPadRight\n"
      "pad A\n"
      "pad DPadUp\n"  // into the list, four rows, out
      "pad DPadUp\n"
      "pad DPadDown\n"
      "pad DPadDown\n"
      "pad DPadDown\n"
      "pad DPadDown\n"
      "pad DPadLeft\n"
      "pad A\n"
      "pad X\n"  // X is N
      "pad X\n"
      "pad DPadDown\n"  // the main menu, then the closing screen
      "pad DPadRight\n"
      "pad A\n"
      "pad DPadDown\n"
      "pad DPadRight\n"
      "pad DPadRight\n"
      "pad DPadRight\n"
      "pad A\n"
      "wait 3500\n");
  ASSERT_EQ(keys.status, 0) << "see " << keys.dir;
  ASSERT_EQ(pad.status, 0) << "see " << pad.dir;
  const std::vector<std::string> commands{"1", "2", "3", "10", "156", "13", "163", "14", "3", "18", "19", "18", "3",
                                          "158", "157"};
  EXPECT_EQ(keys.Commands(), commands);
  EXPECT_EQ(pad.Commands(), commands);
  auto steps = [](const TitleRun& r) {
    std::vector<std::string> out;
    for (const auto& l : r.trace)
      if (l.rfind("frames ", 0) != 0 && l.rfind("disc ", 0) != 0) out.push_back(l);
    return out;
  };
  EXPECT_EQ(steps(pad), steps(keys)) << "every picture, text, segment and key alike";
  EXPECT_TRUE(pad.Has("pause"));
  EXPECT_TRUE(pad.Has("key 78"));
}

// Fingers: a tap on a button is its click; a drag in a list scrolls it and picks no row, even
// where it lifts on the row it started on (the second drag), so the list's button opens the
// entry selected before (none: the first).
TEST(EndToEnd, TapsAndDragsDoWhatClicksDo) {
  const TitleRun clicks = RunTitle("touch_clicks", "wait 300\nkey M\nclick 317 361\nclick 241 449\nwait 200\nquit\n");
  const TitleRun taps = RunTitle("touch_taps",
                                 "wait 300\nkey M\ntap 317 361    # the index\n"
                                 "drag 300 380 300 200   # the list, dragged up\n"
                                 "drag 300 200 300 380   # and back\n"
                                 "tap 241 449    # its first button\nwait 200\nquit\n");
  ASSERT_EQ(clicks.status, 0) << "see " << clicks.dir;
  ASSERT_EQ(taps.status, 0) << "see " << taps.dir;
  EXPECT_EQ(taps.Commands(), clicks.Commands());
  EXPECT_EQ(taps.Commands(), (std::vector<std::string>{"1", "2", "3", "10", "156", "11", "157"}));
}

// On a real X server SDL reaches for the session bus too; the sanitizer build checks that
// exit for leaks as it checks every run (a leak there makes the status 1).
TEST(EndToEnd, OnAnXServerTheTitleRunsAndExitsCleanly) {
  if (std::system("command -v xvfb-run > /dev/null") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  TitleRun r = RunTitle("x11", "wait 300\nkey Q\n", {{"SDL_VIDEODRIVER", "x11"}}, {"xvfb-run", "-a"});
  ASSERT_EQ(r.status, 0) << "see " << r.dir;
  EXPECT_EQ(r.Commands(), (std::vector<std::string>{"1", "2", "157"}));
}

TEST(EndToEnd, UnknownOptionsAreRefusedByName) {
  tavro::testing::ProgramRun run;
  run.argv = {TAVRO_PROGRAM, "--frobnicate"};
  const tavro::testing::RunResult r = tavro::testing::RunProgram(run);
  EXPECT_NE(r.status, 0);
  EXPECT_NE((r.out + r.err).find("--frobnicate"), std::string::npos);
}

}  // namespace
