// The browser edition's export: the video transcoded to WebM with every frame at its time
// and a key frame every second, and the site's folder with the title's files as they are.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../support/temp_dir.h"
#include "videolib/ffmpeg/av_ptrs.h"
#include "videolib/ffmpeg/picture.h"
#include "videolib/ffmpeg/web_export.h"
#include "videolib/ffmpeg/webm_transcoder.h"
#include "test_avi.h"

namespace fs = std::filesystem;
using namespace tavro;

namespace {

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// What a WebM holds: per video frame its number by time, whether it is a key frame and the
// number drawn in its picture; and the sound stream's codec.
struct WebmContents {
  std::string video_codec, audio_codec;
  std::vector<int64_t> numbers;   // by time
  std::vector<int> drawn;         // read from the pictures
  std::vector<bool> key;
};

WebmContents ReadWebm(const std::string& path, int fps) {
  WebmContents c;
  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return c;
  platform::av::FormatPtr fmt(raw);
  avformat_find_stream_info(raw, nullptr);
  const int vi = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const int ai = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (vi < 0) return c;
  c.video_codec = avcodec_get_name(raw->streams[vi]->codecpar->codec_id);
  if (ai >= 0) c.audio_codec = avcodec_get_name(raw->streams[ai]->codecpar->codec_id);
  const AVCodec* codec = avcodec_find_decoder(raw->streams[vi]->codecpar->codec_id);
  platform::av::CodecPtr dec(avcodec_alloc_context3(codec));
  avcodec_parameters_to_context(dec.get(), raw->streams[vi]->codecpar);
  dec->pkt_timebase = raw->streams[vi]->time_base;
  if (avcodec_open2(dec.get(), codec, nullptr) < 0) return c;
  platform::PictureWriter writer;
  platform::Surface layer(platform::kWindowWidth, platform::kWindowHeight);
  auto pkt = platform::av::NewPacket();
  auto frame = platform::av::NewFrame();
  auto drain = [&] {
    while (avcodec_receive_frame(dec.get(), frame.get()) >= 0) {
      const AVRational tb = raw->streams[vi]->time_base;
      c.numbers.push_back(av_rescale_q_rnd(frame->best_effort_timestamp, tb, AVRational{1, fps}, AV_ROUND_NEAR_INF));
      c.key.push_back(frame->key_frame != 0);
      writer.Draw(frame.get(), layer);
      c.drawn.push_back(test::ReadFrameNumber(layer));
      av_frame_unref(frame.get());
    }
  };
  while (av_read_frame(raw, pkt.get()) >= 0) {
    if (pkt->stream_index == vi && avcodec_send_packet(dec.get(), pkt.get()) >= 0) drain();
    av_packet_unref(pkt.get());
  }
  avcodec_send_packet(dec.get(), nullptr);
  drain();
  return c;
}

TEST(WebExport, TheWebmKeepsEveryFrameAtItsTimeWithAKeyFrameEverySecond) {
#ifdef _WIN32
  GTEST_SKIP() << "not on Windows: reading the WebM back takes FFmpeg's Matroska demuxer and VP9 decoder, "
                  "which the Windows build leaves out (the site tests transcode there)";
#endif
  test::TestAviDesc desc;
  desc.video = test::TestVideo::Mjpeg;
  desc.sound = test::TestSound::ImaAdpcm;
  desc.frames = 50;
  desc.fps = 15;
  const tavro::testing::TempDir dir("tavro_web_export_webm");
  platform::WebmResult result;
  std::string error;
  ASSERT_TRUE(platform::TranscodeToWebm(test::TestAviPath(desc), (dir / "v.webm").string(), result, error)) << error;
  EXPECT_EQ(result.frames, 50);
  EXPECT_EQ(result.last_frame, 49);
  EXPECT_EQ(result.rate_num * 1, 15 * result.rate_den);
  EXPECT_GT(result.sound_samples, 48000 * 3);  // 50 frames at 15 fps: 3.3 s

  const WebmContents c = ReadWebm((dir / "v.webm").string(), 15);
  EXPECT_EQ(c.video_codec, "vp9");
  EXPECT_EQ(c.audio_codec, "opus");
  ASSERT_EQ(c.numbers.size(), 50u);
  for (int n = 0; n < 50; ++n) {
    EXPECT_EQ(c.numbers[n], n) << "frame " << n << " is not at its time";
    EXPECT_EQ(c.drawn[n], n) << "frame " << n << " shows another picture";
    EXPECT_EQ(c.key[n], n % 15 == 0) << "frame " << n;
  }
}

TEST(WebExport, ASourceThatIsNoVideoIsRefusedByName) {
  const tavro::testing::TempDir dir("tavro_web_export_bad");
  std::ofstream(dir / "intro.avi") << "not a video";
  platform::WebmResult result;
  std::string error;
  EXPECT_FALSE(platform::TranscodeToWebm((dir / "intro.avi").string(), (dir / "v.webm").string(), result, error));
  EXPECT_NE(error.find("intro.avi"), std::string::npos) << error;
}

class SiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = base_ / "title";
    web_ = base_ / "web";
    fs::create_directories(root_ / "FINL_IMS");
    fs::create_directories(root_ / "txtfiles");
    fs::create_directories(root_ / "Audio");
    fs::create_directories(web_);
    std::ofstream(root_ / "FINL_IMS" / "m.bmp", std::ios::binary) << "picture";
    std::ofstream(root_ / "txtfiles" / "QMap.txt", std::ios::binary) << "1,2\r\n";
    std::ofstream(root_ / "txtfiles" / "a \"b\".txt", std::ios::binary) << "text";
    std::ofstream(root_ / "Audio" / "CLICK.WAV", std::ios::binary) << "wave";
    std::ofstream(root_ / "velmor.INI", std::ios::binary) << "[CDROM]\r\ndrive=e:\r\n";
    std::ofstream(root_ / "other.txt", std::ios::binary) << "not the title's";
    for (const std::string& f : platform::WebBuildFiles()) std::ofstream(web_ / f, std::ios::binary) << f;
    request_.root = root_.string();
    request_.web_files = web_.string();
    request_.out = (base_ / "site").string();
  }

  const tavro::testing::TempDir base_{"tavro_web_export"};
  fs::path root_, web_;
  platform::WebExport request_;
};

TEST_F(SiteTest, TheTitlesFilesAreCopiedAsTheyAreAndListed) {
  std::string error;
  ASSERT_TRUE(platform::ExportWeb(request_, error)) << error;
  const fs::path site = request_.out;
  EXPECT_EQ(Slurp(site / "FINL_IMS" / "m.bmp"), "picture");
  EXPECT_EQ(Slurp(site / "txtfiles" / "QMap.txt"), "1,2\r\n");
  EXPECT_EQ(Slurp(site / "Audio" / "CLICK.WAV"), "wave");
  EXPECT_EQ(Slurp(site / "velmor.INI"), "[CDROM]\r\ndrive=e:\r\n");
  EXPECT_FALSE(fs::exists(site / "other.txt"));
  for (const std::string& f : platform::WebBuildFiles()) EXPECT_EQ(Slurp(site / f), f);
  const std::string json = Slurp(site / "title.json");
  for (const char* name : {"\"FINL_IMS/m.bmp\"", "\"txtfiles/QMap.txt\"", "\"txtfiles/a \\\"b\\\".txt\"",
                           "\"Audio/CLICK.WAV\"", "\"velmor.INI\""}) {
#ifdef _WIN32
    if (std::string(name).find('b') != std::string::npos) continue;  // no quote can be in a file's name there
#endif
    EXPECT_NE(json.find(name), std::string::npos) << name << " in " << json;
  }
  EXPECT_EQ(json.find("\"video\""), std::string::npos);  // none was asked for
}

TEST_F(SiteTest, TheVideoLiesWhereTheTitleLooksAndIsTranscodedOnce) {
  test::TestAviDesc desc;
  desc.video = test::TestVideo::Mjpeg;
  desc.frames = 20;
  request_.video = test::TestAviPath(desc);
  request_.video_place = "drives/e/intro.avi";
  std::string error;
  ASSERT_TRUE(platform::ExportWeb(request_, error)) << error;
  const fs::path webm = fs::path(request_.out) / "drives" / "e" / "intro.webm";
  ASSERT_TRUE(fs::is_regular_file(webm));
  const std::string json = Slurp(fs::path(request_.out) / "title.json");
  EXPECT_NE(json.find("\"video\": {\"path\": \"drives/e/intro.avi\", \"webm\": \"drives/e/intro.webm\", "
                      "\"rate\": [15, 1], \"frames\": 20}"),
            std::string::npos)
      << json;
  const auto written = fs::last_write_time(webm);
  std::vector<std::string> log;
  ASSERT_TRUE(platform::ExportWeb(request_, error, [&](const std::string& m) { log.push_back(m); })) << error;
  EXPECT_EQ(fs::last_write_time(webm), written);
  EXPECT_EQ(Slurp(fs::path(request_.out) / "title.json"), json);
}

// The video is opened as the title opens it: an AVI and that file only. A playlist in its
// place names another video, which must not end up in the public site.
TEST_F(SiteTest, AVideoThatIsAPlaylistIsRefusedAndWhatItNamesIsNotTranscoded) {
  test::TestAviDesc desc;
  desc.video = test::TestVideo::Mjpeg;
  desc.frames = 10;
  const std::string other = test::TestAviPath(desc);
  const std::string hls = "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10.0,\n";
  for (const std::string& list : {hls + other + "\n#EXT-X-ENDLIST\n", hls + "file://" + other + "\n#EXT-X-ENDLIST\n",
                                   "ffconcat version 1.0\nfile '" + other + "'\n"}) {
    fs::remove_all(request_.out);
    std::ofstream(root_ / "intro.avi") << list;
    request_.video = (root_ / "intro.avi").string();
    request_.video_place = "drives/e/intro.avi";
    std::string error;
    EXPECT_FALSE(platform::ExportWeb(request_, error)) << list;
    EXPECT_NE(error.find("intro.avi"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(fs::path(request_.out) / "drives" / "e" / "intro.webm")) << list;
  }
}

// A link among the title's files may point anywhere: nothing is written outside the site
// and the file it names is not published, under its own name or the link's.
TEST_F(SiteTest, SymbolicLinksAreNotFollowed) {
#ifdef _WIN32
  GTEST_SKIP() << "not on Windows: symbolic links need a privilege there";
#endif
  const fs::path outside = base_ / "elsewhere";
  fs::create_directories(outside / "deep");
  std::ofstream(outside / "secret.bmp") << "secret";
  std::ofstream(outside / "deep" / "QMap.txt") << "secret";
  fs::remove_all(root_ / "txtfiles");
  fs::create_directory_symlink(outside / "deep", root_ / "txtfiles");
  fs::create_symlink(outside / "secret.bmp", root_ / "FINL_IMS" / "a.bmp");
  fs::remove(root_ / "Audio" / "CLICK.WAV");
  fs::create_symlink(outside / "secret.bmp", root_ / "Audio" / "CLICK.WAV");
  // The site's folder sits one level below base_, so a name made from a link's target
  // ("../elsewhere/secret.bmp") would land beside it.
  request_.out = (base_ / "out" / "site").string();
  std::vector<std::string> log;
  std::string error;
  ASSERT_TRUE(platform::ExportWeb(request_, error, [&](const std::string& m) { log.push_back(m); })) << error;
  const fs::path site = request_.out;
  EXPECT_EQ(Slurp(site / "FINL_IMS" / "m.bmp"), "picture");  // the real files still go
  EXPECT_FALSE(fs::exists(site / "FINL_IMS" / "a.bmp"));
  EXPECT_FALSE(fs::exists(site / "Audio" / "CLICK.WAV"));
  EXPECT_FALSE(fs::exists(base_ / "out" / "elsewhere"));
  EXPECT_FALSE(fs::exists(base_ / "out" / "secret.bmp"));
  for (const auto& e : fs::recursive_directory_iterator(base_ / "out")) {
    if (e.is_regular_file()) {
      EXPECT_NE(Slurp(e.path()), "secret") << e.path();
    }
  }
  const std::string json = Slurp(site / "title.json");
  EXPECT_EQ(json.find("a.bmp"), std::string::npos) << json;
  EXPECT_EQ(json.find("CLICK"), std::string::npos) << json;
  EXPECT_EQ(json.find("QMap"), std::string::npos) << json;
  EXPECT_EQ(json.find(".."), std::string::npos) << json;
  bool said = false;
  for (const auto& m : log) said = said || (m.find("a.bmp") != std::string::npos && m.find("symbolic link") != std::string::npos);
  EXPECT_TRUE(said) << "the skipped link is not named";
}

TEST_F(SiteTest, AMissingBrowserBuildIsNamed) {
  fs::remove(web_ / "tavro.wasm");
  std::string error;
  EXPECT_FALSE(platform::ExportWeb(request_, error));
  EXPECT_NE(error.find("tavro.wasm"), std::string::npos) << error;
  EXPECT_NE(error.find("scripts/tavro web"), std::string::npos) << error;
}

}  // namespace
