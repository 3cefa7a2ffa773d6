// Start-up finds the disc: the drive's folder, a mounted disc, a disc image given by --cd.
#include <gtest/gtest.h>
#include "../support/skip.h"

#include <gmock/gmock.h>

#include "../system/make_iso.h"
#include "title_fixture.h"

namespace tavro::testing {
namespace {

using ::testing::ElementsAre;

// Runs the title's start-up against folders, mount tables and ISO images made under the fixture's
// root, and checks where the intro video is taken from. Each test first arranges the files and
// options, since the search happens during start-up, and then calls Start, or Build and Run with
// scripted answers. The results are read from three places that must agree: the trace's disc and
// message lines, the scripted video's starts, and the form's VideoPath.
class DiscStartupTest : public TitleTest {
 protected:
  std::string Path(const std::string& rel) const { return Root() + "/" + rel; }
  void Mounts(const std::string& table) {
    WriteFile("mounts", table);
    options.mount_table = Path("mounts");
  }
  // The trace line naming the disc, and where it came in the order of events.
  std::vector<std::string> DiscLines() const { return Traced("disc"); }
};

TEST_F(DiscStartupTest, WithoutTheVideoInTheDriveFolderAMountedDiscIsUsed) {
  TAVRO_SKIP_ON_WINDOWS(TAVRO_MOUNT_TABLE);
  RemoveFile("drives/d/intro.avi");
  WriteFile("home/intro.avi", "an ordinary file system is no disc");
  WriteFile("cdrom/INTRO.AVI", "x");
  // The ext4 row comes first and its folder also holds the video, so a search that ignored the
  // file system type would pick home. The upper-case INTRO.AVI on the iso9660 row must still
  // match.
  Mounts("/dev/sda1 " + Path("home") + " ext4 rw 0 0\n/dev/sr0 " + Path("cdrom") + " iso9660 ro 0 0\n");
  Start();
  EXPECT_TRUE(Traced("message").empty());
  EXPECT_EQ(video.starts, std::vector<std::string>{Path("cdrom/INTRO.AVI")});
  EXPECT_EQ(form().VideoPath, Path("cdrom/INTRO.AVI"));
  EXPECT_EQ(DiscLines(), std::vector<std::string>{Path("cdrom")});
  EXPECT_EQ(trace.Lines().front(), "disc " + Path("cdrom"));  // before the first command
}

TEST_F(DiscStartupTest, TheDriveFolderComesBeforeTheMountedDiscs) {
  WriteFile("cdrom/intro.avi", "x");
  Mounts("/dev/sr0 " + Path("cdrom") + " iso9660 ro 0 0\n");
  Start();
  EXPECT_EQ(video.starts, std::vector<std::string>{Path("drives/d/intro.avi")});
  EXPECT_EQ(DiscLines(), std::vector<std::string>{Path("drives/d")});
}

TEST_F(DiscStartupTest, TheCdOptionMayNameADiscImage) {
  TAVRO_SKIP_ON_WINDOWS(TAVRO_IMAGE_MAKER);
  WriteFile("src/intro.avi", std::string(5000, 'v'));
  ASSERT_TRUE(test::MakeIso(root_ / "src", root_ / "velmor.iso", test::IsoNames::Plain));
  options.cd_dir = Path("velmor.iso");
  Mounts("/dev/sr0 " + Path("drives/d") + " iso9660 ro 0 0\n");  // not looked at: --cd is given
  Start();
  ASSERT_EQ(video.sources.size(), 1u);
  EXPECT_TRUE(video.sources[0].InImage());
  EXPECT_EQ(video.sources[0].file, Path("velmor.iso"));
  // The length is the file's own 5000 bytes, not the 6144 of the three 2048-byte sectors it fills
  // in the image.
  EXPECT_EQ(*video.sources[0].length, 5000u);
  EXPECT_EQ(form().VideoPath, Path("velmor.iso") + ":/INTRO.AVI;1");
  EXPECT_EQ(DiscLines(), std::vector<std::string>{Path("velmor.iso")});
  EXPECT_TRUE(form().LibraryStarted);
}

TEST_F(DiscStartupTest, NoDiscAnywhereAsksForItAsTheTitleDoes) {
  TAVRO_SKIP_ON_WINDOWS(TAVRO_IMAGE_MAKER);
  RemoveFile("drives/d/intro.avi");
  WriteFile("cdrom/readme.txt", "another disc");
  WriteFile("src/other.txt", "x");
  ASSERT_TRUE(test::MakeIso(root_ / "src", root_ / "other.iso", test::IsoNames::Plain));
  struct Case {
    const char* name;
    std::string cd;
  } cases[] = {{"a mounted disc without the video", ""}, {"an image without it", Path("other.iso")}};
  for (const auto& c : cases) {
    // Both cases share one fixture, so the trace and the video record are emptied, or the second
    // case would also count the first one's lines.
    trace.ClearLines();
    video = ScriptedVideo{};
    options.cd_dir = c.cd;
    Mounts("/dev/sr0 " + Path("cdrom") + " iso9660 ro 0 0\n");
    // The first OK searches again and finds nothing, so the request returns. Cancel then leads to
    // the failure box, which the last OK closes: three messages in all.
    Build("answer OK\nanswer Cancel\nanswer OK\n");
    Run();
    EXPECT_THAT(Traced("message"), ElementsAre("Please insert Velmor CD into the CD drive",
                                               "Please insert Velmor CD into the CD drive", "Setup failed. Exiting"))
        << c.name;
    EXPECT_TRUE(DiscLines().empty()) << c.name;
    EXPECT_TRUE(video.starts.empty()) << c.name;
  }
}

TEST_F(DiscStartupTest, ADiscMountedWhileTheBoxShowsIsFoundOnOK) {
  TAVRO_SKIP_ON_WINDOWS(TAVRO_MOUNT_TABLE);
  RemoveFile("drives/d/intro.avi");
  Mounts("");
  backend.on_wait = [&] {
    // The wait hook can run many times. The cdrom folder doubles as the done mark, so the disc is
    // mounted and Enter pushed just once, and not before a box is up.
    if (app && app->CurrentBox() && !std::filesystem::exists(root_ / "cdrom")) {
      WriteFile("cdrom/INTRO.AVI", "x");
      // Only the file is rewritten, as the options already point at it. The new row can be found
      // only if OK reads the table again.
      WriteFile("mounts", "/dev/sr0 " + Path("cdrom") + " udf ro 0 0\n");
      backend.Push(platform::Event{platform::EventType::Key, 0, 0, platform::MouseButton::Left, platform::kKeyEnter});
    }
  };
  Start();
  backend.on_wait = nullptr;
  EXPECT_EQ(Traced("message").size(), 1u);
  EXPECT_EQ(video.starts, std::vector<std::string>{Path("cdrom/INTRO.AVI")});
  EXPECT_EQ(DiscLines(), std::vector<std::string>{Path("cdrom")});
}

}  // namespace
}  // namespace tavro::testing
