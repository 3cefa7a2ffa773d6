/*
 * Checks file lookup that ignores case, on a real folder under the system's temporary directory.
 * Each test gets its own folder with the two-byte file FINL_IMS/Splash.BMP and asks for it in
 * other spellings. The lookup must return the spelling on disk, while an error must quote the
 * spelling the caller used.
 */
#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/errors.h"

namespace fs = std::filesystem;
using namespace tavro::platform;

namespace {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep runs at the same time out of each other's folders.
    root_ = fs::temp_directory_path() / ("tavro_files_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "FINL_IMS");
    // The unnamed stream closes at the end of this statement, so the bytes are on file before a
    // test reads them.
    std::ofstream(root_ / "FINL_IMS" / "Splash.BMP") << "xy";
  }
  void TearDown() override { fs::remove_all(root_); }
  std::string Root() const { return root_.string(); }
  fs::path root_;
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
  auto bytes = ReadFileBytes(Root() + "/finl_ims/SPLASH.bmp");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "xy");
  try {
    ReadFileBytes(Root() + "/finl_ims/none.bmp");
    FAIL() << "no error";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open file " + Root() + "/finl_ims/none.bmp");
  }
  // A folder exists under that name but cannot be read as a file, so it gives the same error as a
  // missing one.
  EXPECT_THROW(ReadFileBytes(Root() + "/finl_ims"), EFOpenError);
}

}  // namespace
