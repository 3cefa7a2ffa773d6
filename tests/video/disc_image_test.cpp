// The video read from inside an ISO 9660 image, and the check of a video as --check runs it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "../system/make_iso.h"
#include "../support/temp_dir.h"
#include "fake_video_host.h"
#include "system/iso_image.h"
#include "videolib/ffmpeg/ffmpeg_check.h"
#include "videolib/ffmpeg/ffmpeg_video.h"
#include "test_avi.h"

namespace fs = std::filesystem;
using namespace tavro::platform;
using namespace tavro::test;

namespace {

std::vector<int> Range(int first, int last) {
  std::vector<int> v;
  for (int i = first; i <= last; ++i) v.push_back(i);
  return v;
}

class DiscImageTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(dir_ / "disc"); }

  // An image whose root holds `video` as intro.avi, after another file so that the video
  // does not start the image's data.
  VideoSource Image(const std::string& video, IsoNames names) {
    std::ofstream(dir_ / "disc" / "aaa.txt") << std::string(5000, 'a');
    fs::copy_file(video, dir_ / "disc" / "intro.avi", fs::copy_options::overwrite_existing);
    EXPECT_TRUE(MakeIso(dir_ / "disc", dir_ / "disc.iso", names));
    std::string why;
    auto source = FindFileInIsoImage((dir_ / "disc.iso").string(), "intro.avi", why);
    EXPECT_TRUE(source) << why;
    return source.value_or(VideoSource{});
  }
  std::string Cut(const std::string& path, double keep) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const fs::path out = dir_ / "cut.avi";
    std::ofstream(out, std::ios::binary) << bytes.substr(0, static_cast<size_t>(bytes.size() * keep));
    return out.string();
  }

  const tavro::testing::TempDir dir_{"tavro_image"};
  FakeVideoHost host;
};

TEST_F(DiscImageTest, ASegmentPlaysFromInsideTheImageAsFromTheFile) {
  TestAviDesc desc;
  for (auto names : {IsoNames::Plain, IsoNames::Joliet, IsoNames::RockRidge}) {
    SCOPED_TRACE(Name(names));
    VideoSource source = Image(TestAviPath(desc), names);
    ASSERT_TRUE(source.InImage());
    auto lib = CreateFfmpegVideoLibrary(host, FfmpegVideoOptions{false});
    ASSERT_NE(lib->StartDuckFrom(source), 0);
    host.presented.clear();
    EXPECT_EQ(lib->PlayVideo(13, 27, 0, "QIMN"), 0);
    EXPECT_EQ(host.Numbers(), Range(13, 27));
    // Back to an earlier stretch: the extent seeks as a file does.
    host.presented.clear();
    EXPECT_EQ(lib->PlayVideo(2, 5, 0, "QIMN"), 0);
    EXPECT_EQ(host.Numbers(), Range(2, 5));
    lib->StopDuck();
  }
}

TEST_F(DiscImageTest, OnlyAnAviFileOpensFromTheImage) {
  // A playlist would have FFmpeg open the files it names; inside an image only the AVI
  // demuxer reads, and it opens nothing else.
  const fs::path list = dir_ / "list.m3u8";
  std::ofstream(list) << "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nfile:///etc/hostname\n#EXT-X-ENDLIST\n";
  VideoSource source = Image(list.string(), IsoNames::Plain);
  auto lib = CreateFfmpegVideoLibrary(host, FfmpegVideoOptions{false});
  EXPECT_EQ(lib->StartDuckFrom(source), 0);
  // A source whose extent lies beyond the image's end reads nothing.
  VideoSource beyond = Image(TestAviPath(TestAviDesc{}), IsoNames::Plain);
  beyond.offset += fs::file_size(dir_ / "disc.iso");
  EXPECT_EQ(lib->StartDuckFrom(beyond), 0);
}

TEST_F(DiscImageTest, TheCheckNamesShortCutAndSilentVideos) {
  auto checker = CreateFfmpegVideoChecker();
  TestAviDesc desc;  // 40 frames with sound
  const std::string good = TestAviPath(desc);
  TestAviDesc silent_desc;
  silent_desc.sound = TestSound::None;
  const std::string silent = TestAviPath(silent_desc);
  struct Case {
    std::string name;
    VideoSource source;
    int64_t last_needed;
    std::vector<std::string> problems;
    std::vector<std::string> notes;
  } cases[] = {
      {"complete", VideoSource::File(good), 39, {}, {}},
      {"in an image", Image(good, IsoNames::Plain), 39, {}, {}},
      {"too short", VideoSource::File(good), 45, {"holds 40 frames; the title plays frames up to 45"}, {}},
      // A silent video plays: the user hears of it, but nothing is wrong with the copy.
      {"no sound", VideoSource::File(silent), 39, {}, {"has no sound stream (it plays without sound)"}},
      {"not a video", VideoSource::File((dir_ / "disc" / "aaa.txt").string()), 39,
       {"does not open as a video the player can read (an AVI file with a picture stream)"}, {}},
  };
  for (const auto& c : cases) {
    const auto found = checker->Check(c.source, c.last_needed, false, nullptr);
    EXPECT_EQ(found.problems, c.problems) << c.name;
    EXPECT_EQ(found.notes, c.notes) << c.name;
  }
  // A file cut short still claims all its frames in its header: the check reads on to the
  // last one the title plays.
  const std::string cut = Cut(good, 0.5);
  auto problems = checker->Check(VideoSource::File(cut), 39, false, nullptr).problems;
  ASSERT_FALSE(problems.empty());
  EXPECT_EQ(problems[0].rfind("ends after frame ", 0), 0u) << problems[0];
  EXPECT_NE(problems[0].find("the title plays frames up to 39"), std::string::npos) << problems[0];
}

TEST_F(DiscImageTest, TheFullCheckDecodesEveryFrameAndReportsProgress) {
  auto checker = CreateFfmpegVideoChecker();
  TestAviDesc desc;
  const std::string good = TestAviPath(desc);
  int64_t last_done = -1, last_total = -1;
  auto progress = [&](int64_t done, int64_t total) {
    EXPECT_GE(done, last_done);
    last_done = done;
    last_total = total;
  };
  EXPECT_TRUE(checker->Check(VideoSource::File(good), 39, true, progress).problems.empty());
  EXPECT_EQ(last_done, 40);
  EXPECT_EQ(last_total, 40);

  // Garbage over the middle of the file: those pictures do not decode.
  std::string bytes;
  {
    std::ifstream in(good, std::ios::binary);
    bytes.assign((std::istreambuf_iterator<char>(in)), {});
  }
  const fs::path damaged = dir_ / "damaged.avi";
  for (size_t i = bytes.size() / 3; i < bytes.size() / 2; ++i) bytes[i] = static_cast<char>(i * 7);
  std::ofstream(damaged, std::ios::binary) << bytes;
  auto quick = checker->Check(VideoSource::File(damaged.string()), 39, false, nullptr).problems;
  auto full = checker->Check(VideoSource::File(damaged.string()), 39, true, nullptr).problems;
  EXPECT_GT(full.size(), quick.size()) << "the full check finds what the quick one does not";
}

}  // namespace
