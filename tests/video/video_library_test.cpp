// The video library on FFmpeg, driven through a fake host with a virtual clock.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "../support/temp_dir.h"
#include "fake_video_host.h"
#include "backend/events.h"
#include "videolib/ffmpeg/ffmpeg_video.h"
#include "test_avi.h"

namespace fs = std::filesystem;
using namespace tavro::platform;
using namespace tavro::test;

namespace {

constexpr int64_t kFrameUs = 1'000'000 / 15;

std::vector<int> Range(int first, int last) {
  std::vector<int> v;
  for (int i = first; i <= last; ++i) v.push_back(i);
  return v;
}

bool StrictlyIncreasing(const std::vector<int>& v) {
  for (size_t i = 1; i < v.size(); ++i)
    if (v[i] <= v[i - 1]) return false;
  return true;
}

// The shift (in samples) at which the played sound best matches the track from
// `first_sample`, and the mean error there.
int BestShift(const std::vector<int16_t>& got, int64_t first_sample, int rate, int max_shift, bool eight_bit,
              double& error) {
  const size_t n = std::min<size_t>(got.size(), 3000);
  int best = 0;
  error = 1e18;
  for (int shift = -max_shift; shift <= max_shift; ++shift) {
    double sum = 0;
    for (size_t j = 0; j < n; ++j) {
      int expected = TestSoundSample(first_sample + static_cast<int64_t>(j) + shift, rate);
      if (eight_bit) expected = (expected >> 8) * 256;  // as 8-bit samples come back
      sum += std::abs(got[j] - expected);
    }
    const double mean = n ? sum / static_cast<double>(n) : 1e18;
    if (mean < error) {
      error = mean;
      best = shift;
    }
  }
  return best;
}

Event KeyEvent(int key) {
  Event ev;
  ev.type = EventType::Key;
  ev.key = key;
  return ev;
}

class VideoLibraryTest : public ::testing::Test {
 protected:
  void TearDown() override {
    EXPECT_FALSE(host.called_from_other_thread) << "the host was called from a thread of the library";
    EXPECT_EQ(host.begin_calls, host.end_calls);
    EXPECT_FALSE(host.layer_shown);
    EXPECT_FALSE(host.layer_of_another_size);
    EXPECT_EQ(host.sound->opened, host.sound->closed);
  }
  std::unique_ptr<FfmpegVideoLibrary> Start(const TestAviDesc& desc, bool paced) {
    auto lib = CreateFfmpegVideoLibrary(host, FfmpegVideoOptions{paced});
    const std::string path = TestAviPath(desc);
    EXPECT_NE(lib->StartDuck(path.c_str(), nullptr, 0), 0) << path;
    return lib;
  }
  FakeVideoHost host;
};

// Every codec of the era, with every kind of sound: the segment starts on exactly its first
// frame (three frames after a key frame), ends on its last, and its sound starts at the
// first frame's time.
class CodecTest : public VideoLibraryTest, public ::testing::WithParamInterface<std::tuple<TestVideo, TestSound>> {};

TEST_P(CodecTest, PlaysExactlyTheSegmentWithItsSound) {
  TestAviDesc desc;
  desc.video = std::get<0>(GetParam());
  desc.sound = std::get<1>(GetParam());
  {
    auto lib = Start(desc, /*paced=*/true);
    EXPECT_EQ(lib->PlayVideo(13, 27, 0, "QIMN"), 0);
    EXPECT_EQ(host.Numbers(), Range(13, 27));
    EXPECT_EQ(lib->LastPlayStats().dropped, 0);
    if (desc.sound == TestSound::None) {
      EXPECT_EQ(host.sound->opened, 0);
    } else {
      ASSERT_EQ(host.sound->opened, 1);
      EXPECT_EQ(host.sound->desc.rate, desc.sample_rate);
      EXPECT_EQ(host.sound->desc.channels, 1);
      const int per_frame = desc.sample_rate / desc.fps;
      EXPECT_EQ(host.sound->samples.size(), static_cast<size_t>(15 * per_frame));
      double error = 0;
      const int shift = BestShift(host.sound->samples, 13 * per_frame, desc.sample_rate, 2 * per_frame,
                                  desc.sound == TestSound::Pcm8, error);
      EXPECT_EQ(shift, 0) << "sound out of step by " << shift << " samples";
      EXPECT_LT(error, 400) << "the sound is not the track";
    }
  }
  host.presented.clear();
  auto lib = Start(desc, /*paced=*/false);
  EXPECT_EQ(lib->PlayVideo(13, 27, 0, "QIMN"), 0);
  EXPECT_EQ(host.Numbers(), Range(13, 27));
}

INSTANTIATE_TEST_SUITE_P(Era, CodecTest,
                         ::testing::Combine(::testing::Values(TestVideo::Cinepak, TestVideo::MsVideo1,
                                                              TestVideo::Mjpeg, TestVideo::Mpeg4, TestVideo::Raw),
                                            ::testing::Values(TestSound::None, TestSound::Pcm8, TestSound::Pcm16,
                                                              TestSound::ImaAdpcm, TestSound::MsAdpcm)),
                         [](const auto& param_info) {
                           return std::string(Name(std::get<0>(param_info.param))) + "_" +
                                  Name(std::get<1>(param_info.param));
                         });

TEST_F(VideoLibraryTest, SegmentBoundaries) {
  struct Case {
    int32_t start, end;
    std::vector<int> shown;
  } cases[] = {
      {0, 0, {0}},
      {0, 39, Range(0, 39)},
      {9, 11, {9, 10, 11}},     // across a key frame
      {17, 17, {17}},           // one frame, seven after its key frame
      {39, 39, {39}},           // the last frame
      {30, 100, Range(30, 39)}, // an end past the last frame plays to the last
      {-5, 3, Range(0, 3)},
      {40, 50, {}},             // a start past the last frame
      {1000, 2000, {}},
      {20, 10, {}},             // start after end
      {5, -1, {}},
  };
  TestAviDesc desc;
  auto lib = Start(desc, false);
  for (const auto& c : cases) {
    host.presented.clear();
    const int begins = host.begin_calls;
    EXPECT_EQ(lib->PlayVideo(c.start, c.end, 0, "QIMN"), 0) << c.start << ".." << c.end;
    EXPECT_EQ(host.Numbers(), c.shown) << c.start << ".." << c.end;
    if (c.shown.empty()) {
      EXPECT_EQ(host.begin_calls, begins) << "nothing to play, yet the layer was shown";
    }
  }
}

TEST_F(VideoLibraryTest, KeysEndPlayback) {
  Event quit;
  quit.type = EventType::Quit;
  struct Case {
    const char* keys;
    std::vector<Event> events;  // delivered after the third picture
    int32_t result;
    bool stops;  // ends at once (else plays to the end)
  } cases[] = {
      {"QIMN", {KeyEvent('N')}, 'N', true},
      {"QIMN", {KeyEvent('n')}, 'N', true},  // either case, the result upper-case
      {"QIMN", {KeyEvent('I')}, 'I', true},
      {"QIMN", {KeyEvent('q')}, 'Q', true},
      {"QIMN", {KeyEvent('X')}, 0, false},   // not allowed: ignored
      {"QIMN", {KeyEvent('X'), KeyEvent('m')}, 'M', true},
      {"QIMN", {KeyEvent(kKeyEscape)}, 0, true},
      {"QIMN", {KeyEvent(kKeyEnter)}, 0, false},
      {"QIMN", {quit}, 'Q', true},
      {"QM", {KeyEvent('N')}, 0, false},
      {"QM", {KeyEvent('m')}, 'M', true},
      {"", {KeyEvent('Q')}, 0, false},
      {"", {quit}, 'Q', true},  // a close request ends any segment
  };
  TestAviDesc desc;
  desc.sound = TestSound::None;
  for (bool paced : {false, true}) {
    auto lib = Start(desc, paced);
    for (const auto& c : cases) {
      host.presented.clear();
      for (const Event& ev : c.events) host.ScriptAfter(3, ev);
      EXPECT_EQ(lib->PlayVideo(0, 29, 0, c.keys), c.result) << c.keys << " paced " << paced;
      EXPECT_EQ(host.Numbers().size(), c.stops ? 3u : 30u) << c.keys << " paced " << paced;
    }
  }
}

TEST_F(VideoLibraryTest, KeyWhileTheLastPictureIsHeld) {
  TestAviDesc desc;
  auto lib = Start(desc, true);
  host.ScriptKeyAfter(5, 'I');
  EXPECT_EQ(lib->PlayVideo(10, 14, 0, "QIMN"), 'I');
  EXPECT_EQ(host.Numbers(), Range(10, 14));
}

// With sound, each picture comes up at its time on the card's clock, also when the card
// runs slow or fast against the system clock; without sound, on the system clock; the call
// returns when the segment's time is over.
TEST_F(VideoLibraryTest, PicturesKeepTime) {
  struct Case {
    const char* name;
    TestSound sound;
    bool device;
    int chunk;
    double card_speed;
  } cases[] = {
      {"sound, small chunks", TestSound::Pcm16, true, 128, 1.0},
      {"sound, large chunks", TestSound::Pcm16, true, 2048, 1.0},
      {"sound, card 1% slow", TestSound::Pcm16, true, 256, 0.99},
      {"sound, card 1% fast", TestSound::ImaAdpcm, true, 512, 1.01},
      {"sound but no device", TestSound::Pcm16, false, 256, 1.0},
      {"no sound", TestSound::None, true, 256, 1.0},
  };
  for (const auto& c : cases) {
    TestAviDesc desc;
    desc.sound = c.sound;
    host.presented.clear();
    host.give_audio = c.device;
    host.audio_chunk = c.chunk;
    host.audio_speed = c.card_speed;
    auto lib = Start(desc, true);
    const int64_t start = host.now_us;
    EXPECT_EQ(lib->PlayVideo(5, 34, 0, "QIMN"), 0) << c.name;
    const auto& stats = lib->LastPlayStats();
    EXPECT_EQ(host.Numbers(), Range(5, 34)) << c.name;
    EXPECT_EQ(stats.dropped, 0) << c.name;
    const bool with_sound = c.sound != TestSound::None && c.device;
    EXPECT_EQ(stats.audio_clock, with_sound) << c.name;
    const int64_t first_at = host.presented.front().at_us;
    const double speed = with_sound ? c.card_speed : 1.0;  // the pictures follow the card
    for (const auto& p : host.presented) {
      const auto expected = static_cast<double>(first_at) + static_cast<double>((p.number - 5) * kFrameUs) / speed;
      // A card off the system clock is followed in steps of its chunks: a looser bound.
      EXPECT_NEAR(static_cast<double>(p.at_us), expected, c.card_speed == 1.0 ? 3'000 : 6'000)
          << c.name << " frame " << p.number;
      if (with_sound) {
        // What the card sounds as the picture comes up belongs to that picture.
        const double heard_us = static_cast<double>(p.heard) * 1e6 / desc.sample_rate;
        EXPECT_NEAR(heard_us, static_cast<double>((p.number - 5) * kFrameUs), 10'000) << c.name << " frame " << p.number;
      }
    }
    const auto segment_us = static_cast<int64_t>(static_cast<double>(30 * kFrameUs) / speed);
    EXPECT_GE(host.now_us - first_at, segment_us - 3'000) << c.name << ": returned before the segment's end";
    EXPECT_LT(host.now_us - start, segment_us + 500'000) << c.name;
    if (with_sound) {
      EXPECT_EQ(host.sound->samples.size(), 30u * 735u) << c.name;
    }
  }
}

// Space or P stops the pictures and the sound at once and the same key goes on from there:
// after ten pauses, each longer than the card may stall, every picture still comes up at
// its time with its own sound, none is dropped and none is shown while paused.
TEST_F(VideoLibraryTest, PausesHoldPicturesAndSoundAndResumeInStep) {
  struct Case {
    const char* name;
    TestSound sound;
    int pauses;
    int64_t pause_us;
  } cases[] = {
      // Each pause longer than the card may take nothing (PlaybackClock::kSoundStallUs).
      {"on the card's clock", TestSound::Pcm16, 10, 700'000},
      {"on the system clock", TestSound::None, 10, 700'000},
      // Longer than any picture may stay up.
      {"a long pause", TestSound::Pcm16, 1, kLongestFrameUs + 2'000'000},
      {"a long pause on the system clock", TestSound::None, 1, kLongestFrameUs + 2'000'000},
  };
  constexpr int64_t kPlayUs = 400'000;  // played between two pauses
  for (const Case& c : cases) {
    const int kPauses = c.pauses;
    const int64_t kPauseUs = c.pause_us;
    TestAviDesc desc;
    desc.sound = c.sound;
    desc.frames = 90;
    host.presented.clear();
    host.pauses.clear();
    auto lib = Start(desc, true);
    const int64_t t0 = host.now_us;
    for (int i = 0; i < kPauses; ++i) {
      const int64_t at = t0 + 300'000 + i * (kPlayUs + kPauseUs);
      const int key = i % 2 ? 'P' : kKeySpace;
      host.ScriptAtUs(at, KeyEvent(key));
      host.ScriptAtUs(at + kPauseUs, KeyEvent(key));
    }
    EXPECT_EQ(lib->PlayVideo(5, 84, 0, "QIMN"), 0) << c.name << ": a pause never ends the segment";
    const auto& stats = lib->LastPlayStats();
    EXPECT_EQ(host.Numbers(), Range(5, 84)) << c.name;
    EXPECT_EQ(stats.dropped, 0) << c.name << ": nothing to catch up after a pause";
    const bool with_sound = c.sound != TestSound::None;
    EXPECT_EQ(stats.audio_clock, with_sound) << c.name << ": the card still leads after ten pauses";

    ASSERT_EQ(host.pauses.size(), 2u * kPauses) << c.name;
    for (int i = 0; i < kPauses; ++i) {
      const auto& pause = host.pauses[static_cast<size_t>(2 * i)];
      const auto& resume = host.pauses[static_cast<size_t>(2 * i + 1)];
      ASSERT_TRUE(pause.paused && !resume.paused) << c.name;
      EXPECT_EQ(pause.at_us, t0 + 300'000 + i * (kPlayUs + kPauseUs)) << c.name << ": at once";
      EXPECT_EQ(resume.at_us - pause.at_us, kPauseUs) << c.name;
      for (const auto& p : host.presented)
        EXPECT_FALSE(p.at_us > pause.at_us && p.at_us < resume.at_us) << c.name << ": frame " << p.number << " while paused";
      if (with_sound) {
        // The card goes on where it stopped, at most the rest of its chunk on.
        EXPECT_GE(resume.heard, pause.heard) << c.name << " pause " << i;
        EXPECT_LE(resume.heard - pause.heard, host.audio_chunk) << c.name << " pause " << i;
      }
    }

    // Each picture comes up with its own sound; without sound, at its time once the time
    // spent paused is taken off. (This card drops the rest of its chunk at a pause, so on
    // its clock the pictures follow the sound a little ahead of the system clock.)
    const int64_t first_at = host.presented.front().at_us;
    for (const auto& p : host.presented) {
      if (with_sound) {
        const double heard_us = static_cast<double>(p.heard) * 1e6 / desc.sample_rate;
        EXPECT_NEAR(heard_us, static_cast<double>((p.number - 5) * kFrameUs), 10'000) << c.name << " frame " << p.number;
      } else {
        int64_t paused_before = 0;
        for (size_t i = 1; i < host.pauses.size(); i += 2)
          if (host.pauses[i].at_us <= p.at_us) paused_before += host.pauses[i].at_us - host.pauses[i - 1].at_us;
        const int64_t expected = first_at + (p.number - 5) * kFrameUs + paused_before;
        EXPECT_NEAR(static_cast<double>(p.at_us), static_cast<double>(expected), 3'000) << c.name << " frame " << p.number;
      }
    }
    // The segment lasted its own time and the pauses.
    const double segment_us = 80.0 * kFrameUs + static_cast<double>(kPauses * kPauseUs);
    EXPECT_NEAR(static_cast<double>(host.now_us - first_at), segment_us, with_sound ? kPauses * 25'000.0 : 5'000.0)
        << c.name;
    if (with_sound) {
      EXPECT_EQ(host.sound->samples.size(), 80u * 735u) << c.name << ": the sound goes on whole";
    }
  }
}

// While paused, the keys that end a segment still end it, at once.
TEST_F(VideoLibraryTest, SteeringKeysWorkWhilePaused) {
  Event quit;
  quit.type = EventType::Quit;
  struct Case {
    Event ev;
    int32_t result;
  } cases[] = {{KeyEvent('M'), 'M'}, {KeyEvent('n'), 'N'}, {KeyEvent(kKeyEscape), 0}, {quit, 'Q'}};
  TestAviDesc desc;
  auto lib = Start(desc, true);
  for (const Case& c : cases) {
    host.presented.clear();
    host.pauses.clear();
    host.ScriptKeyAfter(3, kKeySpace);
    host.ScriptKeyAfter(3, 'X');  // not allowed: ignored, still paused
    host.ScriptAtUs(host.now_us + 5'000'000, c.ev);
    EXPECT_EQ(lib->PlayVideo(0, 29, 0, "QIMN"), c.result) << c.result;
    EXPECT_EQ(host.Numbers().size(), 3u) << "nothing shown after the pause";
    ASSERT_EQ(host.pauses.size(), 1u) << "paused, never resumed";
    EXPECT_TRUE(host.pauses[0].paused);
  }
  // P ends a segment that allows it, instead of pausing it.
  host.presented.clear();
  host.pauses.clear();
  host.ScriptKeyAfter(3, 'P');
  EXPECT_EQ(lib->PlayVideo(0, 29, 0, "QP"), 'P');
  EXPECT_TRUE(host.pauses.empty());
}

TEST_F(VideoLibraryTest, LatePicturesAreDroppedAndCounted) {
  TestAviDesc desc;
  host.present_cost_us = 150'000;  // a host that needs more than two frames' time per picture
  auto lib = Start(desc, true);
  EXPECT_EQ(lib->PlayVideo(0, 39, 0, "QIMN"), 0);
  const auto numbers = host.Numbers();
  const auto& stats = lib->LastPlayStats();
  EXPECT_GT(stats.dropped, 0);
  EXPECT_EQ(stats.presented + stats.dropped, 40);
  EXPECT_TRUE(StrictlyIncreasing(numbers));
  ASSERT_FALSE(numbers.empty());
  EXPECT_EQ(numbers.front(), 0);
  EXPECT_EQ(numbers.back(), 39);  // the last picture is never dropped
  EXPECT_EQ(host.sound->samples.size(), 40u * 735u);  // the sound goes on whole
}

TEST_F(VideoLibraryTest, CardThatStopsDoesNotHoldPlaybackUp) {
  TestAviDesc desc;
  host.audio_stuck = true;
  auto lib = Start(desc, true);
  EXPECT_EQ(lib->PlayVideo(0, 19, 0, "QIMN"), 0);
  EXPECT_EQ(host.Numbers().size() + static_cast<size_t>(lib->LastPlayStats().dropped), 20u);
  EXPECT_EQ(host.Numbers().back(), 19);
}

TEST_F(VideoLibraryTest, PictureFitsTheWindowKeepingItsShape) {
  struct Case {
    int width, height;
    TRect place;
  } cases[] = {
      {64, 48, {0, 0, 640, 480}},
      {96, 48, {0, 80, 640, 400}},   // wide: bars above and below
      {48, 64, {140, 0, 500, 480}},  // tall: bars left and right
      {320, 240, {0, 0, 640, 480}},
      {640, 480, {0, 0, 640, 480}},  // the window's own size
      {224, 240, {96, 0, 544, 480}}, // doubled with bars beside it
      {200, 240, {120, 0, 520, 480}},
      {800, 600, {0, 0, 640, 480}},  // larger than the window: shrunk
  };
  for (const auto& c : cases) {
    TestAviDesc desc;
    desc.video = TestVideo::Mjpeg;
    desc.sound = TestSound::None;
    desc.frames = 3;
    desc.width = c.width;
    desc.height = c.height;
    host.presented.clear();
    host.place = c.place;
    auto lib = Start(desc, false);
    EXPECT_EQ(lib->PlayVideo(2, 2, 0, "QIMN"), 0);
    EXPECT_EQ(host.Numbers(), std::vector<int>{2}) << c.width << "x" << c.height;
    const Surface& layer = host.Layer();
    bool top_bytes_clear = true, bars_black = true;
    for (int y = 0; y < layer.Height(); ++y) {
      for (int x = 0; x < layer.Width(); ++x) {
        const uint32_t p = layer.At(x, y);
        if (p & 0xFF000000u) top_bytes_clear = false;
        if (!c.place.ContainsPixel(x, y) && p != kBlack) bars_black = false;
      }
    }
    EXPECT_TRUE(top_bytes_clear) << c.width << "x" << c.height;
    EXPECT_TRUE(bars_black) << c.width << "x" << c.height;
    // The picture fills its place to the edges: frame 2's bottom row of blocks is white,
    // white, black, white (complements of bits 0 to 3).
    EXPECT_NE(layer.At(c.place.Left + 1, c.place.Bottom - 2), kBlack) << c.width << "x" << c.height;
    EXPECT_NE(layer.At(c.place.Right - 2, c.place.Bottom - 2), kBlack) << c.width << "x" << c.height;
  }
}

TEST_F(VideoLibraryTest, StartAndStopInAnyOrder) {
  TestAviDesc desc;
  desc.sound = TestSound::None;
  const std::string good = TestAviPath(desc);
  auto lib = CreateFfmpegVideoLibrary(host, FfmpegVideoOptions{false});
  EXPECT_EQ(lib->PlayVideo(0, 5, 0, "QIMN"), 0);  // nothing open
  EXPECT_EQ(host.begin_calls, 0);
  lib->StopDuck();  // nothing open: harmless

  EXPECT_NE(lib->StartDuck(good.c_str(), nullptr, 0), 0);
  EXPECT_NE(lib->StartDuck(good.c_str(), nullptr, 0), 0);  // twice
  EXPECT_EQ(lib->PlayVideo(0, 2, 0, "QIMN"), 0);
  EXPECT_EQ(host.Numbers(), Range(0, 2));

  lib->StopDuck();
  lib->StopDuck();
  host.presented.clear();
  EXPECT_EQ(lib->PlayVideo(0, 2, 0, "QIMN"), 0);
  EXPECT_TRUE(host.presented.empty());
  EXPECT_EQ(host.begin_calls, 1);

  EXPECT_NE(lib->StartDuck(good.c_str(), nullptr, 0), 0);  // after StopDuck
  EXPECT_EQ(lib->PlayVideo(3, 4, 0, "QIMN"), 0);
  EXPECT_EQ(host.Numbers(), Range(3, 4));

  // Another name case finds the same file, as the title's disc may spell it.
  fs::path p(good);
  std::string upper = p.filename().string();
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_NE(lib->StartDuck((p.parent_path() / upper).string().c_str(), nullptr, 0), 0);

  // A failed start leaves nothing open.
  EXPECT_EQ(lib->StartDuck((p.parent_path() / "missing.avi").string().c_str(), nullptr, 0), 0);
  host.presented.clear();
  EXPECT_EQ(lib->PlayVideo(0, 2, 0, "QIMN"), 0);
  EXPECT_TRUE(host.presented.empty());
  EXPECT_EQ(lib->StartDuck(nullptr, nullptr, 0), 0);
  EXPECT_EQ(lib->StartDuck("", nullptr, 0), 0);
}

// Damaged files: the library opens what it can, shows what it can decode in order, and
// always returns.
class DamagedFileTest : public VideoLibraryTest {
 protected:
  void SetUp() override {
    Load();
  }
  void Load() {
    original = TestAviPath(desc);
    std::ifstream in(original, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::string Write(const std::string& name, const std::vector<char>& data) {
    return dir.Write(name, std::string_view(data.data(), data.size())).string();
  }
  size_t Find(const char* tag) const {
    const std::string s(bytes.begin(), bytes.end());
    return s.rfind(tag);
  }
  std::vector<int> Play(const std::string& path, int32_t start, int32_t end, bool paced = false) {
    host.presented.clear();
    auto lib = CreateFfmpegVideoLibrary(host, FfmpegVideoOptions{paced});
    if (!lib->StartDuck(path.c_str(), nullptr, 0)) return {-100};
    EXPECT_EQ(lib->PlayVideo(start, end, 0, "QIMN"), 0);
    lib->StopDuck();
    return host.Numbers();
  }
  TestAviDesc desc;
  std::string original;
  std::vector<char> bytes;
  const tavro::testing::TempDir dir{"tavro_damaged"};
};

TEST_F(DamagedFileTest, UnopenableFilesFailToStart) {
  auto lib = CreateFfmpegVideoLibrary(host, FfmpegVideoOptions{false});
  const std::vector<char> text{'n', 'o', 't', ' ', 'a', 'v', 'i', '\n'};
  const std::vector<char> header_only(bytes.begin(), bytes.begin() + 64);
  for (const std::string& path : {Write("empty.avi", {}), Write("text.avi", text), Write("header.avi", header_only)}) {
    EXPECT_EQ(lib->StartDuck(path.c_str(), nullptr, 0), 0) << path;
    EXPECT_EQ(lib->PlayVideo(0, 10, 0, "QIMN"), 0);
  }
  EXPECT_EQ(host.begin_calls, 0);
}

TEST_F(DamagedFileTest, TruncatedFilePlaysUpToTheCut) {
  const std::string path = Write("cut.avi", std::vector<char>(bytes.begin(), bytes.begin() + bytes.size() * 6 / 10));
  for (bool paced : {false, true}) {
    const auto shown = Play(path, 0, 39, paced);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), 0);
    EXPECT_GE(shown.size(), 15u);
    EXPECT_LT(shown.size(), 40u);
    EXPECT_TRUE(StrictlyIncreasing(shown));
    EXPECT_EQ(shown, Range(0, shown.back()));
  }
  EXPECT_EQ(Play(path, 13, 16), Range(13, 16));  // before the cut: exact
  const auto past = Play(path, 36, 39);           // past the cut: nothing, and no hang
  EXPECT_TRUE(past.empty() || past == std::vector<int>{-100});
}

TEST_F(DamagedFileTest, BadIndexStillFindsTheFrames) {
  const size_t idx = Find("idx1");
  ASSERT_NE(idx, std::string::npos);
  std::vector<char> broken = bytes;
  std::mt19937 rng(7);
  for (size_t i = idx + 8; i < broken.size(); ++i) broken[i] = static_cast<char>(rng());
  const auto shown = Play(Write("badindex.avi", broken), 13, 27);
  EXPECT_EQ(shown, Range(13, 27));
}

TEST_F(DamagedFileTest, JunkInTheMiddleIsSkipped) {
  desc.video = TestVideo::Mjpeg;  // pictures stand alone: the ones outside the junk are intact
  Load();
  const size_t movi = Find("movi");
  const size_t idx = Find("idx1");
  ASSERT_NE(movi, std::string::npos);
  std::vector<char> broken = bytes;
  std::mt19937 rng(11);
  const size_t from = movi + (idx - movi) * 4 / 10, to = movi + (idx - movi) * 5 / 10;
  for (size_t i = from; i < to; ++i) broken[i] = static_cast<char>(rng());
  const std::string path = Write("junk.avi", broken);
  for (bool paced : {false, true}) {
    auto shown = Play(path, 0, 39, paced);
    ASSERT_GE(shown.size(), 10u);
    EXPECT_EQ(shown.front(), 0);
    // Pictures the decoder made from junk carry no number; the rest come in order.
    std::erase(shown, -1);
    EXPECT_TRUE(StrictlyIncreasing(shown));
    EXPECT_EQ(shown.back(), 39);
  }
}

TEST_F(DamagedFileTest, RandomDamageNeverCrashes) {
  std::mt19937 rng(2024);
  for (int round = 0; round < 12; ++round) {
    std::vector<char> broken = bytes;
    for (int k = 0; k < 30; ++k) broken[rng() % broken.size()] = static_cast<char>(rng());
    const std::string path = Write("random" + std::to_string(round) + ".avi", broken);
    for (auto [start, end] : {std::pair{0, 39}, std::pair{17, 22}}) Play(path, start, end, round % 2 == 1);
  }
}

}  // namespace
