// Where the screenshot key saves: the pictures folder named by the user's dirs file, the
// fallbacks, and the file name.
#include "system/user_dirs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "../support/temp_dir.h"

namespace fs = std::filesystem;
using namespace tavro::platform;

namespace {

// Each test works in a temporary folder that stands for the user's home. The home and the config
// folder both reach PicturesDir as arguments, so a test chooses each of them freely.
class UserDirsTest : public ::testing::Test {
 protected:
  std::string Home() const { return home_.string(); }
  // The config folder is a parameter because the tests place the dirs file both in .config and in
  // a folder of their own.
  void WriteDirs(const fs::path& config, const std::string& text) { home_.Write(config / "user-dirs.dirs", text); }
  const tavro::testing::TempDir home_{"tavro_dirs"};
};

TEST_F(UserDirsTest, TheDirsFileNamesTheFolderElsePicturesElseTheCurrentFolder) {
  struct Case {
    const char* name;
    const char* dirs;         // the file in ~/.config, nullptr for none
    bool pictures_exists;     // ~/Pictures is a folder
    const char* expected;     // under the home folder ("" the home itself), or "." for the current folder
  } cases[] = {
      {"$HOME form", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", false, "Bilder"},
      {"the home itself", "XDG_PICTURES_DIR=\"$HOME\"\n", true, ""},
      {"commented out", "# XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", true, "Pictures"},
      {"the later line wins", "XDG_PICTURES_DIR=\"$HOME/a\"\nXDG_PICTURES_DIR=\"$HOME/b\"\n", false, "b"},
      {"other folders only", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", false, "."},
      {"escaped characters", "XDG_PICTURES_DIR=\"$HOME/my \\\"shots\\\"\"\n", false, "my \"shots\""},
      {"a relative path is no entry", "XDG_PICTURES_DIR=\"Bilder\"\n", true, "Pictures"},
      {"unquoted is no entry", "XDG_PICTURES_DIR=$HOME/Bilder\n", false, "."},
      {"no file, a Pictures folder", nullptr, true, "Pictures"},
      {"nothing at all", nullptr, false, "."},
  };
  // Each case starts from an emptied home. The case "the home itself" leaves a Pictures folder
  // behind, which would turn the "." expected by "other folders only" into Pictures.
  for (const Case& c : cases) {
    home_.Clear();
    if (c.dirs) WriteDirs(home_ / ".config", c.dirs);
    if (c.pictures_exists) fs::create_directories(home_ / "Pictures");
    const std::string got = PicturesDir(Home(), "");
    // The home itself is compared with Home(), since joining an empty path would add a trailing
    // slash and the strings would differ.
    const std::string want = std::string(c.expected) == "." ? "."
                             : *c.expected == '\0'          ? Home()
                                                            : (home_ / c.expected).string();
    EXPECT_EQ(got, want) << c.name;
    // The test makes no folder but Pictures, so for "Bilder" or "b" this check passes only if
    // PicturesDir created it.
    if (want != ".") {
      EXPECT_TRUE(fs::is_directory(got)) << c.name << ": the folder is made when missing";
    }
  }
}

// The two files name different folders, so the result tells which file was read: "abs" for the one
// in cfg, "default" for the one in .config.
TEST_F(UserDirsTest, AnAbsoluteConfigHomeIsWhereTheFileIsReadAndARelativeOneIsIgnored) {
  WriteDirs(home_ / "cfg", "XDG_PICTURES_DIR=\"" + (home_ / "abs").string() + "\"\n");
  WriteDirs(home_ / ".config", "XDG_PICTURES_DIR=\"$HOME/default\"\n");
  EXPECT_EQ(PicturesDir(Home(), (home_ / "cfg").string()), (home_ / "abs").string());
  // A valid file does lie in cfg beneath the home, so this result shows that the relative name is
  // not resolved against the home.
  EXPECT_EQ(PicturesDir(Home(), "cfg"), (home_ / "default").string());
  EXPECT_EQ(PicturesDir(Home(), ""), (home_ / "default").string());
}

TEST_F(UserDirsTest, AFolderThatCannotBeMadeFallsBack) {
  std::ofstream(home_ / "file") << "x";  // a file where the folder would go
  WriteDirs(home_ / ".config", "XDG_PICTURES_DIR=\"$HOME/file/shots\"\n");
  // Pictures has to exist beforehand: as a fallback it is used but not made, and without it the
  // answer would be the current folder.
  fs::create_directories(home_ / "Pictures");
  EXPECT_EQ(PicturesDir(Home(), ""), (home_ / "Pictures").string());
}

TEST_F(UserDirsTest, ShotsAreNamedByTheLocalTimeAndNeverOverwrite) {
  // tm counts years from 1900 and months from 0, so month 11 is December and appears as 12 in the
  // name.
  std::tm when{};
  when.tm_year = 2026 - 1900;
  when.tm_mon = 11;
  when.tm_mday = 18;
  when.tm_hour = 9;
  when.tm_min = 5;
  when.tm_sec = 7;
  // A negative value lets mktime work out whether summer time applies. A fixed one could shift the
  // hour in some time zones.
  when.tm_isdst = -1;
  const std::time_t t = std::mktime(&when);
  EXPECT_EQ(ShotFileName(t), "tavro-20261218-090507.png");
  // All three calls use the same time, as for shots within one second. The test creates each
  // returned file before it asks again, so the next call finds that name taken and the number goes
  // from none to 2 to 3.
  const std::string first = NewShotPath(Home(), t);
  EXPECT_EQ(first, Home() + "/tavro-20261218-090507.png");
  std::ofstream(first) << "x";
  const std::string second = NewShotPath(Home(), t);
  EXPECT_EQ(second, Home() + "/tavro-20261218-090507-2.png");
  std::ofstream(second) << "x";
  EXPECT_EQ(NewShotPath(Home(), t), Home() + "/tavro-20261218-090507-3.png");
}

}  // namespace
