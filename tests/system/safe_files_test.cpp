// Safe writes: no link, FIFO or device is ever written through or waited on; a replaced
// file is swapped whole, keeps its permissions and leaves nothing behind.
#include "system/safe_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "../support/temp_dir.h"
#include "../support/watchdog.h"

namespace fs = std::filesystem;
using namespace tavro::platform;

namespace {

class SafeFilesTest : public ::testing::Test {
 protected:
  std::string P(const std::string& rel) const { return dir_.P(rel); }
  std::vector<std::string> Entries(const std::string& rel = "") const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_ / rel)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  mode_t Mode(const std::string& rel) const {
    struct stat st {};
    ::stat(P(rel).c_str(), &st);
    return st.st_mode & 07777;
  }
  const tavro::testing::TempDir dir_{"tavro_safe_files"};
};

TEST_F(SafeFilesTest, AFileWrittenInPlaceIsARegularFileNeverALinkAFifoOrADevice) {
  dir_.Write("victim", "keep");
  fs::create_symlink(dir_ / "victim", dir_ / "link.png");
  fs::create_symlink(dir_ / "nowhere", dir_ / "dangling.png");
  ASSERT_EQ(::mkfifo(P("fifo.png").c_str(), 0600), 0);
  fs::create_directories(dir_ / "dir.png");
  struct Case {
    std::string path, why;
  } refused[] = {
      {P("link.png"), "a symbolic link (not followed)"},
      {P("dangling.png"), "a symbolic link (not followed)"},
      {P("fifo.png"), "not a regular file (a FIFO)"},
      {"/dev/null", "not a regular file (a device)"},
      {P("dir.png"), "a folder"},
  };
  for (const auto& c : refused) {
    std::string error;
    // A FIFO must be refused at once, not waited on until a reader comes.
    bool ok = true;
    tavro::testing::RunWatched(std::chrono::seconds(10), "writing " + c.path,
                               [&] { ok = WriteRegularFile(c.path, "picture", error); });
    EXPECT_FALSE(ok) << c.path;
    EXPECT_EQ(error, "cannot write " + c.path + ": " + c.why);
  }
  EXPECT_EQ(dir_.Read("victim"), "keep");
  EXPECT_FALSE(fs::exists(dir_ / "nowhere"));

  std::string error;
  ASSERT_TRUE(WriteRegularFile(P("shot.png"), "a longer picture", error)) << error;
  ASSERT_TRUE(WriteRegularFile(P("shot.png"), "short", error)) << error;
  EXPECT_EQ(dir_.Read("shot.png"), "short");  // emptied before it is written
}

TEST_F(SafeFilesTest, ReadingTakesRegularFilesOnlyWithinTheBound) {
  dir_.Write("a.ini", "0123456789");
  fs::create_symlink(dir_ / "a.ini", dir_ / "link.ini");
  ASSERT_EQ(::mkfifo(P("fifo.ini").c_str(), 0600), 0);
  std::string error;
  EXPECT_EQ(ReadRegularFile(P("a.ini"), 10, error), "0123456789");
  EXPECT_EQ(ReadRegularFile(P("none.ini"), 10, error), std::nullopt);
  EXPECT_EQ(error, "");
  struct Case {
    std::string rel;
    size_t bound;
    std::string why;
  } refused[] = {
      {"a.ini", 9, "larger than 9 bytes"},
      {"link.ini", 10, "a symbolic link (not followed)"},
      {"fifo.ini", 10, "not a regular file (a FIFO)"},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(ReadRegularFile(P(c.rel), c.bound, error), std::nullopt) << c.rel;
    EXPECT_EQ(error, "cannot read " + P(c.rel) + ": " + c.why);
  }
}

TEST_F(SafeFilesTest, AReplacedFileIsSwappedWholeKeepsItsModeAndThroughALinkItsTargetIsReplaced) {
  dir_.Write("conf/app.ini", "old");
  ::chmod(P("conf/app.ini").c_str(), 0600);
  std::string error;
  ASSERT_TRUE(ReplaceFile(P("conf/app.ini"), "new", error)) << error;
  EXPECT_EQ(dir_.Read("conf/app.ini"), "new");
  EXPECT_EQ(Mode("conf/app.ini"), 0600u);
  EXPECT_EQ(Entries("conf"), std::vector<std::string>{"app.ini"});

  // A link planted under any name a new file could take is never written: the new file is
  // made with O_EXCL under a name of its own.
  dir_.Write("victim", "keep");
  fs::create_symlink(dir_ / "victim", dir_ / "conf" / "app.ini.new");
  ASSERT_TRUE(ReplaceFile(P("conf/app.ini"), "newer", error)) << error;
  EXPECT_EQ(dir_.Read("victim"), "keep");
  EXPECT_EQ(dir_.Read("conf/app.ini"), "newer");

  // The file is a link (into a dotfiles folder, say): its target is replaced, the link stays.
  dir_.Write("dots/real.ini", "linked");
  ::chmod(P("dots/real.ini").c_str(), 0640);
  fs::create_symlink("../dots/real.ini", dir_ / "conf" / "linked.ini");
  ASSERT_TRUE(ReplaceFile(P("conf/linked.ini"), "through", error)) << error;
  EXPECT_TRUE(fs::is_symlink(dir_ / "conf" / "linked.ini"));
  EXPECT_EQ(dir_.Read("dots/real.ini"), "through");
  EXPECT_EQ(Mode("dots/real.ini"), 0640u);
  EXPECT_EQ(Entries("dots"), std::vector<std::string>{"real.ini"});

  // What is not a regular file is refused and left as it was.
  ASSERT_EQ(::mkfifo(P("conf/fifo.ini").c_str(), 0600), 0);
  EXPECT_FALSE(ReplaceFile(P("conf/fifo.ini"), "x", error));
  EXPECT_EQ(error, "cannot write " + P("conf/fifo.ini") + ": not a regular file (a FIFO)");
  fs::create_symlink("loop.ini", dir_ / "conf" / "loop.ini");
  EXPECT_FALSE(ReplaceFile(P("conf/loop.ini"), "x", error));
  EXPECT_NE(error.find("loop"), std::string::npos) << error;
  EXPECT_FALSE(ReplaceFile(P("no/such/folder.ini"), "x", error));
  EXPECT_EQ(Entries("conf"), (std::vector<std::string>{"app.ini", "app.ini.new", "fifo.ini", "linked.ini", "loop.ini"}));
}

TEST_F(SafeFilesTest, AWriteFolderNeverWritesThroughALink) {
  fs::create_directories(dir_ / "outside");
  dir_.Write("outside/victim", "keep");
  dir_.Write("site/old.html", "old");
  fs::create_symlink(dir_ / "outside" / "victim", dir_ / "site" / "title.json");
  fs::create_directory_symlink(dir_ / "outside", dir_ / "site" / "drives");
  std::string error;
  auto site = WriteFolder::Open(P("site"), false, error);
  ASSERT_TRUE(site) << error;
  EXPECT_FALSE(site->Empty());
  EXPECT_TRUE(site->HasFile("old.html"));
  EXPECT_FALSE(site->HasFile("title.json"));  // a link is no file of the folder's
  EXPECT_FALSE(site->HasFile("drives/victim"));
  EXPECT_EQ(site->Read("drives/victim", 100), std::nullopt);

  // A link in a file's place is replaced by the file.
  ASSERT_TRUE(site->Write("title.json", "{}", error)) << error;
  EXPECT_FALSE(fs::is_symlink(dir_ / "site" / "title.json"));
  EXPECT_EQ(dir_.Read("site/title.json"), "{}");
  // A link in a folder's place is refused.
  EXPECT_FALSE(site->Write("drives/d/intro.webm", "video", error));
  EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
  EXPECT_EQ(Entries("outside"), std::vector<std::string>{"victim"});
  EXPECT_EQ(dir_.Read("outside/victim"), "keep");
  for (const char* bad : {"../escape", "/abs", "a/../b", "", "a//b"}) {
    EXPECT_FALSE(site->Write(bad, "x", error)) << bad;
  }
  EXPECT_FALSE(fs::exists(dir_ / "escape"));

  // Folders are made on the way; a copy takes the whole file or a stretch of it.
  dir_.Write("image.iso", "....VIDEO....");
  ASSERT_TRUE(site->Copy("FINL_IMS/m.bmp", P("outside/victim"), error)) << error;
  ASSERT_TRUE(site->Copy("disc/intro.avi", P("image.iso"), error, 4, 5)) << error;
  EXPECT_EQ(dir_.Read("site/FINL_IMS/m.bmp"), "keep");
  EXPECT_EQ(dir_.Read("site/disc/intro.avi"), "VIDEO");
  EXPECT_FALSE(site->Copy("disc/x", P("image.iso"), error, 10, 5));
  EXPECT_FALSE(site->Copy("x", P("site/title.json.none"), error));
  ASSERT_EQ(::mkfifo(P("fifo").c_str(), 0600), 0);
  tavro::testing::RunWatched(std::chrono::seconds(10), "copying a FIFO",
                             [&] { EXPECT_FALSE(site->Copy("x", P("fifo"), error)); });
  EXPECT_EQ(site->Read("disc/intro.avi", 5), "VIDEO");
  EXPECT_EQ(site->Read("disc/intro.avi", 4), std::nullopt);
  EXPECT_TRUE(site->HasFile("disc/intro.avi"));

  // A writer that opens its file by name gets a new one, renamed into place at the end.
  auto temp = site->NewFileFor("disc/intro.webm", error);
  ASSERT_TRUE(temp) << error;
  std::ofstream(*temp) << "webm";
  ASSERT_TRUE(site->Commit(*temp, "disc/intro.webm", error)) << error;
  EXPECT_EQ(dir_.Read("site/disc/intro.webm"), "webm");
  auto dropped = site->NewFileFor("disc/other.webm", error);
  ASSERT_TRUE(dropped);
  site->Discard(*dropped);
  EXPECT_EQ(Entries("site/disc"), (std::vector<std::string>{"intro.avi", "intro.webm"}));
  EXPECT_EQ(site->Written(), 4);
  EXPECT_EQ(site->Replaced(), 1);  // title.json's link
}

}  // namespace
