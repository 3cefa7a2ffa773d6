// The real program, started on the demo title with a script, checked by its trace and the
// pictures it saves.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <filesystem>
#include <functional>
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
  std::vector<std::string> output;  // standard output and error, line by line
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
// `prepare` may lay files into the run's folder first.
TitleRun RunTitle(const std::string& name, const std::string& script,
                  const std::map<std::string, std::string>& env = {}, const std::vector<std::string>& launcher = {},
                  const std::vector<std::string>& args = {}, const std::function<void(const fs::path&)>& prepare = {}) {
  TitleRun r;
  r.dir = fs::temp_directory_path() / ("tavro_e2e_" + std::to_string(::getpid()) + "_" + name);
  fs::remove_all(r.dir);
  fs::create_directories(r.dir);
  std::ofstream(r.dir / "script.txt") << script;
  if (prepare) prepare(r.dir);
  tavro::testing::ProgramRun run;
  run.argv = launcher;
  for (const std::string a : {TAVRO_PROGRAM, "--root", TAVRO_DEMO_DIR, "--script", "script.txt", "--trace", "trace.txt"})
    run.argv.push_back(a);
  run.argv.insert(run.argv.end(), args.begin(), args.end());
  run.env = {{"XDG_CONFIG_HOME", (r.dir / "conf").string()}, {"SDL_AUDIODRIVER", "dummy"}, {"SDL_VIDEODRIVER", "offscreen"}};
  for (const auto& [k, v] : env) run.env[k] = v;
  run.dir = r.dir;
  run.out_file = run.err_file = r.dir / "out.txt";
  r.status = tavro::testing::RunProgram(run).status;
  std::ifstream in(r.dir / "trace.txt");
  for (std::string l; std::getline(in, l);) r.trace.push_back(l);
  std::ifstream said(r.dir / "out.txt");
  for (std::string l; std::getline(said, l);) r.output.push_back(l);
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
                        "key Tab\nkey Tab\nkey Tab\nkey Tab\n"
                        "key Enter            # the fourth button read from the top: the index\n"
                        "key F12              # a screenshot of it\n"
                        "key Down\nkey Down\nkey Down\n"
                        "key Tab\nkey Enter   # opens entry 2: page 13\n"
                        "key Tab\nkey Space   # its segment, 163\n"
                        "key N\nkey N\nkey N\n"
                        "key N                # after 166: the index again\n"
                        "key Tab\nkey Tab\nkey Enter   # its second button: the main menu\n"
                        "key Tab\nkey Tab\nkey Tab\n"
                        "key Enter            # the third: the questions, right of the map list\n"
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
      "pad DPadDown\n"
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
      "pad DPadDown\n"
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

// Without a display (an ssh shell, a text console) the window would show nowhere: the
// program says so and ends, unless a video driver is named.
TEST(EndToEnd, WithoutADisplayTheProgramSaysSoUnlessADriverIsNamed) {
  const std::vector<std::string> no_display{"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY"};
  std::vector<std::string> nothing_at_all = no_display;
  nothing_at_all.insert(nothing_at_all.end(), {"-u", "SDL_VIDEODRIVER"});
  struct Case {
    const char* name;
    std::vector<std::string> launcher;
    std::map<std::string, std::string> env;
    bool runs;
  } cases[] = {
      {"nodisplay", nothing_at_all, {}, false},
      {"emptydisplay", nothing_at_all, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, false},
      {"nodisplaydriver", no_display, {{"SDL_VIDEODRIVER", "offscreen"}}, true},
  };
  for (const Case& c : cases) {
    TitleRun r = RunTitle(c.name, "wait 1000\nkey Q\n", c.env, c.launcher);
    if (c.runs) {
      EXPECT_EQ(r.status, 0) << c.name << ", see " << r.dir;
      EXPECT_EQ(r.Commands(), (std::vector<std::string>{"1", "2", "157"})) << c.name;
      continue;
    }
    EXPECT_EQ(r.status, 1) << c.name << ", see " << r.dir;
    ASSERT_FALSE(r.output.empty()) << c.name;
    const std::string& last = r.output.back();
    EXPECT_EQ(last.rfind("no display: ", 0), 0u) << last;
    EXPECT_NE(last.find("DISPLAY"), std::string::npos) << last;
    EXPECT_NE(last.find("WAYLAND_DISPLAY"), std::string::npos) << last;
    EXPECT_TRUE(r.trace.empty()) << c.name << ": nothing ran";
  }
}

// A machine without a sound device (here: a driver that does not exist) runs the title
// silently after one line saying so.
TEST(EndToEnd, WithoutASoundDeviceTheTitleRunsSilently) {
  TitleRun r = RunTitle("nosound",
                        "wait 1000       # well into the opening video, however slow the start\n"
                        "key M\n"
                        "click 300 350   # the index\n"
                        "click 400 450   # back to the main menu\n"
                        "click 300 350\n"
                        "quit\n",
                        {{"SDL_AUDIODRIVER", "no-such-driver"}});
  ASSERT_EQ(r.status, 0) << "see " << r.dir;
  EXPECT_EQ(r.Commands(), (std::vector<std::string>{"1", "2", "3", "10", "3", "10", "157"}));
  for (const std::string& l : r.trace) EXPECT_NE(l.rfind("message ", 0), 0u) << l;
  int noted = 0;
  for (const std::string& l : r.output) noted += l.rfind("tavro: no sound device", 0) == 0;
  EXPECT_EQ(noted, 1) << "see " << r.dir;
}

// --scale past the screen: the largest whole scale that fits, said on standard error.
TEST(EndToEnd, AScaleThatDoesNotFitTheScreenComesDown) {
  if (std::system("command -v xvfb-run > /dev/null") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  struct Case {
    const char* name;
    const char* scale;
    const char* note;  // nullptr: none
  } cases[] = {
      {"scale3", "3", "tavro: scale 3 (1920x1440) does not fit the screen's usable 1920x1080: scale 2 (1280x960)"},
      {"scale2", "2", nullptr},
  };
  for (const Case& c : cases) {
    TitleRun r = RunTitle(c.name, "wait 1000\nkey Q\n", {{"SDL_VIDEODRIVER", "x11"}},
                          {"xvfb-run", "-a", "-s", "-screen 0 1920x1080x24"}, {"--scale", c.scale});
    ASSERT_EQ(r.status, 0) << c.name << ", see " << r.dir;
    EXPECT_EQ(r.Commands(), (std::vector<std::string>{"1", "2", "157"})) << c.name;
    int notes = 0;
    for (const std::string& l : r.output) {
      if (l.find("does not fit") == std::string::npos) continue;
      ++notes;
      if (c.note) {
        EXPECT_EQ(l, c.note);
      }
    }
    EXPECT_EQ(notes, c.note ? 1 : 0) << c.name << ", see " << r.dir;
  }
}

// A script's screenshot goes into a regular file only: a FIFO in its place (nobody reads
// it) is refused at once instead of stopping the title for good, and a link is not
// written through.
TEST(EndToEnd, AScreenshotOntoAFifoOrALinkIsRefusedAndTheTitleGoesOn) {
  TitleRun r = RunTitle("shots", "wait 300\nkey M\nshot p.png\nshot link.png\nshot menu.png\nquit\n", {}, {}, {},
                        [](const fs::path& dir) {
                          ASSERT_EQ(::mkfifo((dir / "p.png").c_str(), 0600), 0);
                          std::ofstream(dir / "victim") << "keep";
                          fs::create_symlink(dir / "victim", dir / "link.png");
                        });
  ASSERT_EQ(r.status, 0) << "see " << r.dir;
  EXPECT_EQ(r.Commands(), (std::vector<std::string>{"1", "2", "3", "157"}));
  const std::vector<std::string> refused = {"tavro: cannot write p.png: not a regular file (a FIFO)",
                                            "tavro: cannot write link.png: a symbolic link (not followed)"};
  for (const std::string& line : refused)
    EXPECT_NE(std::find(r.output.begin(), r.output.end(), line), r.output.end()) << line << "\nsee " << r.dir;
  std::ifstream victim(r.dir / "victim");
  std::string kept;
  std::getline(victim, kept);
  EXPECT_EQ(kept, "keep");
  // The shots after them are taken as usual.
  std::ifstream menu(r.dir / "menu.png", std::ios::binary);
  std::string head(4, '\0');
  menu.read(head.data(), 4);
  EXPECT_EQ(head, "\x89PNG");
}

// A script is read as the title's files are: a device or an endless file is refused at
// once (status 2), not read until memory runs out.
TEST(EndToEnd, AScriptThatIsNoRegularFileOrTooLargeIsRefused) {
  const tavro::testing::TempDir dir("tavro_e2e_script");
  const fs::path big = dir / "big.txt";
  std::ofstream(big).close();
  ASSERT_EQ(::truncate(big.c_str(), off_t{17} << 20), 0);  // sparse: no disk is used
  struct Case {
    std::string script, said;
  } cases[] = {
      {"/dev/zero", "tavro: Cannot open file /dev/zero: not a regular file"},
      {big.string(), "tavro: Cannot open file " + big.string() + ": larger than 16 MiB"},
  };
  for (const auto& c : cases) {
    tavro::testing::ProgramRun run;
    run.argv = {TAVRO_PROGRAM, "--root", TAVRO_DEMO_DIR, "--script", c.script};
    run.env = {{"XDG_CONFIG_HOME", dir.P("conf")}, {"SDL_AUDIODRIVER", "dummy"}, {"SDL_VIDEODRIVER", "offscreen"}};
    run.limit = std::chrono::seconds(30);
    const tavro::testing::RunResult done = tavro::testing::RunProgram(run);
    EXPECT_FALSE(done.timed_out) << c.script;
    EXPECT_EQ(done.status, 2) << c.script;
    EXPECT_NE(done.err.find(c.said + "\n"), std::string::npos) << done.err;
  }
}

TEST(EndToEnd, UnknownOptionsAreRefusedByName) {
  tavro::testing::ProgramRun run;
  run.argv = {TAVRO_PROGRAM, "--frobnicate"};
  const tavro::testing::RunResult r = tavro::testing::RunProgram(run);
  EXPECT_NE(r.status, 0);
  EXPECT_NE((r.out + r.err).find("--frobnicate"), std::string::npos);
}

}  // namespace

namespace {

// The loudest sample of a file of signed 16-bit samples.
int Loudest(const fs::path& raw) {
  std::ifstream in(raw, std::ios::binary);
  int loudest = 0;
  for (char b[2]; in.read(b, 2);) {
    const int v = static_cast<int16_t>(static_cast<uint8_t>(b[0]) | static_cast<uint8_t>(b[1]) << 8);
    loudest = std::max(loudest, v < 0 ? -v : v);
  }
  return loudest;
}

// The title speaks through a real speech-dispatcher of its own, whose espeak-ng module plays
// into ALSA's file plugin: the sound it made is read back from that file.
TEST(EndToEnd, SpeechGoesThroughSpeechDispatcherAndEspeakNg) {
  const tavro::testing::TempDir dir("tavro_e2e_speechd");
  const fs::path out = dir / "speech.raw";
  dir.Write("asound.conf", "</usr/share/alsa/alsa.conf>\n"
                           "pcm.tofile {\n  type file\n  slave.pcm \"null\"\n  file \"" + out.string() +
                               "\"\n  format \"raw\"\n}\n");
  dir.Write("conf/speechd.conf", "AddModule \"espeak-ng\" \"sd_espeak-ng\" \"espeak-ng.conf\"\n"
                                 "DefaultModule espeak-ng\nAudioOutputMethod \"alsa\"\nAudioALSADevice \"tofile\"\n");
  dir.Write("conf/modules/espeak-ng.conf", "Debug 0\n");
  // Speech on by the settings file's key.
  dir.Write("settings/tavro/tavro.ini", "[tavro]\nspeech=true\n");
  const fs::path socket = dir / "speechd.sock", pid_file = dir / "speechd.pid";
  // -s: in the foreground of its shell, which leaves it running; -t: it ends by itself, 30 s
  // after its last client, should the test not get to stop it.
  const std::string start = "cd " + dir.path().string() + " && ALSA_CONFIG_PATH=" + (dir / "asound.conf").string() +
                            " speech-dispatcher -s -t 30 -C " + (dir / "conf").string() + " -c unix_socket -S " +
                            socket.string() + " -P " + pid_file.string() + " -L " + dir.path().string() +
                            " > server.txt 2>&1 &";
  ASSERT_EQ(std::system(start.c_str()), 0);
  for (int i = 0; i < 100 && !fs::exists(socket); ++i) ::usleep(50'000);
  ASSERT_TRUE(fs::exists(socket)) << "speech-dispatcher did not start; see " << dir.path().string();
  TitleRun r = RunTitle("speechd",
                        "wait 300\nkey M\n"
                        "key Tab\nwait 1500\n"
                        "key Tab\nwait 1500\n"
                        "quit\n",
                        {{"SPEECHD_ADDRESS", "unix_socket:" + socket.string()},
                         {"XDG_CONFIG_HOME", (dir / "settings").string()}},
                        {});
  std::ifstream pid_in(pid_file);
  int pid = 0;
  pid_in >> pid;
  if (pid > 0) ::kill(pid, SIGTERM);
  ASSERT_EQ(r.status, 0) << "see " << r.dir;
  EXPECT_TRUE(r.Has("say main menu"));
  // The main menu's first two stops in reading order.
  EXPECT_TRUE(r.Has("say video, 1 of 8"));
  EXPECT_TRUE(r.Has("say map list screen, 2 of 8"));
  std::ifstream err(r.dir / "out.txt");
  const std::string said((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
  EXPECT_EQ(said.find("no speech"), std::string::npos) << said;
  ASSERT_TRUE(fs::exists(out)) << "nothing was played; see " << dir.path().string();
  EXPECT_GT(fs::file_size(out), 20'000u) << "about a second of speech at least";
  EXPECT_GT(Loudest(out), 2000) << "the sound file is silent";
}

}  // namespace

namespace {

// "visitors" is in the texts of three item pages of the demo title, and of no other page:
// each hit opens its page by the page's command, with the matching row selected.
TEST(EndToEnd, ASearchListsThePagesThatHoldAWordAndOpensEach) {
  TitleRun r = RunTitle("search",
                        "wait 300\nkey M\n"
                        "key Ctrl+F\ntype visitors\nshot box.bmp\nkey Enter\nshot first.bmp\n"
                        "key Ctrl+F\ntype Visitors\nkey Down\nkey Enter\nshot second.bmp\n"
                        "key Ctrl+F\ntype VISITORS\nkey End\nkey Enter\nshot third.bmp\n"
                        "key Ctrl+F\ntype visitors\nkey Escape\nshot escaped.bmp\n"
                        "quit\n");
  ASSERT_EQ(r.status, 0) << "see " << r.dir;
  std::vector<std::string> found;
  for (const auto& l : r.trace)
    if (l.rfind("found ", 0) == 0) found.push_back(l.substr(6));
  EXPECT_EQ(found, (std::vector<std::string>{"3", "3", "3", "3"}));
  // The item pages of "i008.txt", "i014.txt" and "i038.txt", each with its text.
  EXPECT_EQ(r.Commands(), (std::vector<std::string>{"1", "2", "3", "41", "57", "119", "157"}));
  for (const char* text : {"text i008.txt", "text i014.txt", "text i038.txt"}) EXPECT_TRUE(r.Has(text)) << text;
  const auto box = tavro::platform::LoadBmpFile((r.dir / "box.bmp").string());
  const auto first = tavro::platform::LoadBmpFile((r.dir / "first.bmp").string());
  const auto third = tavro::platform::LoadBmpFile((r.dir / "third.bmp").string());
  const auto escaped = tavro::platform::LoadBmpFile((r.dir / "escaped.bmp").string());
  // The box is drawn inside the window; Escape leaves the page as it was.
  EXPECT_NE(box.At(320, 60), first.At(320, 60));
  EXPECT_EQ(escaped, third);
  // The matching row (row 1, the item's description) in the selected look: navy text on
  // the row's silver, where the page's own first view has black text there.
  bool navy = false;
  for (int y = 100; y < 150 && !navy; ++y)
    for (int x = 40; x < 600 && !navy; ++x) navy = first.At(x, y) == 0x000080;
  EXPECT_TRUE(navy) << "see " << r.dir;
}

}  // namespace
