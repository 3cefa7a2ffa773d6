// Drives the video library for bench/video/run, on the real SDL backend with the program's
// own video host (the Application), so that every figure includes what the title does per
// frame: convert, scale, compose the window and hand the frame to SDL.
//   tavro_video_bench decode FILE START COUNT ROUNDS
//       COUNT frames from START, unpaced, against libavcodec decoding the same frames alone
//       (same demuxer and decoder settings, no conversion), alternately (which goes first
//       alternates too), in this process: "ours SECONDS" and "reference SECONDS" per round
//   tavro_video_bench seek FILE ROUNDS POS...
//       per position, PlayVideo to its first picture presented (unpaced, Escape after it)
//       against libavformat's seek, libavcodec decoding up to that frame, and the frame
//       converted and presented once on the same backend, alternately:
//       "ours POS US" and "reference POS US"
//   tavro_video_bench stages FILE START COUNT
//       COUNT frames from START, unpaced: the library's time per picture in its video
//       decoder and in converting it into a layer ("decode_us_per_picture", ...)
//   tavro_video_bench drift FILE START END SPEED
//       paced playback with sound on SDL's audio device, the card running at SPEED times the
//       nominal rate; per presented picture: host time, the sound the card has taken (in
//       seconds of the segment) and the picture's time in the segment: "sample T HEARD SHOWN"
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backend/sdl/sdl_audio.h"
#include "backend/sdl/sdl_backend.h"
#include "forms/application.h"
#include "replay/trace.h"
#include "videolib/ffmpeg/ffmpeg_video.h"
#include "videolib/ffmpeg/media_file.h"
#include "videolib/ffmpeg/picture.h"

using namespace tavro::platform;

namespace {

int64_t SteadyUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int Fail(const char* what) {
  std::fprintf(stderr, "tavro_video_bench: %s\n", what);
  return 1;
}

// A sound card whose crystal is off: the real SDL device, opened at speed times the rate the
// library asked for, with a buffer of a whole number of milliseconds (SDL's dummy and disk
// drivers wait whole milliseconds per buffer, so other sizes would change the speed). The
// library is told the rate it asked for.
class SkewedCard final : public AudioDevice {
 public:
  SkewedCard(const AudioFormat& desc, double speed, AudioDevice*& slot)
      : desc_(desc), device_(Open(desc, speed)), slot_(slot) {
    slot_ = this;
  }
  ~SkewedCard() override { slot_ = nullptr; }
  const AudioFormat& Format() const override { return desc_; }
  void Queue(const int16_t* samples, size_t frames) override { device_->Queue(samples, frames); }
  size_t QueuedFrames() const override { return device_->QueuedFrames(); }
  int64_t PlayedFrames() const override { return device_->PlayedFrames(); }
  void Clear() override { device_->Clear(); }
  void Pause(bool paused) override { device_->Pause(paused); }

 private:
  static std::unique_ptr<sdl::SdlAudioDevice> Open(const AudioFormat& desc, double speed) {
    constexpr int kPeriodMs = 40;
    const int frames = static_cast<int>(std::lround(desc.rate * speed * kPeriodMs / 1000.0));
    return std::make_unique<sdl::SdlAudioDevice>(AudioFormat{frames * 1000 / kPeriodMs, desc.channels}, frames);
  }
  AudioFormat desc_;
  std::unique_ptr<sdl::SdlAudioDevice> device_;
  AudioDevice*& slot_;
};

// The real backend, with the bench's hands on it: Escape after the first picture when asked,
// the skewed card, and a note of each presentation.
class BenchBackend final : public Backend {
 public:
  explicit BenchBackend(Backend& real) : real_(real) {}
  void Present(const Surface& frame) override {
    real_.Present(frame);
    Presented(frame);
  }
  void PresentWhole(const Surface& frame) override {
    real_.PresentWhole(frame);
    Presented(frame);
  }
  bool WaitEvent(Event& out, int64_t timeout_us) override {
    if (on_wait) on_wait();
    if (escape_after_first_ && picture_seen_) {
      escape_after_first_ = false;
      out = Event{};
      out.type = EventType::Key;
      out.key = kKeyEscape;
      return true;
    }
    return real_.WaitEvent(out, timeout_us);
  }
  int64_t NowUs() override { return real_.NowUs(); }
  void SleepUs(int64_t us) override { real_.SleepUs(us); }
  void SetCursorVisible(bool v) override { real_.SetCursorVisible(v); }
  void WarpCursor(TPoint p) override { real_.WarpCursor(p); }
  std::unique_ptr<AudioDevice> OpenAudio(const AudioFormat& desc) override {
    return std::make_unique<SkewedCard>(desc, card_speed, card_);
  }
  const Font& GetFont(bool bold) override { return real_.GetFont(bold); }

  // Escape once a picture of the video is presented: a frame that is not black where the
  // demo's pictures never are (BeginVideo's black layer, or a repaint of the black window
  // the X server asks for, come first and are passed over).
  void EscapeAfterNextPicture() {
    escape_after_first_ = true;
    picture_seen_ = false;
  }
  double card_speed = 1.0;
  AudioDevice* card_ = nullptr;
  std::function<void()> on_present;
  std::function<void()> on_wait;

 private:
  void Presented(const Surface& frame) {
    if (escape_after_first_ && !picture_seen_) picture_seen_ = ShowsAPicture(frame);
    if (on_present) on_present();
  }
  // A few pixels spread over the frame, so that the look costs the timing next to nothing.
  static bool ShowsAPicture(const Surface& frame) {
    for (int j = 1; j < 4; ++j)
      for (int i = 1; i < 4; ++i)
        if ((frame.At(frame.Width() * i / 4, frame.Height() * j / 4) & 0xFFFFFF) != 0) return true;
    return false;
  }

  Backend& real_;
  bool escape_after_first_ = false;
  bool picture_seen_ = false;
};

// libavcodec alone: from the seek to the key frame at or before `first` until frame `last`
// is decoded; the sound is not read, as the library skips it unpaced. Returns microseconds;
// `last_frame`, when given, receives the last picture.
int64_t DecodeOnly(MediaFile& media, int64_t first, int64_t last, AVFrame* last_frame = nullptr) {
  const int64_t t0 = SteadyUs();
  if (!media.SeekToFrame(first)) return -1;
  media.FlushDecoders();
  AVCodecContext* dec = media.VideoDecoder();
  av::PacketPtr packet = av::NewPacket();
  av::FramePtr frame = av::NewFrame();
  int64_t decoded = 0;
  auto drain = [&]() -> bool {
    while (avcodec_receive_frame(dec, frame.get()) == 0) {
      const int64_t pts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
      const int64_t n = media.FrameOfPts(pts);
      if (n >= last && last_frame) av_frame_move_ref(last_frame, frame.get());
      av_frame_unref(frame.get());
      if (n >= first) ++decoded;
      if (n >= last) return true;
    }
    return false;
  };
  for (;;) {
    if (av_read_frame(media.Format(), packet.get()) < 0) {
      avcodec_send_packet(dec, nullptr);
      drain();
      break;
    }
    const bool video = packet->stream_index == media.VideoIndex();
    if (video) avcodec_send_packet(dec, packet.get());
    av_packet_unref(packet.get());
    if (video && drain()) break;
  }
  const int64_t t1 = SteadyUs();
  return decoded > 0 ? t1 - t0 : -1;
}

struct Stage {
  std::unique_ptr<Backend> sdl = CreateSdlBackend({});
  BenchBackend backend{*sdl};
  Trace trace;
  Application app{backend, trace};
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Fail("usage: decode|stages|seek|drift FILE ...");
  const std::string mode = argv[1];
  const char* file = argv[2];

  if (mode == "stages" && argc == 5) {
    // The library's own measure of its decoder and its picture stage, as the page reports
    // it for the same frames (bench/web/video.js).
    const int64_t start = std::atoll(argv[3]);
    const int64_t count = std::atoll(argv[4]);
    Stage stage;
    auto lib = CreateFfmpegVideoLibrary(stage.app, FfmpegVideoOptions{false});
    if (!lib->StartDuck(file, nullptr, 0)) return Fail("cannot open the file");
    lib->PlayVideo(static_cast<int32_t>(start), static_cast<int32_t>(start + count - 1), 0, "");
    const auto& st = lib->LastPlayStats();
    if (st.converted <= 0) return Fail("nothing was converted");
    std::printf("decode_us_per_picture %.1f\nconvert_us_per_picture %.1f\npictures %lld\n",
                static_cast<double>(st.decode_us) / static_cast<double>(st.converted),
                static_cast<double>(st.convert_us) / static_cast<double>(st.converted), static_cast<long long>(st.converted));
    return 0;
  }

  if (mode == "decode" && argc == 6) {
    const int64_t start = std::atoll(argv[3]);
    const int64_t count = std::atoll(argv[4]);
    const int rounds = std::atoi(argv[5]);
    Stage stage;
    auto lib = CreateFfmpegVideoLibrary(stage.app, FfmpegVideoOptions{false});
    auto media = MediaFile::Open(file);
    if (!media || !lib->StartDuck(file, nullptr, 0)) return Fail("cannot open the file");
    for (int r = 0; r < rounds; ++r) {
      auto play = [&] {
        const int64_t t0 = SteadyUs();
        lib->PlayVideo(static_cast<int32_t>(start), static_cast<int32_t>(start + count - 1), 0, "");
        return SteadyUs() - t0;
      };
      // Whichever runs second finds the file in the cache the first one warmed.
      int64_t ref = 0, ours = 0;
      if (r % 2 == 0) {
        ref = DecodeOnly(*media, start, start + count - 1);
        ours = play();
      } else {
        ours = play();
        ref = DecodeOnly(*media, start, start + count - 1);
      }
      if (lib->LastPlayStats().presented != count) return Fail("not every frame was presented");
      if (ref < 0) return Fail("the reference decoded nothing");
      std::printf("ours %.6f\nreference %.6f\n", ours / 1e6, ref / 1e6);
      std::fflush(stdout);
    }
    return 0;
  }

  if (mode == "seek" && argc >= 5) {
    const int rounds = std::atoi(argv[3]);
    Stage stage;
    PictureWriter writer;
    Surface layer(kWindowWidth, kWindowHeight);
    auto lib = CreateFfmpegVideoLibrary(stage.app, FfmpegVideoOptions{false});
    auto media = MediaFile::Open(file);
    if (!media || !lib->StartDuck(file, nullptr, 0)) return Fail("cannot open the file");
    for (int r = 0; r < rounds; ++r) {
      for (int i = 4; i < argc; ++i) {
        const int32_t pos = std::atoi(argv[i]);
        // The reference shows its picture too: converted and presented as the library does
        // (in the smallest layer that shows it, enlarged by the backend).
        av::FramePtr picture = av::NewFrame();
        const int64_t t0 = SteadyUs();
        DecodeOnly(*media, pos, pos, picture.get());
        writer.DrawZoomed(picture.get(), layer);
        stage.sdl->PresentWhole(layer);
        const int64_t ref = SteadyUs() - t0;
        stage.backend.EscapeAfterNextPicture();
        lib->PlayVideo(pos, pos + 100, 0, "");
        const auto& s = lib->LastPlayStats();
        if (s.first_frame != pos) {
          const std::string what = "the first frame is " + std::to_string(s.first_frame) + ", not the one asked for, " +
                                   std::to_string(pos) + " (round " + std::to_string(r + 1) + ", " +
                                   std::to_string(s.presented) + " presented, " + std::to_string(s.dropped) + " dropped)";
          return Fail(what.c_str());
        }
        std::printf("ours %d %lld\nreference %d %lld\n", pos, static_cast<long long>(s.first_present_us), pos,
                    static_cast<long long>(ref));
      }
    }
    return 0;
  }

  if (mode == "drift" && argc == 6) {
    const int32_t start = std::atoi(argv[3]);
    const int32_t end = std::atoi(argv[4]);
    Stage stage;
    stage.backend.card_speed = std::atof(argv[5]);
    auto lib = CreateFfmpegVideoLibrary(stage.app, FfmpegVideoOptions{true});
    auto media = MediaFile::Open(file);
    if (!media || !lib->StartDuck(file, nullptr, 0)) return Fail("cannot open the file");
    const double rate = media->AudioRate();
    // A presentation is noted when it happens; the picture it showed is known once the
    // library has counted it, at its next look at the input.
    struct Pending {
      int64_t at_us;
      int64_t played;
    };
    std::deque<Pending> pending;
    int64_t counted = 0;
    stage.backend.on_present = [&] {
      if (stage.backend.card_) pending.push_back({SteadyUs(), stage.backend.card_->PlayedFrames()});
    };
    stage.backend.on_wait = [&] {
      const auto& s = lib->LastPlayStats();
      if (s.presented > counted && !pending.empty()) {
        const Pending p = pending.back();
        std::printf("sample %.6f %.6f %.6f\n", p.at_us / 1e6, p.played / rate,
                    (media->UsOfFrame(s.last_frame) - media->UsOfFrame(start)) / 1e6);
        counted = s.presented;
      }
      pending.clear();
    };
    const int64_t t0 = SteadyUs();
    lib->PlayVideo(start, end, 0, "");
    const int64_t t1 = SteadyUs();
    const auto& s = lib->LastPlayStats();
    std::printf("presented %lld\ndropped %lld\naudio_clock %d\naudio_frames %lld\nseconds %.3f\n",
                static_cast<long long>(s.presented), static_cast<long long>(s.dropped), s.audio_clock ? 1 : 0,
                static_cast<long long>(s.audio_frames), (t1 - t0) / 1e6);
    if (s.last_frame != end) return Fail("the last frame was not presented");
    return 0;
  }
  return Fail("usage: decode FILE START COUNT ROUNDS | seek FILE ROUNDS POS... | drift FILE START END SPEED");
}
