// tavro --check on the fixture's title: each damaged or missing file is named with its reason.
#include "app/check.h"

#include <gtest/gtest.h>
#include "../support/skip.h"

#include <cstdio>
#include <memory>

#include "formats/bmp.h"
#include "title_fixture.h"

namespace tavro::testing {
namespace {

// Stands for the video library's check: records what it was asked and answers as told.
class FakeChecker : public platform::VideoChecker {
 public:
  // Keeps the arguments of the call so that a test can look at them afterwards, and opens no
  // video: any file content will do in these tests. The findings go back as a copy, so what a test
  // sets stays in force for later checks too.
  Findings Check(const platform::VideoSource& v, int64_t last_needed, bool full, const Progress& progress) override {
    asked.push_back(v);
    needed = last_needed;
    was_full = full;
    // An empty std::function throws when called, so the steps are reported only when a callback
    // was given.
    if (full && progress)
      for (int64_t done : progress_steps) progress(done, 100);
    return findings;
  }
  Findings findings;
  // Frames done at each progress call, out of a fixed total of 100.
  std::vector<int64_t> progress_steps = {0, 100};
  // Grows by one with each call, so its size shows how often the video was asked for since the
  // checker was made.
  std::vector<platform::VideoSource> asked;
  int64_t needed = -1;
  bool was_full = false;
};

// Runs the title check against the fake checker and splits what it printed into lines. The checker
// keeps its state between runs within a test, while the problem count is replaced by each run.
class CheckTest : public TitleTest {
 protected:
  // Runs the check; returns its lines.
  std::vector<std::string> Check(bool full = false, bool bar = false) {
    app::CheckOptions o;
    o.title.root_dir = Root();
    // Taken from the fixture's options at each run, so a test that wants another mount table sets
    // it there before calling.
    o.title.mount_table = options.mount_table;
    o.full = full;
    o.progress_bar = bar;
    // The deleter closes the temporary file on every way out, and closing it also deletes it.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::tmpfile(), &std::fclose);
    problems = app::CheckTitle(o, checker, out.get());
    // The check leaves the position at the end of what it wrote; reading needs it back at the
    // start, and C asks for a repositioning between writing and reading the same stream.
    std::rewind(out.get());
    std::vector<std::string> lines;
    std::string line;
    // An int, so that EOF stays distinct from every byte value.
    for (int c; (c = std::fgetc(out.get())) != EOF;) {
      // Only a newline ends a line. A carriage return stays in the text, so a progress bar redrawn
      // in place comes out as one long line.
      if (c == '\n') {
        lines.push_back(line);
        line.clear();
      } else {
        line += static_cast<char>(c);
      }
    }
    // Output that does not end in a newline still counts as a line.
    if (!line.empty()) lines.push_back(line);
    return lines;
  }
  // The problem lines only.
  std::vector<std::string> Problems() {
    std::vector<std::string> out;
    // Runs a quick check, which sets the problem count as well. Title, disc and note lines begin
    // with "check: " and are dropped; rfind from position 0 matches at the start only.
    for (auto& l : Check())
      if (l.rfind("check: ", 0) != 0) out.push_back(l);
    return out;
  }
  FakeChecker checker;
  // Stays at -1 until a check has run, so a test that expects 0 cannot pass on the initial value.
  int problems = -1;
};

TEST_F(CheckTest, ACompleteCopyHasNoProblemAndTheVideoIsAskedForEveryFrameTheTitlePlays) {
  auto lines = Check();
  EXPECT_EQ(problems, 0);
  EXPECT_EQ(lines, (std::vector<std::string>{"check: title " + Root(), "check: disc " + Root() + "/drives/d"}));
  ASSERT_EQ(checker.asked.size(), 1u);
  EXPECT_EQ(checker.asked[0].file, Root() + "/drives/d/intro.avi");
  EXPECT_EQ(checker.needed, 40036);  // the last frame of commands 2, the highest of the clip table
  EXPECT_FALSE(checker.was_full);
  EXPECT_EQ(app::CheckSummary(0), "check: title complete");
  EXPECT_EQ(app::CheckSummary(3), "check: 3 problems");
}

TEST_F(CheckTest, EachBrokenFileIsNamedAsTheTitleNamesItWithTheReadersReason) {
  struct Case {
    const char* what;
    std::function<void()> damage;
    std::string line;
  } cases[] = {
      {"a missing highlight", [&] { RemoveFile("finl_ims/m2s0a_h.bmp"); },
       "finl_ims/m2s0a_h.bmp: missing or unreadable (commands 11, 12, 13, 30, 34, 36, ...)"},
      {"a picture that is no bitmap", [&] { WriteFile("finl_ims/m6s.bmp", "BMnot a picture"); }, ""},
      {"a bad header value", [&] { WriteFile("txtfiles/i001.txt", "LINES=abc\r\n*****\r\ntext\r\n"); },
       "txtfiles/i001.txt: 'abc' is not a valid integer value (command 11)"},
      {"a text without a separator", [&] { WriteFile("txtfiles/map.txt", "LINES=3\r\n"); },
       "txtfiles/map.txt: List index out of bounds (command 23)"},
      {"a missing text", [&] { RemoveFile("txtfiles/help.txt"); }, "txtfiles/help.txt: missing or unreadable (command 20)"},
      {"a question map line without a comma", [&] { WriteFile("txtfiles/QMap.txt", "12;34\r\n"); },
       "txtfiles/QMap.txt: '' is not a valid integer value (command 18)"},
      {"no click sound", [&] { RemoveFile("audio/click.wav"); }, "audio/click.wav: missing or unreadable"},
      {"a click that is no wave file", [&] { WriteFile("audio/click.wav", "RIFF...."); },
       "audio/click.wav: " + Root() + "/audio/click.wav is not a wave file the player can play"},
      {"no video", [&] { RemoveFile("drives/d/intro.avi"); }, "intro.avi: not in " + Root() + "/drives/d"},
      {"velmor.INI names another drive", [&] { WriteFile("velmor.INI", "[CDROM]\r\ndrive=e:\r\n"); },
       "intro.avi: not in " + Root() + "/drives/e"},
      {"velmor.INI names no drive", [&] { WriteFile("velmor.INI", "[CDROM]\r\ndrive=1:\r\n"); },
       "velmor.INI: drive=1: names no drive letter, so the title finds no disc"},
      {"no velmor.INI", [&] { RemoveFile("velmor.INI"); }, "velmor.INI: missing, so the title takes drive d:"},
      // Read without a fault, but the panel would show nothing.
      {"a text of no rows", [&] { WriteFile("txtfiles/help.txt", "LINES=0\r\n*****\r\ntext\r\n"); },
       "txtfiles/help.txt: its header shows no row (LINES=0 or less), so the panel is blank (command 20)"},
      {"a text of fewer than no rows", [&] { WriteFile("txtfiles/help.txt", "LINES=-3\r\n*****\r\ntext\r\n"); },
       "txtfiles/help.txt: its header shows no row (LINES=0 or less), so the panel is blank (command 20)"},
      {"rows of no height", [&] { WriteFile("txtfiles/help.txt", "LINES=3\r\nCELLHEIGHT=0\r\n*****\r\ntext\r\n"); },
       "txtfiles/help.txt: its header gives the rows no height (CELLHEIGHT=0), so the panel is blank (command 20)"},
      {"a background smaller than the window",
       [&] { WriteFile("finl_ims/m6s.bmp", platform::EncodeBmp24(platform::Surface(320, 240))); },
       "finl_ims/m6s.bmp: 320x240, smaller than the 640x480 window it fills (command 23)"},
      {"the video library's own finding", [&] { checker.findings.problems = {"ends after frame 3"}; },
       "intro.avi: ends after frame 3"},
  };
  // The expected lines were built once, before this loop, so those that contain Root() match only
  // while each SetUp gives the same root.
  for (const auto& c : cases) {
    // Each case starts from an undamaged title. The first TearDown answers the SetUp gtest ran,
    // and the last SetUp is left for gtest's own TearDown.
    TearDown();
    SetUp();
    // Must come before the damage, since one case sets its findings on the checker itself.
    checker = FakeChecker{};
    c.damage();
    auto lines = Problems();
    EXPECT_EQ(problems, 1) << c.what;
    // Guards lines[0] below, and lets the remaining cases run when one fails.
    if (lines.size() != 1u) {
      ADD_FAILURE() << c.what << ": " << lines.size() << " problem lines";
      continue;
    }
    // An empty expected line means the exact reason is left open: the line must name the picture
    // and must not call it missing.
    if (!c.line.empty()) {
      EXPECT_EQ(lines[0], c.line) << c.what;
    } else {
      EXPECT_EQ(lines[0].rfind("finl_ims/m6s.bmp: ", 0), 0u) << lines[0];
      EXPECT_EQ(lines[0].find("missing"), std::string::npos) << lines[0];
    }
  }
}

TEST_F(CheckTest, AProblemFoundBeforeTheTitleIsCountedAndWhatPlaysAllTheSameIsANote) {
  {
    // Built by hand because the fixture's Check() passes no setup problems. The title itself is
    // intact, so the count of 1 is the setup problem alone.
    app::CheckOptions o;
    o.title.root_dir = Root();
    o.setup_problems = {"tavro.ini: root=/gone is not a folder"};
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::tmpfile(), &std::fclose);
    EXPECT_EQ(app::CheckTitle(o, checker, out.get()), 1);
  }
  // A silent video plays: a note, and the title is complete.
  checker.findings.notes = {"has no sound stream (it plays without sound)"};
  auto lines = Check();
  EXPECT_EQ(problems, 0);
  EXPECT_EQ(lines.back(), "check: intro.avi has no sound stream (it plays without sound)");
}

TEST_F(CheckTest, TheQuestionMapsPositionsCountAsFramesTheTitlePlays) {
  // 45000 lies above 40036, the highest frame of the clip table, so it becomes the last frame
  // needed; counting the line after it would give 50000.
  WriteFile("txtfiles/QMap.txt", "100,45000\r\n-1,50000\r\n");
  Check();
  EXPECT_EQ(checker.needed, 45000);  // the end mark's second number is never played
}

TEST_F(CheckTest, TheFullCheckShowsItsProgressAsABarOnATerminalAndAsLinesElsewhere) {
  auto plain = Check(/*full=*/true, /*bar=*/false);
  EXPECT_TRUE(checker.was_full);
  EXPECT_EQ(plain[2], "check: decoded 0 of 100 frames");
  EXPECT_EQ(plain[3], "check: decoded 100 of 100 frames");
  // A video that ends short of its count: the last plain line is where it ended, even
  // within the tenth last shown.
  checker.progress_steps = {0, 30, 35};
  plain = Check(true, false);
  ASSERT_EQ(plain.size(), 5u);
  EXPECT_EQ(plain[3], "check: decoded 30 of 100 frames");
  EXPECT_EQ(plain[4], "check: decoded 35 of 100 frames");
  checker.progress_steps = {0, 100};
  auto bar = Check(true, true);
  // Title, disc and one line holding every redraw of the bar: it begins with the first drawing and
  // has the full bar further on.
  ASSERT_EQ(bar.size(), 3u);
  EXPECT_EQ(bar[2].rfind("\rcheck: decoding [", 0), 0u);
  EXPECT_NE(bar[2].find("\rcheck: decoding [########################################] 100 of 100 frames"),
            std::string::npos);
}

TEST_F(CheckTest, AMountedDiscIsCheckedWhereTheTitleWouldFindIt) {
  TAVRO_SKIP_ON_WINDOWS(TAVRO_MOUNT_TABLE);
  // With the drive folder's copy gone, only the mount table can lead to the video.
  RemoveFile("drives/d/intro.avi");
  // The upper-case name must be found as well, though the title asks for intro.avi.
  WriteFile("cdrom/INTRO.AVI", "x");
  WriteFile("mounts", "/dev/sr0 " + Root() + "/cdrom iso9660 ro 0 0\n");
  options.mount_table = Root() + "/mounts";
  auto lines = Check();
  EXPECT_EQ(problems, 0);
  EXPECT_EQ(lines.back(), "check: disc " + Root() + "/cdrom");
  // The same table, now empty: the disc's folder still exists but is no longer listed as mounted,
  // so the video counts as not found.
  WriteFile("mounts", "");
  EXPECT_EQ(Problems(), std::vector<std::string>{"intro.avi: not in " + Root() + "/drives/d nor on any mounted disc"});
}

}  // namespace
}  // namespace tavro::testing
