// The video library on FFmpeg.
//
// Playback model (ffplay's, reduced to one segment at a time): a decode thread reads the
// file from the key frame at or before StartPos and keeps a few pictures and a second of
// sound ready (segment_decoder.h); a second thread converts those pictures into layers
// ahead of time (picture_stage.h); the caller's thread, the only one that talks to the
// host, presents each picture at its time against the master clock (playback_clock.h),
// keeps the audio device topped up and reads the input. A picture whose time has passed by
// more than a frame while its successor is ready is dropped and counted; the last picture
// of the segment is always shown. No picture stays up longer than kLongestFrameUs, whatever
// the file's frame period, so every segment ends by itself.
#include "videolib/ffmpeg/ffmpeg_video.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "videolib/ffmpeg/media_file.h"
#include "videolib/ffmpeg/picture.h"
#include "videolib/ffmpeg/picture_stage.h"
#include "videolib/ffmpeg/playback_clock.h"
#include "videolib/ffmpeg/segment_decoder.h"

namespace tavro::platform {

namespace {

// A picture this close to its time is shown now: the host's waits are about a millisecond
// coarse.
constexpr int64_t kPresentEarlyUs = 2'000;
// A picture further ahead than this has a broken timestamp (ffplay's AV_NOSYNC_THRESHOLD):
// it is shown at once rather than waited for.
constexpr int64_t kNoSyncUs = kLongestFrameUs;
// Sound kept queued in the audio device ahead of the card, beyond two of its chunks (a card
// that takes more than is queued plays silence and falls behind).
constexpr int64_t kDeviceAheadUs = 200'000;
// Sound queued before the first picture is shown, and the longest wait for it.
constexpr int64_t kStartSoundUs = kDeviceAheadUs;
constexpr int64_t kStartSoundWaitUs = 500'000;
// The longest sleep of the playback loop: the device is topped up and the clock observed
// at least this often.
constexpr int64_t kLoopWakeUs = 20'000;
// How long the caller's thread waits for the decoder before it looks at the input again.
constexpr int64_t kDecoderWaitUs = 5'000;

class Library final : public FfmpegVideoLibrary {
 public:
  Library(VideoHost& host, FfmpegVideoOptions options) : host_(host), options_(options) {
    if (!std::getenv("TAVRO_FFMPEG_LOG")) av_log_set_level(AV_LOG_QUIET);
  }

  int32_t StartDuck(const char* VideoPath, const char* /*Unused*/, int32_t /*Zero*/) override {
    media_.reset();
    if (!VideoPath || !*VideoPath) return 0;
    media_ = MediaFile::Open(VideoPath);
    return media_ ? 1 : 0;
  }

  int32_t StartDuckFrom(const VideoSource& Video) override {
    media_.reset();
    if (Video.file.empty()) return 0;
    media_ = MediaFile::Open(Video);
    return media_ ? 1 : 0;
  }

  int32_t PlayVideo(int32_t StartPos, int32_t EndPos, int32_t /*Zero*/, const char* AllowedKeys) override;

  int32_t StopDuck() override {
    const bool was_open = media_ != nullptr;
    media_.reset();
    return was_open ? 1 : 0;
  }

  const FfmpegPlayStats& LastPlayStats() const override { return stats_; }

 private:
  // Everything one PlayVideo call needs.
  struct Segment {
    int64_t first = 0;
    int64_t last = 0;
    const char* keys = "";
    SegmentDecoder* decoder = nullptr;
    PictureStage* pictures = nullptr;
    AudioDevice* device = nullptr;
    int64_t call_us = 0;
    PlaybackClock clock;
    bool started = false;  // the clock runs and the sound plays
    int64_t paused_us = 0;  // host time spent paused so far
    std::vector<int16_t> sound;
  };

  std::optional<int32_t> PollInput(const char* keys, int64_t timeout_us);
  // Holds the picture and the sound where they are until a pause key comes again; a key
  // that ends the segment ends it here too.
  std::optional<int32_t> Pause(Segment& s);
  void Show(Segment& s, ReadyPicture& picture, int64_t clock_us);
  void FeedSound(Segment& s, bool started);
  int32_t RunUnpaced(Segment& s);
  int32_t RunPaced(Segment& s);

  VideoHost& host_;
  FfmpegVideoOptions options_;
  std::unique_ptr<MediaFile> media_;
  PictureWriter writer_;
  std::vector<Surface> layers_;  // the picture stage's, between segments
  FfmpegPlayStats stats_;
  Segment* playing_ = nullptr;  // during PlayVideo
};

std::optional<int32_t> Library::PollInput(const char* keys, int64_t timeout_us) {
  Event ev;
  while (host_.WaitVideoEvent(ev, timeout_us)) {
    if (auto r = SteerVideo(ev, keys)) return r;
    if (playing_ && IsVideoPauseKey(ev)) {
      if (auto r = Pause(*playing_)) return r;
    }
    timeout_us = 0;  // drain what else is waiting, then go back to the pictures
  }
  return std::nullopt;
}

std::optional<int32_t> Library::Pause(Segment& s) {
  const bool sounding = s.started && s.device;
  if (sounding) s.device->Pause(true);  // what is queued stays queued
  host_.VideoPaused(true);
  stats_.pauses.push_back(FfmpegPause{stats_.last_frame, -1});
  const int64_t from = host_.NowUs();
  Event ev;
  for (;;) {
    // Nothing to feed or show meanwhile: the wait lasts until input comes.
    if (!host_.WaitVideoEvent(ev, -1)) continue;
    if (auto r = SteerVideo(ev, s.keys)) return r;
    if (IsVideoPauseKey(ev)) break;
  }
  s.paused_us += host_.NowUs() - from;
  if (s.started) s.clock.StoodStill(host_.NowUs() - from);
  if (sounding) s.device->Pause(false);
  host_.VideoPaused(false);
  return std::nullopt;
}

void Library::Show(Segment& s, ReadyPicture& picture, int64_t clock_us) {
  // A picture that could not be converted leaves the last one up.
  if (!picture.drawn) {
    s.pictures->Recycle(std::move(picture.layer));
    return;
  }
  // The host shows the finished layer and hands back the one it replaces.
  s.pictures->Recycle(host_.PresentVideo(std::move(picture.layer)));
  if (stats_.presented == 0) {
    stats_.first_frame = static_cast<int32_t>(picture.number);
    stats_.first_present_us = host_.NowUs() - s.call_us;
  }
  ++stats_.presented;
  stats_.last_frame = static_cast<int32_t>(picture.number);
  if (!stats_.pauses.empty() && stats_.pauses.back().next < 0) stats_.pauses.back().next = stats_.last_frame;
  stats_.av_gap_us = clock_us - media_->UsOfFrame(picture.number);
}

void Library::FeedSound(Segment& s, bool started) {
  if (!s.device) return;
  const int rate = s.device->Format().rate;
  if (!started || s.clock.SoundLeads()) {
    const int64_t want = av_rescale(kDeviceAheadUs, rate, 1000000) + 2 * s.clock.ChunkFrames() -
                         static_cast<int64_t>(s.device->QueuedFrames());
    if (want > 0) {
      s.sound.clear();
      const size_t n = s.decoder->TakeSound(s.sound, static_cast<size_t>(want));
      if (n) {
        s.device->Queue(s.sound.data(), n);
        stats_.audio_frames += static_cast<int64_t>(n);
      }
    }
  } else {
    // The clock no longer follows the card: what the decoder still has is not played.
    s.sound.clear();
    while (s.decoder->TakeSound(s.sound, static_cast<size_t>(rate)) > 0) s.sound.clear();
  }
  if (started)
    s.clock.ObserveSound(host_.NowUs(), s.device->PlayedFrames(), static_cast<int64_t>(s.device->QueuedFrames()),
                         !s.decoder->SoundFinished());
}

int32_t Library::RunUnpaced(Segment& s) {
  ReadyPicture picture;
  for (;;) {
    const auto pop = s.pictures->PopPicture(picture, kDecoderWaitUs);
    if (pop == SegmentDecoder::Pop::Finished) return 0;
    if (pop == SegmentDecoder::Pop::Picture) Show(s, picture, media_->UsOfFrame(picture.number));
    if (auto r = PollInput(s.keys, 0)) return *r;
  }
}

int32_t Library::RunPaced(Segment& s) {
  // The first picture: shown as soon as it is ready, with the sound started under it.
  ReadyPicture picture;
  for (;;) {
    const auto pop = s.pictures->PopPicture(picture, kDecoderWaitUs);
    if (pop == SegmentDecoder::Pop::Finished) return 0;
    if (pop == SegmentDecoder::Pop::Picture) break;
    if (auto r = PollInput(s.keys, 0)) return *r;
  }
  const int64_t start_us = media_->UsOfFrame(s.first);
  if (s.device) {
    const int rate = s.device->Format().rate;
    const int64_t until = host_.NowUs() + kStartSoundWaitUs;
    const auto start_frames = static_cast<size_t>(av_rescale(kStartSoundUs, rate, 1000000));
    for (;;) {
      s.decoder->WaitSound(start_frames, kDecoderWaitUs);
      if (auto r = PollInput(s.keys, 0)) return *r;
      FeedSound(s, false);
      if (s.device->QueuedFrames() >= start_frames || s.decoder->SoundFinished() || host_.NowUs() >= until) break;
    }
    s.clock.StartSound(start_us, host_.NowUs(), rate, s.device->PlayedFrames());
    s.device->Pause(false);
  } else {
    s.clock.StartSystem(start_us, host_.NowUs());
  }
  s.started = true;
  stats_.audio_clock = s.clock.SoundLeads();
  // The first picture is on time by definition: the clocks start with it.
  Show(s, picture, s.clock.Now(host_.NowUs()));
  int64_t shown = picture.number;
  // Host time without the time spent paused: a pause does not count against the longest hold.
  auto playing_us = [&] { return host_.NowUs() - s.paused_us; };
  int64_t shown_at = playing_us();
  // How much longer the picture on screen may stay, by kLongestFrameUs.
  auto hold_left = [&] { return kLongestFrameUs - (playing_us() - shown_at); };

  const int64_t frame_us = media_->UsOfFrame(1) - media_->UsOfFrame(0);
  bool have_next = false;
  for (;;) {
    FeedSound(s, true);
    if (!have_next) {
      const auto pop = s.pictures->PopPicture(picture, kDecoderWaitUs);
      if (pop == SegmentDecoder::Pop::Finished) break;
      if (pop == SegmentDecoder::Pop::Empty) {
        if (auto r = PollInput(s.keys, 0)) return *r;
        continue;
      }
      have_next = true;
    }
    const int64_t now = s.clock.Now(host_.NowUs());
    const int64_t due = media_->UsOfFrame(picture.number);
    if (due - now > kPresentEarlyUs && due - now < kNoSyncUs && hold_left() > 0) {
      if (auto r = PollInput(s.keys, std::min({due - now, kLoopWakeUs, hold_left()}))) return *r;
      continue;
    }
    have_next = false;
    if (now - due > frame_us && picture.number < s.last && s.pictures->NextPictureReady()) {
      ++stats_.dropped;
      s.pictures->Recycle(std::move(picture.layer));
      continue;
    }
    Show(s, picture, now);
    shown = picture.number;
    shown_at = playing_us();
    if (auto r = PollInput(s.keys, 0)) return *r;
  }

  // The last picture stays for its own time, while the end of the sound plays.
  const int64_t end_us = media_->UsOfFrame(shown + 1);
  for (;;) {
    FeedSound(s, true);
    const int64_t now = s.clock.Now(host_.NowUs());
    if (now >= end_us || hold_left() <= 0) return 0;
    if (auto r = PollInput(s.keys, std::min({end_us - now, kLoopWakeUs, hold_left()}))) return *r;
  }
}

int32_t Library::PlayVideo(int32_t StartPos, int32_t EndPos, int32_t /*Zero*/, const char* AllowedKeys) {
  stats_ = FfmpegPlayStats{};
  if (!media_ || !media_->Format()) return 0;
  const int64_t first = std::max<int64_t>(StartPos, 0);
  int64_t last = EndPos;
  if (first > last || first > media_->LastFrame()) return 0;
  last = std::min(last, media_->LastFrame());
  // In the browser: the segment's first bytes are fetched before it starts, the rest read
  // ahead while it plays.
  if (!media_->PrepareFrames(first, last)) return 0;

  Segment s;
  s.first = first;
  s.last = last;
  s.keys = AllowedKeys ? AllowedKeys : "";
  s.call_us = host_.NowUs();
  stats_.call_us = s.call_us;

  std::unique_ptr<AudioDevice> device;
  if (options_.paced && media_->HasAudio()) {
    try {
      device = host_.OpenVideoAudio(AudioFormat{media_->AudioRate(), media_->AudioChannels()});
    } catch (const std::exception&) {
      device.reset();  // no sound device: the pictures play on the system clock
    }
    if (device && (device->Format().rate <= 0 || device->Format().channels <= 0)) device.reset();
    if (device) device->Pause(true);
  }
  std::optional<SoundFormat> sound;
  if (device) sound = SoundFormat{device->Format().rate, device->Format().channels};

  SegmentDecoder decoder(*media_, first, last, sound);
  s.decoder = &decoder;
  s.device = device.get();
  host_.BeginVideo();
  PictureStage pictures(decoder, writer_, layers_);
  s.pictures = &pictures;

  struct EndVideoOnExit {
    VideoHost& host;
    SegmentDecoder& decoder;
    PictureStage& pictures;
    std::unique_ptr<AudioDevice>& device;
    FfmpegPlayStats& stats;
    ~EndVideoOnExit() {
      // The decoder first: its end ends the stage's wait for it.
      decoder.Stop();
      pictures.Stop();
      stats.sound_queue_peak_frames = static_cast<int64_t>(decoder.SoundPeakFrames());
      stats.decode_us = decoder.VideoDecodeUs();
      stats.convert_us = pictures.ConvertUs();
      stats.converted = pictures.Converted();
      if (device) device->Clear();
      device.reset();
      host.EndVideo();
    }
  } end_video{host_, decoder, pictures, device, stats_};

  playing_ = &s;
  struct ForgetSegment {
    Segment*& playing;
    ~ForgetSegment() { playing = nullptr; }
  } forget{playing_};
  return options_.paced ? RunPaced(s) : RunUnpaced(s);
}

}  // namespace

std::unique_ptr<FfmpegVideoLibrary> CreateFfmpegVideoLibrary(VideoHost& host, FfmpegVideoOptions options) {
  return std::make_unique<Library>(host, options);
}

}  // namespace tavro::platform
