// Drives the video library on a headless host for bench/video/run.
//   tavro_video_bench decode FILE START COUNT     open, then play COUNT frames unpaced: seconds
//   tavro_video_bench seek FILE POS...            paced, Escape at the first picture: the time
//                                                 from PlayVideo to it, per position
//   tavro_video_bench play FILE START END WINDOW  paced, at normal speed: frames dropped in the
//                                                 first WINDOW seconds and in all, the gap
//                                                 between the clocks at the last picture, peak RSS
// The host's sound card takes 1024-frame chunks on the system clock, as SDL's does.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/ffmpeg/ffmpeg_video.h"

using namespace tavro::platform;

namespace {

int64_t SteadyUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

class SimCard final : public AudioDevice {
 public:
  explicit SimCard(AudioFormat desc) : desc_(desc) {}
  const AudioFormat& Format() const override { return desc_; }
  void Queue(const int16_t*, size_t frames) override {
    Advance();
    queued_ += static_cast<int64_t>(frames);
  }
  size_t QueuedFrames() const override {
    Advance();
    return static_cast<size_t>(queued_ - played_);
  }
  int64_t PlayedFrames() const override {
    Advance();
    return played_;
  }
  void Clear() override {
    Advance();
    queued_ = played_;
  }
  void Pause(bool paused) override {
    Advance();
    if (paused_ && !paused) {
      start_us_ = SteadyUs();
      chunks_ = 0;
    }
    paused_ = paused;
  }

 private:
  static constexpr int64_t kChunk = 1024;
  void Advance() const {
    if (paused_) return;
    const int64_t now = SteadyUs();
    for (;;) {
      const int64_t due = start_us_ + chunks_ * kChunk * 1'000'000 / desc_.rate;
      if (now < due) return;
      played_ += std::min(kChunk, queued_ - played_);
      ++chunks_;
    }
  }
  AudioFormat desc_;
  int64_t queued_ = 0;
  mutable int64_t played_ = 0;
  mutable int64_t chunks_ = 0;
  int64_t start_us_ = 0;
  bool paused_ = true;
};

class BenchHost final : public VideoHost {
 public:
  Surface& BeginVideo() override { return layer_; }
  void PresentVideo() override {
    checksum_ += layer_.At(320, 240);
    ++presents_;
    if (on_present) on_present();
  }
  void EndVideo() override {}
  bool WaitVideoEvent(Event& out, int64_t timeout_us) override {
    if (escape_after_first && presents_ > escape_sent_) {
      escape_sent_ = presents_;
      out.type = EventType::Key;
      out.key = kKeyEscape;
      return true;
    }
    if (timeout_us > 0) std::this_thread::sleep_for(std::chrono::microseconds(timeout_us));
    return false;
  }
  int64_t NowUs() override { return SteadyUs(); }
  std::unique_ptr<AudioDevice> OpenVideoAudio(const AudioFormat& desc) override {
    return std::make_unique<SimCard>(desc);
  }

  bool escape_after_first = false;
  std::function<void()> on_present;
  int64_t presents_ = 0;

 private:
  Surface layer_{kWindowWidth, kWindowHeight};
  uint64_t checksum_ = 0;
  int64_t escape_sent_ = 0;
};

int Fail(const char* what) {
  std::fprintf(stderr, "tavro_video_bench: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Fail("usage: decode|seek|play FILE ...");
  const std::string mode = argv[1];
  const char* file = argv[2];
  BenchHost host;

  if (mode == "decode" && argc == 5) {
    const int32_t start = std::atoi(argv[3]);
    const int32_t count = std::atoi(argv[4]);
    auto lib = CreateFfmpegVideoLibrary(host, FfmpegVideoOptions{false});
    const int64_t t0 = SteadyUs();
    if (!lib->StartDuck(file, nullptr, 0)) return Fail("cannot open the file");
    lib->PlayVideo(start, start + count - 1, 0, "");
    const int64_t t1 = SteadyUs();
    if (lib->LastPlayStats().presented != count) return Fail("not every frame was presented");
    std::printf("seconds %.6f\n", static_cast<double>(t1 - t0) / 1e6);
    return 0;
  }

  if (mode == "seek" && argc >= 4) {
    auto lib = CreateFfmpegVideoLibrary(host, FfmpegVideoOptions{true});
    if (!lib->StartDuck(file, nullptr, 0)) return Fail("cannot open the file");
    host.escape_after_first = true;
    for (int i = 3; i < argc; ++i) {
      const int32_t pos = std::atoi(argv[i]);
      lib->PlayVideo(pos, pos + 100, 0, "");
      const auto& s = lib->LastPlayStats();
      if (s.first_frame != pos) return Fail("the first frame is not the one asked for");
      std::printf("first_frame_us %d %lld\n", pos, static_cast<long long>(s.first_present_us));
    }
    return 0;
  }

  if (mode == "play" && argc == 6) {
    const int32_t start = std::atoi(argv[3]);
    const int32_t end = std::atoi(argv[4]);
    const int64_t window_us = static_cast<int64_t>(std::atof(argv[5]) * 1e6);
    auto lib = CreateFfmpegVideoLibrary(host, FfmpegVideoOptions{true});
    if (!lib->StartDuck(file, nullptr, 0)) return Fail("cannot open the file");
    int64_t first_us = -1, dropped_in_window = 0;
    host.on_present = [&] {
      const int64_t now = SteadyUs();
      if (first_us < 0) first_us = now;
      if (now - first_us <= window_us) dropped_in_window = lib->LastPlayStats().dropped;
    };
    lib->PlayVideo(start, end, 0, "");
    const auto& s = lib->LastPlayStats();
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("presented %lld\ndropped %lld\ndropped_in_window %lld\nav_gap_us %lld\naudio_clock %d\npeak_rss_kb %ld\n",
                static_cast<long long>(s.presented), static_cast<long long>(s.dropped),
                static_cast<long long>(dropped_in_window), static_cast<long long>(s.av_gap_us), s.audio_clock ? 1 : 0,
                ru.ru_maxrss);
    if (s.last_frame != end) return Fail("the last frame was not presented");
    return 0;
  }
  return Fail("usage: decode FILE START COUNT | seek FILE POS... | play FILE START END WINDOW");
}
