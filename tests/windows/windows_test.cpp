// What only Windows has: drive letters and the CD drive search, the known folders, UTF-16
// file names under the program's UTF-8 ones, paths past the old 260-character limit.
#include <gtest/gtest.h>

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../support/temp_dir.h"
#include "base/errors.h"
#include "system/disc.h"
#include "system/drives.h"
#include "system/files.h"
#include "system/module.h"
#include "system/read_only_file.h"
#include "system/user_dirs.h"
#include "system/win_text.h"

namespace fs = std::filesystem;
using namespace tavro::platform;

namespace {

// path::string() would convert to the system's code page and could fail on letters outside it.
// u8string() keeps UTF-8, and the copy only turns char8_t into char.
std::string U8(const fs::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

// The reverse of U8. A path built straight from a std::string would be read in the system's code
// page, so the bytes are passed as char8_t.
fs::path FromU8(const std::string& s) { return fs::path(std::u8string(s.begin(), s.end())); }

// Writes through the wide calls themselves, so the test does not lean on the code under test.
void WriteWide(const std::wstring& path, const std::string& bytes) {
  HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  // A failed ASSERT leaves only this helper. The calling test goes on, and its later checks then
  // fail for want of the file.
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << "error " << ::GetLastError();
  DWORD n = 0;
  ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
  ::CloseHandle(h);
  // Checked after the handle is closed, so a short write cannot leave the file open and unshared
  // for the rest of the test.
  ASSERT_EQ(n, bytes.size());
}

// The expected value, asked from the shell directly. It is empty when the call fails.
std::string KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR p = nullptr;
  std::string out;
  if (SUCCEEDED(::SHGetKnownFolderPath(id, 0, nullptr, &p))) out = WideToUtf8(p);
  ::CoTaskMemFree(p);
  return out;
}

// A machine of drives: each letter's kind and, when it holds the video, the folder standing
// for its root.
struct FakeDrive {
  bool cd;
  bool has_video;
};

// Runs the drive search on folders in a temporary directory instead of real drives: Table builds
// the folders and the callbacks, Found runs the search and reduces its answer to a letter.
class DriveSearchTest : public ::testing::Test {
 protected:
  DriveTable Table(const std::map<char, FakeDrive>& drives) {
    DriveTable t;
    for (const auto& [letter, d] : drives) {
      // Bit 0 stands for A, so 'D' sets bit 3, the value 8.
      t.present |= 1u << (letter - 'A');
      const fs::path root = dir_ / std::string(1, letter);
      fs::create_directories(root);
      // Written in upper case while Found asks for "intro.avi", so the match does not rest on
      // equal spelling.
      if (d.has_video) dir_.Write(fs::path(std::string(1, letter)) / "INTRO.AVI", "RIFF");
    }
    // The map is copied into the callback, which then does not depend on the caller's. The count
    // comes first because at() throws for a letter that is not in the map.
    t.is_cd = [drives](char l) { return drives.count(l) && drives.at(l).cd; };
    // Ends in a backslash as a real root such as "D:\" does. The callback uses dir_, so the table
    // must not outlive the fixture.
    t.root = [this](char l) { return U8(dir_ / std::string(1, l)) + "\\"; };
    return t;
  }
  // The letter whose folder the video was found in, or '-'.
  char Found(const std::map<char, FakeDrive>& drives, char configured) {
    auto v = VideoOnDrives(Table(drives), configured, "intro.avi");
    if (!v) return '-';
    const std::string folder = DiscOf(*v);
    // With a closing backslash, as in "...\D\", the letter is the last but one character; without
    // it, the last.
    return folder.back() == '\\' ? folder[folder.size() - 2] : folder.back();
  }
  tavro::testing::TempDir dir_{"tavro_drives"};
};

TEST_F(DriveSearchTest, TheConfiguredDriveFirstThenTheOtherCdDrivesInOrder) {
  struct Case {
    const char* what;
    std::map<char, FakeDrive> drives;
    char configured;
    char found;
  } cases[] = {
      {"the configured drive holds it", {{'D', {true, true}}, {'E', {true, true}}}, 'd', 'D'},
      {"a configured hard disk counts too", {{'D', {false, true}}}, 'D', 'D'},
      {"the configured drive lacks it: the next CD drive", {{'D', {true, false}}, {'E', {true, true}}}, 'd', 'E'},
      {"CD drives only, in letter order", {{'D', {true, false}}, {'F', {false, true}}, {'G', {true, true}}, {'H', {true, true}}}, 'd', 'G'},
      {"a drive before the configured one", {{'C', {false, false}}, {'B', {true, true}}, {'E', {true, false}}}, 'e', 'B'},
      {"the configured drive does not exist", {{'E', {true, true}}}, 'x', 'E'},
      {"no CD drive holds it", {{'C', {false, true}}, {'D', {true, false}}}, 'd', '-'},
      {"no drives at all", {}, 'd', '-'},
  };
  for (const Case& c : cases) {
    // The cases share one directory. Without this, the video the first case puts in D would still
    // be there in the third, which expects D to lack it and E to be found.
    dir_.Clear();
    EXPECT_EQ(Found(c.drives, c.configured), c.found) << c.what;
  }
}

TEST(WindowsDrives, TheSystemTableHasTheSystemDriveAsAFixedDisk) {
  const DriveTable t = SystemDriveTable();
  // C is bit 2. The test takes it for granted that the machine has a C drive and that it is not a
  // CD drive.
  EXPECT_TRUE(t.present & (1u << ('C' - 'A')));
  EXPECT_EQ(t.root('D'), "D:\\");
  EXPECT_FALSE(t.is_cd('C'));
}

TEST(WindowsFolders, SettingsAndPicturesAreTheKnownFolders) {
  const auto appdata = AppDataDir();
  ASSERT_TRUE(appdata.has_value());
  EXPECT_EQ(*appdata, KnownFolder(FOLDERID_RoamingAppData));
  EXPECT_TRUE(FolderExists(*appdata));
  const std::string pictures = PicturesDir();
  EXPECT_EQ(pictures, KnownFolder(FOLDERID_Pictures));
  EXPECT_TRUE(FolderExists(pictures));
  // A shot's name in it is new and in the folder.
  const std::string shot = NewShotPath(pictures, 0);
  // rfind from position 0 can match only at the start, so this is a prefix test. The name is
  // joined with "/" even though the folder itself has backslashes.
  EXPECT_EQ(shot.rfind(pictures + "/tavro-", 0), 0u) << shot;
}

TEST(WindowsFiles, ExecutableDirIsThisProgramsFolder) {
  wchar_t buf[MAX_PATH];
  ASSERT_GT(::GetModuleFileNameW(nullptr, buf, MAX_PATH), 0u);
  EXPECT_EQ(ExecutableDir(), U8(fs::path(buf).parent_path()));
  EXPECT_NE(ExecutableDir().back(), '\\');
}

// A title folder named with letters outside ASCII and a path past 260 characters: every
// way of reading a file finds them.
TEST(WindowsFiles, NonAsciiNamesAndLongPathsAreRead) {
  tavro::testing::TempDir dir("tavro_names");
  const std::string title = U8(dir.path()) + "\\Tïtel Ωmega ドラマ";
  std::string deep = title;
  while (deep.size() < 320) deep += "\\a folder of some length";
  const std::string file = deep + "\\Splash.bmp";
  // size() counts UTF-8 bytes, while Windows counts UTF-16 units. The title's own letters take
  // eight bytes more than units, so the 320 bytes reached above leave a wide margin.
  ASSERT_GT(file.size(), 260u);
  // The "\\?\" prefix lifts the length limit but turns off the rewriting of "/", so deep is built
  // with backslashes only. The result is true only when a folder was really created.
  ASSERT_TRUE(fs::create_directories(FromU8("\\\\?\\" + deep)));
  WriteWide(WidePath(file), "BM picture bytes");

  for (const std::string& f : {title + "\\velmor.INI", file}) {
    // The long file was already written above; only the short one is still to be made.
    if (f != file) WriteWide(WidePath(f), "BM picture bytes");
    SCOPED_TRACE(f.size());
    EXPECT_TRUE(FileExists(f));
    EXPECT_TRUE(FindPathNoCase(f).has_value());
    const auto bytes = ReadFileBytes(f, 1024);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "BM picture bytes");
    auto opened = ReadOnlyFile::Open(f);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->Size(), 16u);
    char got[8] = {};
    int error = 0;
    // The text is 16 bytes long: "BM" and a blank fill 0 to 2, "picture" 3 to 9.
    EXPECT_EQ(opened->ReadAt(3, got, 7, error), 7);
    EXPECT_EQ(std::string(got, 7), "picture");
    // Offset 16 is the end of the file, where a read gives 0 bytes.
    EXPECT_EQ(opened->ReadAt(16, got, 7, error), 0);
  }
  EXPECT_TRUE(FolderExists(deep));
  EXPECT_TRUE(FolderExists(title));
  // Found without regard to case, each component spelled as on the disk.
  EXPECT_EQ(FindPathNoCase(title + "/VELMOR.ini"), title + "/velmor.INI");
  // The video found in such a folder names its disc by that folder.
  WriteWide(WidePath(title + "\\intro.avi"), "RIFF");
  auto video = VideoInFolder(title, "intro.avi");
  ASSERT_TRUE(video.has_value());
  EXPECT_EQ(DiscOf(*video), title);
}

TEST(WindowsFiles, FoldersAndOversizedFilesAreRefused) {
  tavro::testing::TempDir dir("tavro_refuse");
  dir.Write("big.txt", std::string(2000, 'x'));
  fs::create_directories(dir / "folder");
  struct Case {
    std::string path;
    std::string message;
  } cases[] = {
      {dir.P("folder"), "not a regular file"},
      {dir.P("big.txt"), "larger than 1000 bytes"},
      {dir.P("missing.txt"), "Cannot open file"},
  };
  for (const Case& c : cases) {
    try {
      ReadFileBytes(c.path, 1000);
      // Reached only when no exception came; the message names the path that was wrongly accepted.
      ADD_FAILURE() << c.path << " was read";
    } catch (const tavro::platform::EFOpenError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  EXPECT_FALSE(FileExists(dir.P("folder")));
  EXPECT_FALSE(ReadOnlyFile::Open(dir.P("folder")));
  EXPECT_FALSE(ReadOnlyFile::Open(dir.P("missing.txt")));
}

TEST(WindowsFiles, JoinPathTakesEitherSeparator) {
  EXPECT_EQ(JoinPath("C:\\title", "finl_ims"), "C:\\title/finl_ims");
  // A drive root already ends in a separator, so none is added.
  EXPECT_EQ(JoinPath("C:\\", "intro.avi"), "C:\\intro.avi");
  EXPECT_EQ(JoinPath("C:/title/", "x"), "C:/title/x");
}

TEST(WindowsModules, AMissingModuleSaysWhy) {
  EXPECT_EQ(ModuleFileName("tavro_ffmpeg"), "tavro_ffmpeg.dll");
  std::string error;
  // The folder exists, so the missing file is the reason for the failure.
  EXPECT_EQ(LoadModule(ExecutableDir() + "\\no_such_module.dll", error), nullptr);
  EXPECT_FALSE(error.empty());
}

}  // namespace
