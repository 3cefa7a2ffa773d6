// The real program on a user's copy: --check on damaged copies and a disc image, the
// settings file, the search for the title with its demo fallback, and --map.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../system/make_iso.h"
#include "../support/run_program.h"
#include "../support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

struct Result {
  int status = -1;
  std::vector<std::string> out;
  std::string err;
  std::string Out() const {
    std::string all;
    for (const auto& l : out) all += l + "\n";
    return all;
  }
};

class CopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "conf");
    fs::create_directories(dir_ / "home");
  }
  // Runs the program (by default the build's) with the settings kept in this test's folder.
  Result Run(const std::vector<std::string>& args, const std::string& program = TAVRO_PROGRAM) {
    tavro::testing::ProgramRun run;
    run.argv = {program};
    run.argv.insert(run.argv.end(), args.begin(), args.end());
    run.env = {{"XDG_CONFIG_HOME", (dir_ / "conf").string()}, {"HOME", (dir_ / "home").string()},
               {"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"}};
    run.dir = dir_.path();
    const tavro::testing::RunResult done = tavro::testing::RunProgram(run);
    Result r;
    r.status = done.status;
    std::istringstream out(done.out);
    for (std::string l; std::getline(out, l);) r.out.push_back(l);
    r.err = done.err;
    return r;
  }
  std::string P(const std::string& rel) const { return dir_.P(rel); }

  // A copy of the demo title that shares its files (links), with a video cut short.
  std::string BrokenCopy() {
    const fs::path demo(TAVRO_DEMO_DIR), copy = dir_ / "copy";
    for (const char* folder : {"finl_ims", "txtfiles", "audio"}) {
      fs::create_directories(copy / folder);
      for (const auto& e : fs::directory_iterator(demo / folder)) fs::create_symlink(e.path(), copy / folder / e.path().filename());
    }
    fs::copy_file(demo / "velmor.INI", copy / "velmor.INI");
    fs::remove(copy / "finl_ims" / "m2s0a_h.bmp");
    fs::remove(copy / "txtfiles" / "i001.txt");
    std::ofstream(copy / "txtfiles" / "i001.txt", std::ios::binary) << "LINES=abc\r\n*****\r\ntext\r\n";
    fs::create_directories(copy / "drives" / "d");
    CutVideo(copy / "drives" / "d" / "intro.avi");
    return copy.string();
  }
  // A whole copy of the demo title in a folder of its own (its files linked).
  std::string LinkedCopy(const std::string& rel) {
    const fs::path demo(TAVRO_DEMO_DIR), copy = dir_ / rel;
    for (const char* folder : {"finl_ims", "txtfiles", "audio", "drives/d"}) {
      fs::create_directories(copy / folder);
      for (const auto& e : fs::directory_iterator(demo / folder)) fs::create_symlink(e.path(), copy / folder / e.path().filename());
    }
    fs::copy_file(demo / "velmor.INI", copy / "velmor.INI");
    return copy.string();
  }
  // The first few megabytes of the demo's video: its header still promises every frame.
  void CutVideo(const fs::path& to) {
    std::ifstream in(fs::path(TAVRO_DEMO_DIR) / "drives" / "d" / "intro.avi", std::ios::binary);
    std::string head(8 << 20, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    std::ofstream(to, std::ios::binary) << head;
  }
  // The program linked into a folder of its own (the demo title is not beside it there).
  std::string Relocated(const std::string& rel) {
    const fs::path to = dir_ / rel;
    fs::create_directories(to.parent_path());
    // The program goes with its video library module, as it is copied or installed.
    const fs::path program(TAVRO_PROGRAM);
    const fs::path module = program.parent_path() / "libtavro_ffmpeg.so";
    for (const auto& [from, into] : {std::pair{program, to}, std::pair{module, to.parent_path() / module.filename()}}) {
      if (fs::exists(into)) continue;
      std::error_code ec;
      fs::create_hard_link(from, into, ec);
      if (ec) fs::copy_file(from, into);
    }
    return to.string();
  }

  // Under the build folder, so that the program can be hard-linked elsewhere.
  const tavro::testing::TempDir dir_{"copy", TAVRO_TEST_TMP};
};

TEST_F(CopyTest, TheDemoTitleIsComplete) {
  Result r = Run({"--check", "--root", TAVRO_DEMO_DIR});
  EXPECT_EQ(r.status, 0) << r.Out() << r.err;
  ASSERT_FALSE(r.out.empty());
  EXPECT_EQ(r.out.back(), "check: title complete");
}

TEST_F(CopyTest, EveryDamagedFileOfACopyIsNamedWithItsReason) {
  const std::string copy = BrokenCopy();
  Result r = Run({"--check", "--root", copy});
  EXPECT_EQ(r.status, 1) << r.Out() << r.err;
  std::vector<std::string> problems;
  for (const auto& l : r.out)
    if (l.rfind("check: ", 0) != 0) problems.push_back(l);
  ASSERT_EQ(problems.size(), 3u) << r.Out();
  EXPECT_EQ(problems[0], "finl_ims/m2s0a_h.bmp: missing or unreadable (commands 11, 12, 13, 30, 34, 36, ...)");
  EXPECT_EQ(problems[1], "txtfiles/i001.txt: 'abc' is not a valid integer value (command 11)");
  EXPECT_EQ(problems[2].rfind("intro.avi: ends after frame ", 0), 0u) << problems[2];
  EXPECT_NE(problems[2].find("the title plays frames up to 40036"), std::string::npos) << problems[2];
  EXPECT_EQ(r.out.back(), "check: 3 problems");
}

TEST_F(CopyTest, ADiscImageIsCheckedAndPlayedWithoutMounting) {
  fs::create_directories(dir_ / "disc");
  CutVideo(dir_ / "disc" / "intro.avi");
  ASSERT_TRUE(tavro::test::MakeIso(dir_ / "disc", dir_ / "velmor.iso", tavro::test::IsoNames::Plain));
  const std::string demo = TAVRO_DEMO_DIR;
  Result check = Run({"--check", "--root", demo, "--cd", "velmor.iso"});
  EXPECT_EQ(check.status, 1) << check.Out() << check.err;
  EXPECT_NE(check.Out().find("check: disc velmor.iso\nintro.avi: ends after frame "), std::string::npos)
      << check.Out();
  // The title reads the video from the image and traces where it found it.
  std::ofstream(dir_ / "script.txt") << "wait 300\nquit\n";
  Result play = Run({"--root", demo, "--cd", P("velmor.iso"), "--script", "script.txt", "--trace", "trace.txt"});
  EXPECT_EQ(play.status, 0) << play.err;
  std::ifstream trace(dir_ / "trace.txt");
  std::string first;
  std::getline(trace, first);
  EXPECT_EQ(first, "disc " + P("velmor.iso"));
  EXPECT_NE(dir_.Read("trace.txt").find("play 38342 40036 QM"), std::string::npos);
}

TEST_F(CopyTest, SavedSettingsAreReadAtStartAndTheCommandLineOverridesThem) {
  const std::string demo = TAVRO_DEMO_DIR;
  Result save = Run({"--root", demo, "--scale", "2", "--save", "--check"});
  EXPECT_EQ(save.status, 0) << save.Out() << save.err;
  EXPECT_NE(save.err.find("tavro: settings saved to " + P("conf/tavro/tavro.ini") + "\n"), std::string::npos) << save.err;
  const std::string saved = dir_.Read("conf/tavro/tavro.ini");
  EXPECT_NE(saved.find("\nroot=" + fs::path(demo).lexically_normal().string() + "\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\nscale=2\n"), std::string::npos) << saved;

  Result again = Run({"--check"});  // the root now comes from the settings
  EXPECT_EQ(again.status, 0) << again.err;
  ASSERT_FALSE(again.out.empty());
  EXPECT_EQ(again.out[0], "check: title " + fs::path(demo).lexically_normal().string());

  const std::string copy = BrokenCopy();
  Result other = Run({"--check", "--root", copy});
  EXPECT_EQ(other.status, 1);
  ASSERT_FALSE(other.out.empty());
  EXPECT_EQ(other.out[0], "check: title " + copy);
  // Nothing else was written into the settings folder or the home folder.
  EXPECT_EQ(std::distance(fs::recursive_directory_iterator(dir_ / "conf"), {}), 2);
  EXPECT_TRUE(fs::is_empty(dir_ / "home"));
}

TEST_F(CopyTest, WithoutATitleTheProgramSaysWhereItLookedAndStopsWithStatus2) {
  const std::string lonely = Relocated("lonely/tavro");
  Result r = Run({}, lonely);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("no title found"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(P("lonely") + " (the program's folder): no title there"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(P("lonely") + "/demo-title (the demo title): not there"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("tavro --help"), std::string::npos) << r.err;
  EXPECT_TRUE(r.out.empty());
  EXPECT_EQ(Run({"--demo", "--check"}, lonely).status, 2);
}

TEST_F(CopyTest, TheDemoTitleBesideOrInstalledWithTheProgramIsTheLastResort) {
  const fs::path demo(TAVRO_DEMO_DIR);
  const std::string beside = Relocated("build/tavro");
  fs::create_directory_symlink(demo, dir_ / "build" / "demo-title");
  const std::string installed = Relocated("usr/bin/tavro");
  fs::create_directories(dir_ / "usr" / "share" / "tavro");
  fs::create_directory_symlink(demo, dir_ / "usr" / "share" / "tavro" / "demo-title");
  for (const std::string& program : {beside, installed}) {
    Result r = Run({"--check"}, program);
    EXPECT_EQ(r.status, 0) << program << "\n" << r.Out() << r.err;
    EXPECT_NE(r.err.find("the demo title in"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--save"), std::string::npos) << "says how to set up a real copy: " << r.err;
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.back(), "check: title complete");
    // Asked for, the demo comes without the advice.
    Result asked = Run({"--demo", "--check"}, program);
    EXPECT_EQ(asked.status, 0);
    EXPECT_EQ(asked.err, "");
  }
}

// A saved root that is gone (moved, unmounted) is named; --check does not pass the demo
// title shown in its place off as the user's copy.
TEST_F(CopyTest, ASavedRootThatIsGoneIsNamedAndTheCheckFails) {
  const std::string copy = LinkedCopy("t");
  ASSERT_EQ(Run({"--root", copy, "--save", "--check"}).status, 0);
  fs::rename(copy, P("t2"));
  Result r = Run({"--check"});
  EXPECT_EQ(r.status, 1) << r.Out() << r.err;
  EXPECT_NE(r.err.find("tavro: the settings' root " + copy + " is not a folder"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("is shown in its place"), std::string::npos) << r.err;
  EXPECT_NE(r.Out().find(P("conf/tavro/tavro.ini") + ": root=" + copy + " is not a folder, so "), std::string::npos)
      << r.Out();
  ASSERT_FALSE(r.out.empty());
  EXPECT_EQ(r.out.back(), "check: 1 problem");
}

// The saved disc belongs to the saved root: saving another root without a disc drops it.
TEST_F(CopyTest, SavingAnotherRootDropsTheOldRootsDisc) {
  const std::string a = LinkedCopy("A"), b = LinkedCopy("B");
  EXPECT_EQ(Run({"--root", a, "--cd", a + "/drives/d", "--save", "--check"}).status, 0);
  Result save = Run({"--root", b, "--save", "--check"});
  EXPECT_NE(save.err.find("tavro: the saved cd " + a + "/drives/d went with the saved root " + a), std::string::npos)
      << save.err;
  Result r = Run({"--check"});
  EXPECT_EQ(r.status, 0) << r.Out() << r.err;
  EXPECT_NE(r.Out().find("check: disc " + b + "/drives/d\n"), std::string::npos) << r.Out();
}

TEST_F(CopyTest, TheMapGoesToStandardOutputForADash) {
  Result r = Run({"--map", "-"});
  EXPECT_EQ(r.status, 0) << r.err;
  ASSERT_FALSE(r.out.empty());
  EXPECT_EQ(r.out[0].rfind("// The title's navigation", 0), 0u) << r.out[0];
  EXPECT_NE(r.Out().find("digraph tavro {"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "-"));
}

// The export writes over nothing that is not its own, and makes no site without the
// video the user named.
TEST_F(CopyTest, TheExportRefusesAFolderOfOtherFilesAndAVideoItCannotRead) {
  fs::create_directories(dir_ / "web");
  for (const char* f : {"index.html", "tavro-files.js", "tavro-local.js", "tavro-page.js", "tavro-speech.js", "tavro-sw.js",
                        "tavro.js",
                        "tavro.wasm", "DejaVuSans.ttf", "DejaVuSans-Bold.ttf"})
    std::ofstream(dir_ / "web" / f) << f;
  auto exporting = [&](std::vector<std::string> args) {
    tavro::testing::ProgramRun run;
    run.argv = {TAVRO_PROGRAM, "--export-web"};
    run.argv.insert(run.argv.end(), args.begin(), args.end());
    run.env = {{"XDG_CONFIG_HOME", P("conf")}, {"HOME", P("home")}, {"TAVRO_WEB_FILES", P("web")}};
    run.dir = dir_.path();
    return tavro::testing::RunProgram(run);
  };
  fs::create_directories(dir_ / "site");
  std::ofstream(dir_ / "site" / "index.html") << "mine";
  auto refused = exporting({"site", "--demo"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("add --force"), std::string::npos) << refused.err;
  EXPECT_EQ(dir_.Read("site/index.html"), "mine");

  fs::create_directories(dir_ / "disc");
  CutVideo(dir_ / "disc" / "intro.avi");
  ASSERT_TRUE(tavro::test::MakeIso(dir_ / "disc", dir_ / "velmor.iso", tavro::test::IsoNames::Plain));
  auto image = exporting({"new-site", "--demo", "--cd", "velmor.iso"});
  EXPECT_EQ(image.status, 1);
  EXPECT_NE(image.err.find("no site is made"), std::string::npos) << image.err;
  EXPECT_FALSE(fs::exists(dir_ / "new-site"));
}

TEST_F(CopyTest, TheMapIsWrittenAndUnreachableCommandsNamed) {
  Result r = Run({"--map", "map.dot"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("no screen, row or route reaches command 188 (video 22022-24511)"), std::string::npos) << r.err;
  const std::string dot = dir_.Read("map.dot");
  EXPECT_EQ(dot.rfind("// The title's navigation", 0), 0u);
  EXPECT_NE(dot.find("digraph tavro {"), std::string::npos);
  EXPECT_EQ(Run({"--map", P("no/such/folder/map.dot")}).status, 1);
}

// Without its video library the check cannot run at all: status 2, as for a title not found,
// and not 1, which says the title has problems.
TEST_F(CopyTest, WithoutItsVideoLibraryTheCheckStopsWithStatus2) {
  const std::string program = Relocated("bare/tavro");
  fs::remove(dir_ / "bare" / "libtavro_ffmpeg.so");
  Result r = Run({"--check", "--root", TAVRO_DEMO_DIR}, program);
  EXPECT_EQ(r.status, 2) << r.Out() << r.err;
  EXPECT_NE(r.err.find("cannot load the video library"), std::string::npos) << r.err;
  EXPECT_TRUE(r.out.empty()) << r.Out();
}

}  // namespace
