// The video library against what a damaged or hostile disc may hold, and segments ended at
// any moment: every call returns, in bounded (virtual) time and memory, and reads nothing
// but the named AVI file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <tuple>

#include "../support/temp_dir.h"
#include "../support/watchdog.h"
#include "fake_video_host.h"
#include "videolib/ffmpeg/ffmpeg_video.h"
#include "test_avi.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace tavro::platform;
using namespace tavro::test;
using tavro::testing::Heartbeat;
using tavro::testing::RunWatched;

namespace {

// Generous for a sanitizer build on a busy machine; a hang goes on for ever.
constexpr auto kStall = 30s;
#ifdef TAVRO_TEST_TSAN
constexpr int kSlowBuild = 4;
#else
constexpr int kSlowBuild = 1;
#endif

std::string DataFile(const char* name) { return std::string(TAVRO_TEST_DATA_DIR) + "/" + name; }

// Segments of a small file started and ended at random moments (by a key after a random
// number of waits or pictures, by a close request, or by their own end), thousands of times:
// every end returns. The end joins the decode thread wherever it is (reading, waiting for
// room for a picture or for sound), which is where a lost wake-up would keep it waiting.
class SegmentEndStress : public ::testing::TestWithParam<std::tuple<bool, TestSound>> {};

TEST_P(SegmentEndStress, EveryEndReturns) {
  const bool paced = std::get<0>(GetParam());
  const TestSound sound = std::get<1>(GetParam());
  RunWatched(kStall, [paced, sound](Heartbeat& beat) {
    TestAviDesc desc;
    desc.video = TestVideo::Mpeg4;
    desc.sound = sound;
    desc.frames = 30;
    desc.width = 32;
    desc.height = 24;
    desc.gop = 6;
    const std::string path = TestAviPath(desc);
    FakeVideoHost host;
    host.audio_chunk = 128;
    host.jitter_us = 40;
    auto lib = CreateFfmpegVideoLibrary(host, FfmpegVideoOptions{paced});
    ASSERT_NE(lib->StartDuck(path.c_str(), nullptr, 0), 0);
    std::mt19937 rng(paced * 2 + (sound != TestSound::None));
    // Fewer under ThreadSanitizer, which runs far slower and checks every hand-off anyway.
    const int rounds = (paced ? 2000 : 8000) / kSlowBuild;
    int by_key = 0;
    for (int round = 0; round < rounds; ++round) {
      const auto first = static_cast<int32_t>(rng() % 30);
      const auto last = first + static_cast<int32_t>(rng() % 12);
      host.ClearScript();
      host.presented.clear();
      const unsigned how = rng() % 4;
      if (how == 1) host.ScriptKeyAfterWaits(rng() % 12, 'N');
      if (how == 2) host.ScriptKeyAfter(static_cast<int>(rng() % 4), 'm');
      if (how == 3) {
        Event quit;
        quit.type = EventType::Quit;
        host.ScriptAfter(0, quit, host.wait_calls + rng() % 3);
      }
      beat("round " + std::to_string(round) + ": segment " + std::to_string(first) + " to " + std::to_string(last));
      const int32_t r = lib->PlayVideo(first, last, 0, "QIMN");
      EXPECT_TRUE(r == 0 || r == 'N' || r == 'M' || r == 'Q') << r;
      if (r != 0) ++by_key;
      if (host.begin_calls != host.end_calls) {
        ADD_FAILURE() << "the layer stayed up after round " << round;
        return;
      }
      // Now and then the file is opened again, as a new title session would.
      if (rng() % 100 == 0) {
        ASSERT_NE(lib->StartDuck(path.c_str(), nullptr, 0), 0);
      }
    }
    EXPECT_GT(by_key, rounds / 4) << "too few segments were ended by a key to test anything";
    EXPECT_EQ(host.sound->opened, host.sound->closed);
  });
}

INSTANTIATE_TEST_SUITE_P(Modes, SegmentEndStress,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(TestSound::None, TestSound::Pcm16)),
                         [](const auto& param_info) {
                           return std::string(std::get<0>(param_info.param) ? "Paced_" : "Unpaced_") +
                                  Name(std::get<1>(param_info.param));
                         });

// Files made by fuzzing, each of which once stopped the library: a lost wake-up at a
// segment's end, sound time stamps that ran far ahead (headers claiming a sound scale of
// 16777217/22050), a frame period of days, a stream said to store pictures out of order
// whose container had to be opened anew while its old streams were still read. Each is played as the title plays it: the
// segment, then a short one, then the end of the session.
struct Repro {
  const char* file;
  int32_t first, last;
};

class ReproTest : public ::testing::TestWithParam<Repro> {};

TEST_P(ReproTest, EndsInBoundedTimeAndMemory) {
  const Repro repro = GetParam();
  for (bool paced : {true, false}) {
    for (int run = 0; run < 20; ++run) {
      RunWatched(kStall, [&](Heartbeat& beat) {
        FakeVideoHost host;
        auto lib = CreateFfmpegVideoLibrary(host, FfmpegVideoOptions{paced});
        ASSERT_NE(lib->StartDuck(DataFile(repro.file).c_str(), nullptr, 0), 0);
        beat("the first segment");
        const int64_t start = host.now_us;
        EXPECT_EQ(lib->PlayVideo(repro.first, repro.last, 0, "QMIN"), 0);
        const auto& stats = lib->LastPlayStats();
        // Virtual time: no picture stays up longer than the library's bound, plus the
        // waits for sound at the start.
        const int64_t pictures = static_cast<int64_t>(repro.last - repro.first) + 1;
        EXPECT_LE(host.now_us - start, (pictures + 1) * kLongestFrameUs + 1'000'000) << paced;
        if (host.sound->opened) {
          const auto limit = static_cast<int64_t>(host.sound->desc.rate) * kSoundQueueLimitUs / 1'000'000;
          EXPECT_LE(stats.sound_queue_peak_frames, limit);
        }
        beat("the second segment");
        EXPECT_EQ(lib->PlayVideo(0, 2, 0, "QMIN"), 0);
        beat("the end of the session");
        lib->StopDuck();
        EXPECT_EQ(host.begin_calls, host.end_calls);
        EXPECT_EQ(host.sound->opened, host.sound->closed);
      });
      if (::testing::Test::HasFailure()) return;
      // Only the lost wake-up is a matter of chance.
      if (std::string(repro.file).rfind("stop-join", 0) != 0) break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fuzzed, ReproTest,
                         ::testing::Values(Repro{"stop-join-1.avi", 0, 5}, Repro{"stop-join-2.avi", 0, 5},
                                           Repro{"stop-join-3.avi", 0, 5}, Repro{"sound-queue-oom.avi", 3, 10},
                                           Repro{"last-picture-hold.avi", 0, 5}, Repro{"reorder-reopen.avi", 0, 5}),
                         [](const auto& param_info) {
                           std::string name = param_info.param.file;
                           name = name.substr(0, name.find('.'));
                           std::erase(name, '-');
                           return name;
                         });

// Sound that lies a long way from where its time stamps put it is played where it comes,
// not padded with silence: the queue stays within its bound whatever the headers say.
TEST(SoundQueueTest, StaysBoundedWhenTimeStampsRunAhead) {
  RunWatched(kStall, [](Heartbeat&) {
    FakeVideoHost host;
    auto lib = CreateFfmpegVideoLibrary(host, FfmpegVideoOptions{true});
    ASSERT_NE(lib->StartDuck(DataFile("sound-queue-oom.avi").c_str(), nullptr, 0), 0);
    EXPECT_EQ(lib->PlayVideo(3, 10, 0, "QMIN"), 0);
    ASSERT_EQ(host.sound->opened, 1);
    const auto& stats = lib->LastPlayStats();
    const auto limit = static_cast<int64_t>(host.sound->desc.rate) * kSoundQueueLimitUs / 1'000'000;
    EXPECT_GT(stats.sound_queue_peak_frames, 0);
    EXPECT_LE(stats.sound_queue_peak_frames, limit);
    // What reached the card is the file's sound (about a second of it), not hours of silence.
    EXPECT_LE(static_cast<int64_t>(host.sound->samples.size()), 3 * host.sound->desc.rate);
  });
}

// A frame period of days: each picture, the last one's hold included, stays up at most the
// library's bound, and keys still end the segment during the hold.
TEST(FrameHoldTest, AbsurdFramePeriodIsCapped) {
  RunWatched(kStall, [](Heartbeat&) {
    FakeVideoHost host;
    auto lib = CreateFfmpegVideoLibrary(host, FfmpegVideoOptions{true});
    ASSERT_NE(lib->StartDuck(DataFile("last-picture-hold.avi").c_str(), nullptr, 0), 0);
    const int64_t start = host.now_us;
    EXPECT_EQ(lib->PlayVideo(0, 5, 0, "QMIN"), 0);
    ASSERT_FALSE(host.presented.empty());
    int64_t previous = start;
    for (const auto& p : host.presented) {
      EXPECT_LE(p.at_us - previous, kLongestFrameUs + 50'000) << "frame " << p.number;
      previous = p.at_us;
    }
    EXPECT_GE(host.now_us - previous, kLongestFrameUs - 50'000) << "the last picture was not held";
    EXPECT_LE(host.now_us - previous, kLongestFrameUs + 50'000);

    const size_t shown = host.presented.size();
    host.presented.clear();
    host.ScriptKeyAfter(static_cast<int>(shown), 'M');
    const int64_t again = host.now_us;
    EXPECT_EQ(lib->PlayVideo(0, 5, 0, "QMIN"), 'M');
    EXPECT_EQ(host.presented.size(), shown);
    EXPECT_LT(host.now_us - again, static_cast<int64_t>(shown) * kLongestFrameUs);
  });
}

// Only the named file, read as an AVI, is ever played: a playlist or a script that names
// other files, or a file that is no regular file, fails to start as an unreadable video
// does, and promptly.
class UnsafeInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir / "title");
    fs::create_directories(dir / "outside");
    TestAviDesc desc;
    desc.sound = TestSound::None;
    secret = dir / "outside" / "secret.avi";
    fs::copy_file(TestAviPath(desc), secret, fs::copy_options::overwrite_existing);
  }
  fs::path Write(const std::string& name, const std::string& text) { return dir.Write(fs::path("title") / name, text); }
  const tavro::testing::TempDir dir{"tavro_unsafe"};
  fs::path secret;
};

TEST_F(UnsafeInputTest, FilesThatNameOtherFilesFailToStart) {
  const std::string hls = "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10.0,\n";
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"a playlist naming a file outside the title", hls + "../outside/secret.avi\n#EXT-X-ENDLIST\n"},
      {"a playlist naming an absolute path", hls + secret.string() + "\n#EXT-X-ENDLIST\n"},
      {"a playlist naming a file URL", hls + "file://" + secret.string() + "\n#EXT-X-ENDLIST\n"},
      {"a concat script", "ffconcat version 1.0\nfile '" + secret.string() + "'\n"},
      {"a concat script with a relative path", "ffconcat version 1.0\nfile '../outside/secret.avi'\n"},
  };
  RunWatched(kStall, [&](Heartbeat& beat) {
    FakeVideoHost host;
    auto lib = CreateFfmpegVideoLibrary(host, FfmpegVideoOptions{false});
    // The target itself plays: it is what a playlist would reach.
    ASSERT_NE(lib->StartDuck(secret.string().c_str(), nullptr, 0), 0);
    for (const auto& c : cases) {
      beat(c.what);
      host.presented.clear();
      const fs::path intro = Write("intro.avi", c.text);
      EXPECT_EQ(lib->StartDuck(intro.string().c_str(), nullptr, 0), 0) << c.what;
      EXPECT_EQ(lib->PlayVideo(0, 5, 0, "QIMN"), 0) << c.what;
      EXPECT_TRUE(host.presented.empty()) << c.what << ": played another file";
    }
  });
}

TEST_F(UnsafeInputTest, SpecialFilesFailToStartPromptly) {
#ifdef _WIN32
  GTEST_SKIP() << "not on Windows: FIFOs, /dev/zero and symbolic links (tests/windows has the folder and the missing file)";
#else
  const fs::path fifo = dir / "title" / "fifo.avi";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path zero = dir / "title" / "zero.avi";
  fs::create_symlink("/dev/zero", zero);
  const fs::path folder = dir / "title" / "folder.avi";
  fs::create_directories(folder);
  const fs::path link = dir / "title" / "link.avi";
  fs::create_symlink(secret, link);
  RunWatched(10s, [&](Heartbeat& beat) {
    FakeVideoHost host;
    auto lib = CreateFfmpegVideoLibrary(host, FfmpegVideoOptions{false});
    for (const fs::path& p : {fifo, zero, folder}) {
      beat("opening " + p.string());
      EXPECT_EQ(lib->StartDuck(p.c_str(), nullptr, 0), 0) << p;
    }
    // A link to a regular file is that file.
    beat("opening " + link.string());
    EXPECT_NE(lib->StartDuck(link.c_str(), nullptr, 0), 0);
  });
#endif
}

}  // namespace
