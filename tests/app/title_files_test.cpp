// The title's own files when they are damaged: a FIFO, a link to /dev/zero, a file beyond
// its kind's bound. Each is refused at once with the platform's error and the title goes on.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "../support/watchdog.h"
#include "system/files.h"
#include "title_fixture.h"

namespace tavro::testing {
namespace {

namespace fs = std::filesystem;

enum class Damage { Fifo, LinkToZero, Oversized };

class TitleFilesTest : public TitleTest {
 protected:
  // Puts a damaged file at `rel`; an oversized one keeps what the file held at its start.
  void Spoil(const std::string& rel, Damage damage, size_t bound) {
    const fs::path path = root_ / rel;
    switch (damage) {
      case Damage::Fifo:
        fs::remove(path);
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        break;
      case Damage::LinkToZero:
        fs::remove(path);
        fs::create_symlink("/dev/zero", path);
        break;
      case Damage::Oversized:
        ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(bound) + 1), 0);  // sparse
        break;
    }
  }
  // A title folder and a run as new, for the next case of a table.
  void Fresh() {
    TearDown();
    SetUp();
    boxes_.clear();
    trace.ClearLines();
    video = ScriptedVideo();
  }
  // Runs the title with this script, recording the text of every message box it shows.
  void RunPromptly(const std::string& script) {
    Build(script);
    backend.on_wait = [&] {
      if (app->CurrentBox() && (boxes_.empty() || boxes_.back() != app->CurrentBox()->text))
        boxes_.push_back(app->CurrentBox()->text);
    };
    RunWatched(std::chrono::seconds(10), "the title", [&] { Run(); });
    backend.on_wait = nullptr;
  }
  std::vector<std::string> boxes_;
};

constexpr Damage kDamages[] = {Damage::Fifo, Damage::LinkToZero, Damage::Oversized};

std::string Reason(Damage d, size_t bound) {
  if (d != Damage::Oversized) return "not a regular file";
  return "larger than " + std::to_string(bound / platform::kMiB) + " MiB";
}

TEST_F(TitleFilesTest, ADamagedPictureOrTextIsReportedAndTheMenuWorksOn) {
  // The failed build leaves the main menu's buttons (a picture) or the questions screen's
  // (its text, its map); either way the next button pressed works.
  struct Case {
    const char* rel;
    size_t bound;
    const char* next_click;
    int next_command;
    const char* next_background;
  } cases[] = {
      {"finl_ims/m3s.bmp", platform::kMaxPictureBytes, "click 300 350", 10, "m2s"},
      {"txtfiles/Questn.txt", platform::kMaxTextBytes, "click 400 450", 3, "m"},
      {"txtfiles/QMap.txt", platform::kMaxTextBytes, "click 400 450", 3, "m"},
  };
  for (const auto& c : cases) {
    for (Damage d : kDamages) {
      SCOPED_TRACE(std::string(c.rel) + " " + Reason(d, c.bound));
      Fresh();
      Spoil(c.rel, d, c.bound);
      // The questions button; once the error is answered, the first release only shows the
      // pointer again (the failed command left it hidden), the second runs its button.
      RunPromptly("wait 300\nclick 500 280\nanswer OK\n" + std::string(c.next_click) + "\n" + c.next_click + "\n");
      const std::string message = "Cannot open file " + Root() + "/" + c.rel + ": " + Reason(d, c.bound) + ".";
      EXPECT_EQ(boxes_, std::vector<std::string>{message});
      EXPECT_EQ(Traced("message"), std::vector<std::string>{message});
      EXPECT_EQ(Commands(), (std::vector<int>{1, 2, 3, 18, c.next_command, 157}));
      EXPECT_EQ(Traced("background").back(), c.next_background);
    }
  }
}

TEST_F(TitleFilesTest, ADamagedClickSoundIsReportedAndTheTitleStaysOnTheSplash) {
  for (Damage d : kDamages) {
    SCOPED_TRACE(Reason(d, platform::kMaxSoundBytes));
    Fresh();
    Spoil("audio/click.wav", d, platform::kMaxSoundBytes);
    RunPromptly("wait 300\nanswer OK\n");
    const std::string message = "Cannot open file " + Root() + "/audio/click.wav: " + Reason(d, platform::kMaxSoundBytes) + ".";
    EXPECT_EQ(boxes_, std::vector<std::string>{message});
    EXPECT_EQ(Commands(), (std::vector<int>{1, 157}));
    EXPECT_TRUE(video.plays.empty());
  }
}

// The configuration file is read as the platform's profile functions read one: a file that
// cannot be read gives the defaults, silently, as a missing one does.
TEST_F(TitleFilesTest, ADamagedConfigurationFileCountsAsMissing) {
  struct Case {
    std::optional<Damage> damage;  // none: the file at exactly its bound
    const char* drive;
  } cases[] = {{Damage::Fifo, "d"}, {Damage::LinkToZero, "d"}, {Damage::Oversized, "d"}, {std::nullopt, "e"}};
  for (const auto& c : cases) {
    Fresh();
    fs::create_directories(root_ / "drives" / "e");
    WriteFile("drives/e/intro.avi", "x");
    WriteFile("velmor.INI", "[CDROM]\r\ndrive=E:\r\n");
    if (c.damage) {
      Spoil("velmor.INI", *c.damage, platform::kMaxProfileBytes);
    } else {
      ASSERT_EQ(::truncate((root_ / "velmor.INI").c_str(), static_cast<off_t>(platform::kMaxProfileBytes)), 0);
    }
    RunPromptly("wait 300\n");
    EXPECT_EQ(video.starts, std::vector<std::string>{Root() + "/drives/" + c.drive + "/intro.avi"}) << c.drive;
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(Commands(), (std::vector<int>{1, 2, 3, 157}));
  }
}

TEST_F(TitleFilesTest, AQuestionMapErrorQuotesTheLineAsTheTextPanelsShowText) {
  WriteFile("txtfiles/QMap.txt", "1,2\r\n\xB5\xE9\xFC,5\r\n");  // code page 1252
  RunPromptly("wait 300\nclick 500 280\nanswer OK\n");
  const std::string message = "'\u00B5\u00E9\u00FC' is not a valid integer value.";
  EXPECT_EQ(boxes_, std::vector<std::string>{message});
  EXPECT_TRUE(HasLine("message " + message));
}

}  // namespace
}  // namespace tavro::testing
