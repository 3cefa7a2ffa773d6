// Finding the disc: the mount table, folders and ISO 9660 images.
#include "system/disc.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "../support/temp_dir.h"
#include "make_iso.h"
#include "system/iso_image.h"

namespace fs = std::filesystem;
using namespace tavro::platform;

namespace {

class DiscTest : public ::testing::Test {
 protected:
  void Write(const fs::path& rel, const std::string& text) { dir_.Write(rel, text); }
  std::string P(const std::string& rel) const { return dir_.P(rel); }
  const tavro::testing::TempDir dir_{"tavro_disc"};
};

TEST_F(DiscTest, TheMountTableIsReadWithItsEscapes) {
  Write("mounts",
        "/dev/sda1 / ext4 rw,relatime 0 0\n"
        "/dev/sr0 /media/me/VELMOR\\040CD iso9660 ro,nosuid 0 0\n"
        "garbage\n"
        "/dev/sdb1 /run/media/me/USB vfat rw 0 0\n");
  auto table = ReadMountTable(P("mounts"));
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[1].dir, "/media/me/VELMOR CD");
  EXPECT_EQ(table[1].type, "iso9660");
  EXPECT_EQ(table[2].device, "/dev/sdb1");
  EXPECT_TRUE(ReadMountTable(P("none")).empty());
}

TEST_F(DiscTest, MountPointsKeepEveryByteTheKernelDoesNotEscape) {
  // The kernel escapes only a space, tab, newline and backslash; a carriage return, vertical
  // tab or form feed in a mount point is written as it is, and is part of the field.
  Write("mounts",
        "/dev/sr0 /media/u/MY\rDISC iso9660 ro 0 0\n"
        "/dev/sr1 /media/u/A\vB udf ro 0 0\n"
        "/dev/sr2 /media/u/F\fG udf ro 0 0\n"
        "/dev/sr3 /media/u/T\\011N\\012B\\134S\\040E iso9660 ro 0 0\n"
        "/dev/sr4 /media/u/\\1\\9999\\400\\ iso9660 ro 0 0\n");
  struct {
    const char* dir;
    const char* type;
  } want[] = {
      {"/media/u/MY\rDISC", "iso9660"},        {"/media/u/A\vB", "udf"}, {"/media/u/F\fG", "udf"},
      {"/media/u/T\tN\nB\\S E", "iso9660"},  // the four escapes undone
      {"/media/u/\\1\\9999\\400\\", "iso9660"},  // no escape: too short, not octal, past a byte
  };
  auto table = ReadMountTable(P("mounts"));
  ASSERT_EQ(table.size(), std::size(want));
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i].dir, want[i].dir) << i;
    EXPECT_EQ(table[i].type, want[i].type) << i;
  }
  // The disc mounted there is found.
  Write("MY\rDISC/INTRO.AVI", "x");
  Write("mounts", "/dev/sr0 " + P("MY\rDISC") + " iso9660 ro 0 0\n");
  auto v = VideoOnMountedDisc(P("mounts"), "intro.avi");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->file, P("MY\rDISC/INTRO.AVI"));
}

TEST_F(DiscTest, RemovableMediaMntAndDiscFileSystemsMayBeTheDisc) {
  struct Case {
    const char* dir;
    const char* type;
    bool disc;
  } cases[] = {
      {"/media/cdrom", "vfat", true},      {"/run/media/me/DISC", "ext4", true}, {"/mnt", "ext4", true},
      {"/mnt/iso", "fuse.fuseiso", true},  {"/srv/images/velmor", "iso9660", true}, {"/home/x", "udf", true},
      {"/", "ext4", false},                {"/media", "tmpfs", false},         {"/mediafiles", "ext4", false},
      {"/mntx", "ext4", false},            {"/home", "ext4", false},           {"/proc", "proc", false},
  };
  for (const auto& c : cases) EXPECT_EQ(MayBeDisc({"dev", c.dir, c.type}), c.disc) << c.dir << " " << c.type;
}

TEST_F(DiscTest, TheFirstMountedDiscThatHoldsTheVideoIsUsed) {
  // Only file systems that may be a disc count; an ordinary one holding the file is passed over.
  Write("home/intro.avi", "x");
  Write("empty_disc/readme.txt", "x");
  Write("disc/INTRO.AVI", "x");
  Write("second/intro.avi", "x");
  Write("mounts", "/dev/sda1 " + P("home") + " ext4 rw 0 0\n" + "/dev/sr1 " + P("empty_disc") + " iso9660 ro 0 0\n" +
                      "/dev/sr0 " + P("disc") + " udf ro 0 0\n" + "/dev/sr2 " + P("second") + " iso9660 ro 0 0\n");
  auto v = VideoOnMountedDisc(P("mounts"), "intro.avi");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->file, P("disc/INTRO.AVI"));
  EXPECT_FALSE(v->InImage());
  EXPECT_EQ(DiscOf(*v), P("disc"));
  Write("mounts", "/dev/sda1 " + P("home") + " ext4 rw 0 0\n");
  EXPECT_FALSE(VideoOnMountedDisc(P("mounts"), "intro.avi"));
  EXPECT_FALSE(VideoOnMountedDisc(P("no_table"), "intro.avi"));
}

TEST_F(DiscTest, AnImageIsReadWithPlainJolietAndRockRidgeNames) {
  const std::string video(70000, 'v');  // more than one sector, not a whole number of them
  Write("src/intro.avi", video);
  Write("src/OTHER.TXT", "other");
  for (auto names : {tavro::test::IsoNames::Plain, tavro::test::IsoNames::Joliet, tavro::test::IsoNames::RockRidge}) {
    SCOPED_TRACE(tavro::test::Name(names));
    ASSERT_TRUE(tavro::test::MakeIso(dir_ / "src", dir_ / "disc.iso", names));
    EXPECT_TRUE(IsIsoImage(P("disc.iso")));
    std::string why;
    auto v = FindFileInIsoImage(P("disc.iso"), "intro.avi", why);
    ASSERT_TRUE(v) << why;
    ASSERT_TRUE(v->InImage());
    EXPECT_EQ(*v->length, video.size());
    EXPECT_EQ(v->offset % 2048, 0u);
    EXPECT_EQ(DiscOf(*v), P("disc.iso"));
    // The name as the image gives it: the 8.3 name with its version, or the extensions' own.
    EXPECT_EQ(v->name, P("disc.iso") + (names == tavro::test::IsoNames::Plain ? ":/INTRO.AVI;1" : ":/intro.avi"));
    // The extent holds exactly the file's bytes.
    std::ifstream in(P("disc.iso"), std::ios::binary);
    in.seekg(static_cast<std::streamoff>(v->offset));
    std::string got(*v->length, '\0');
    in.read(got.data(), static_cast<std::streamsize>(got.size()));
    EXPECT_EQ(got, video);
    // --cd may name the image as it names a folder.
    auto via_cd = VideoInFolderOrImage(P("disc.iso"), "intro.avi", why);
    ASSERT_TRUE(via_cd);
    EXPECT_EQ(via_cd->offset, v->offset);
  }
}

TEST_F(DiscTest, ImagesWithoutTheVideoAndOtherFilesSayWhy) {
  Write("src/README.TXT", "x");
  ASSERT_TRUE(tavro::test::MakeIso(dir_ / "src", dir_ / "other.iso", tavro::test::IsoNames::Plain));
  Write("big/INTRO.AVI", std::string(300000, 'v'));
  ASSERT_TRUE(tavro::test::MakeIso(dir_ / "big", dir_ / "whole.iso", tavro::test::IsoNames::Plain));
  {
    // An image cut short: the directory is there, the end of the file is not.
    std::string why;
    auto whole = FindFileInIsoImage(P("whole.iso"), "intro.avi", why);
    ASSERT_TRUE(whole) << why;
    std::ifstream in(P("whole.iso"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    Write("cut.iso", bytes.substr(0, whole->offset + *whole->length - 1));
  }
  Write("notes.txt", std::string(40000, 'n'));
  struct Case {
    std::string place;
    std::string why;
  } cases[] = {
      {P("other.iso"), "no intro.avi in the image's root folder"},
      {P("cut.iso"), "the image ends before the end of INTRO.AVI;1"},
      {P("notes.txt"), "not an ISO 9660 image"},
      {P("src"), "the folder holds no intro.avi"},
      {P("nothing"), "there is no such folder or file"},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_FALSE(VideoInFolderOrImage(c.place, "intro.avi", why)) << c.place;
    EXPECT_EQ(why, c.why) << c.place;
  }
  EXPECT_FALSE(IsIsoImage(P("notes.txt")));
  EXPECT_FALSE(IsIsoImage(P("src")));
}

}  // namespace
