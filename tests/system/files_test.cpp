/*
 * Exercises file lookup and reading against a temporary folder that each test gets afresh, holding
 * one two-byte picture under mixed-case names. Paths asked for in other letter cases must resolve
 * to the spelling on disk, while errors repeat the path as it was asked for. Reads go straight to
 * ReadFileBytes or through Outcome, which turns a byte count or an open error into one string, so
 * that tables of cases can compare it.
 */
#include "system/files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "../support/temp_dir.h"
#include "../support/watchdog.h"
#include "base/errors.h"

namespace fs = std::filesystem;
using namespace tavro::platform;

namespace {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override { root_.Write("FINL_IMS/Splash.BMP", "xy"); }
  std::string Root() const { return root_.string(); }
  const tavro::testing::TempDir root_{"tavro_files"};
};

TEST_F(FilesTest, NamesAreFoundWithoutRegardToCaseComponentByComponent) {
  struct Case { const char* rel; bool found; } cases[] = {
      {"/FINL_IMS/Splash.BMP", true},  {"/finl_ims/splash.bmp", true}, {"/Finl_Ims/SPLASH.bmp", true},
      {"/finl_ims/splash.bm", false},  {"/finl_ims", false},  // a folder is not a file
      {"/nothere/splash.bmp", false},  {"/finl_ims/splash.bmp/x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(FileExists(Root() + c.rel), c.found) << c.rel;
  auto real = FindPathNoCase(Root() + "/finl_ims/splash.bmp");
  ASSERT_TRUE(real);
  EXPECT_EQ(*real, Root() + "/FINL_IMS/Splash.BMP");
}

TEST_F(FilesTest, ReadingAMissingFileNamesTheFullPath) {
  auto bytes = ReadFileBytes(Root() + "/finl_ims/SPLASH.bmp", 16);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "xy");
  try {
    ReadFileBytes(Root() + "/finl_ims/none.bmp", 16);
    // Without this, a call that returned normally would pass, as the check on the message sits in
    // the catch block.
    FAIL() << "no error";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open file " + Root() + "/finl_ims/none.bmp");
  }
  EXPECT_THROW(ReadFileBytes(Root() + "/finl_ims", 16), EFOpenError);
}

// The message of the error that reading `path` raises, or "read N bytes" when it reads.
std::string Outcome(const std::string& path, size_t bound) {
  std::string out;
  // An ordinary open of a FIFO with no writer blocks, so the read runs under a ten-second limit.
  // Only EFOpenError becomes text; another exception leaves the lambda.
  tavro::testing::RunWatched(std::chrono::seconds(10), "reading " + path, [&] {
    try {
      out = "read " + std::to_string(ReadFileBytes(path, bound).size()) + " bytes";
    } catch (const EFOpenError& e) {
      out = e.what();
    }
  });
  return out;
}

TEST_F(FilesTest, OnlyRegularFilesAreReadAndNoneIsWaitedOn) {
  const std::string fifo = Root() + "/FINL_IMS/fifo.bmp";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // /dev/zero never ends and /dev/null ends at once. A reader that only counted bytes would call
  // the first too large and the second empty; both must be refused for their type instead.
  fs::create_symlink("/dev/zero", root_ / "FINL_IMS" / "zero.bmp");
  fs::create_symlink("/dev/null", root_ / "FINL_IMS" / "null.bmp");
  fs::create_directories(root_ / "FINL_IMS" / "dir.bmp");
  for (const char* name : {"fifo.bmp", "ZERO.bmp", "null.bmp", "dir.bmp"}) {
    const std::string path = Root() + "/finl_ims/" + name;
    EXPECT_EQ(Outcome(path, kMaxPictureBytes), "Cannot open file " + path + ": not a regular file");
  }
  // A link to a regular file is read as that file.
  fs::create_symlink(root_ / "FINL_IMS" / "Splash.BMP", root_ / "FINL_IMS" / "link.bmp");
  EXPECT_EQ(Outcome(Root() + "/finl_ims/link.bmp", kMaxPictureBytes), "read 2 bytes");
}

TEST_F(FilesTest, NoMoreThanTheBoundIsRead) {
  const std::string path = Root() + "/FINL_IMS/big.bmp";
  struct Case {
    off_t size;  // sparse: no disk is used
    size_t bound;
    std::string expect;
  } cases[] = {
      {1000, 1000, "read 1000 bytes"},
      {1001, 1000, "Cannot open file " + path + ": larger than 1000 bytes"},
      {0, 0, "read 0 bytes"},
      {1, 0, "Cannot open file " + path + ": larger than 0 bytes"},
      {static_cast<off_t>(kMaxPictureBytes) + 1, kMaxPictureBytes, "Cannot open file " + path + ": larger than 64 MiB"},
      {static_cast<off_t>(kMaxTextBytes), kMaxTextBytes, "read " + std::to_string(kMaxTextBytes) + " bytes"},
      {static_cast<off_t>(kMaxProfileBytes) + 1, kMaxProfileBytes, "Cannot open file " + path + ": larger than 1 MiB"},
  };
  for (const auto& c : cases) {
    // Each case starts from an empty file, so truncate only ever extends it with zeros and nothing
    // is left from the case before.
    std::ofstream(path, std::ios::binary | std::ios::trunc).close();
    ASSERT_EQ(::truncate(path.c_str(), c.size), 0);
    EXPECT_EQ(Outcome(path, c.bound), c.expect) << c.size;
  }
  // A file whose size says nothing of its length (as a file that grows while it is read):
  // the bound still holds, and without a bound in the way it is read to its end.
  EXPECT_EQ(Outcome("/proc/self/maps", 64), "Cannot open file /proc/self/maps: larger than 64 bytes");
  EXPECT_NE(Outcome("/proc/self/maps", kMaxTextBytes), "read 0 bytes");
}

}  // namespace
