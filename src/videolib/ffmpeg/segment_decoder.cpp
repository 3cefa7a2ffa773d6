#include "videolib/ffmpeg/segment_decoder.h"

#include "videolib/ffmpeg/ffmpeg_video.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace tavro::platform {

namespace {

// ffplay keeps three decoded pictures; one more lets a slow moment on the decode thread
// pass unseen on two cores.
constexpr size_t kPictureQueue = 4;
// Bounds of the video packets read ahead for the sound's sake.
constexpr size_t kMaxVideoPackets = 64;
constexpr size_t kMaxVideoBytes = 16u << 20;
// Bound of the sound packets read ahead for the picture's sake while the decoded sound is
// at its own bound (a file that stores its sound seconds ahead of its pictures): they wait
// undecoded instead of pushing decoded sound out.
constexpr size_t kMaxSoundBytes = 16u << 20;
// Decoded sound held ahead of the audio device while a picture waits (the device holds its
// own share); kSoundQueueLimitUs is the limit when none does.
constexpr int64_t kSoundQueueUs = 1'000'000;
static_assert(kSoundQueueLimitUs >= 2 * kSoundQueueUs);
// A sound timestamp that differs from the running sample count by less than this is
// jitter of the container; beyond it the sound is re-aligned by padding or cutting.
constexpr int64_t kSoundResyncUs = 40'000;
// A sound timestamp further than this from where the sound has got to is a discontinuity
// (a damaged file, a wrong sound scale in its headers): the sound goes on where it is, from
// that timestamp on, instead of being padded with silence up to it.
constexpr int64_t kSoundGapUs = 1'000'000;
// Repeated EAGAIN from the reader ends the segment instead of spinning on it.
constexpr int kMaxRetries = 100;
// With sound, reading starts this much before the first frame: containers place the sound
// of a seek by its nearest packet, which may begin after the first frame's time.
constexpr int64_t kSoundPrerollUs = 500'000;

int64_t SteadyUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

SegmentDecoder::SegmentDecoder(MediaFile& media, int64_t first, int64_t last, std::optional<SoundFormat> sound)
    : media_(media),
      first_(first),
      last_(last),
      sound_(sound && media.HasAudio() && sound->rate > 0 && sound->channels > 0 ? sound : std::nullopt),
      sound_total_(sound_ ? av_rescale(media.UsOfFrame(last + 1) - media.UsOfFrame(first), sound_->rate, 1000000)
                          : 0) {
  sound_done_ = !sound_;
  palette_ = media.HeaderPalette();
  media_.SetAbortFlag(&abort_);
  worker_ = std::make_unique<Worker>([this] { Run(); });
}

SegmentDecoder::~SegmentDecoder() {
  Stop();
  av_channel_layout_uninit(&swr_in_layout_);
}

void SegmentDecoder::Stop() {
  {
    // Under the mutex: the decode thread tests the flag and goes to sleep as one step, so
    // the wake-up cannot fall between the two. The flag stays atomic for FFmpeg's interrupt
    // callback, which reads it without the mutex.
    std::lock_guard lock(mutex_);
    abort_ = true;
  }
  changed_.NotifyAll();
  if (worker_) {
    worker_->Join();
    worker_.reset();
  }
  media_.SetAbortFlag(nullptr);
}

SegmentDecoder::Pop SegmentDecoder::PopPicture(DecodedPicture& out, int64_t wait_us) {
  std::unique_lock lock(mutex_);
  changed_.WaitFor(lock, wait_us, [&] { return !pictures_.empty() || video_done_; });
  if (!pictures_.empty()) {
    out = std::move(pictures_.front());
    pictures_.pop_front();
    ++consumed_;
    lock.unlock();
    changed_.NotifyAll();
    return Pop::Picture;
  }
  return video_done_ ? Pop::Finished : Pop::Empty;
}

bool SegmentDecoder::NextPictureReady() {
  std::lock_guard lock(mutex_);
  return !pictures_.empty();
}

size_t SegmentDecoder::TakeSound(std::vector<int16_t>& out, size_t max_frames) {
  if (!sound_) return 0;
  const size_t ch = static_cast<size_t>(sound_->channels);
  std::unique_lock lock(mutex_);
  const size_t frames = std::min(max_frames, samples_.size() / ch);
  out.insert(out.end(), samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(frames * ch));
  samples_.erase(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(frames * ch));
  if (frames) {
    ++consumed_;
    sound_taken_ = true;
  }
  lock.unlock();
  if (frames) changed_.NotifyAll();
  return frames;
}

void SegmentDecoder::WaitSound(size_t frames, int64_t wait_us) {
  if (!sound_) return;
  const size_t ch = static_cast<size_t>(sound_->channels);
  std::unique_lock lock(mutex_);
  changed_.WaitFor(lock, wait_us, [&] { return samples_.size() / ch >= frames || sound_done_; });
}

size_t SegmentDecoder::SoundPeakFrames() {
  std::lock_guard lock(mutex_);
  return sound_ ? sound_peak_ / static_cast<size_t>(sound_->channels) : 0;
}

bool SegmentDecoder::SoundFinished() {
  std::lock_guard lock(mutex_);
  return sound_done_ && samples_.empty();
}

void SegmentDecoder::FinishVideo() {
  {
    std::lock_guard lock(mutex_);
    video_done_ = true;
  }
  changed_.NotifyAll();
}

void SegmentDecoder::FinishSound() {
  {
    std::lock_guard lock(mutex_);
    sound_done_ = true;
  }
  changed_.NotifyAll();
}

size_t SegmentDecoder::SoundSamplesOf(int64_t us) const {
  return sound_ ? static_cast<size_t>(av_rescale(us, sound_->rate, 1000000)) * static_cast<size_t>(sound_->channels)
                : 0;
}

size_t SegmentDecoder::SoundCap() const { return SoundSamplesOf(kSoundQueueUs); }

bool SegmentDecoder::WaitRoom(bool for_picture, size_t samples) {
  std::unique_lock lock(mutex_);
  const size_t sound_cap = SoundCap();
  const size_t sound_limit = SoundSamplesOf(kSoundQueueLimitUs);
  changed_.Wait(lock, [&] {
    if (abort_) return true;
    if (for_picture) return pictures_.size() < kPictureQueue;
    if (samples_.size() < sound_cap) return true;
    // While no picture is waiting, the display cannot go on and so cannot take sound:
    // sound then queues beyond its bound rather than block the picture behind it, up to
    // its limit. Before the display has taken any (it starts the sound under the first
    // picture), nothing would make room: the oldest sound gives way instead (PushSound).
    return pictures_.empty() && (samples_.size() + samples <= sound_limit || !sound_taken_);
  });
  return !abort_;
}

bool SegmentDecoder::Position() {
  media_.FlushDecoders();
  // A read that the previous segment's stop interrupted leaves its error on the reader.
  if (AVIOContext* pb = media_.Format()->pb) {
    pb->error = 0;
    pb->eof_reached = 0;
  }
  int64_t from = sound_ ? std::max<int64_t>(0, media_.FrameAtUs(media_.UsOfFrame(first_) - kSoundPrerollUs)) : first_;
  // A palette change is stored just before the picture it is for, and the index points
  // at the picture itself: start a picture earlier to read it.
  if (!palette_.empty()) from = std::max<int64_t>(0, from - 1);
  palette_due_ = true;
  if (media_.SeekToFrame(from)) return true;
  // No usable index: read from the start and skip forward.
  rewound_ = true;
  if (!media_.Rewind()) return false;
  media_.FlushDecoders();
  return true;
}

void SegmentDecoder::Run() {
  auto skip_unread = [this] {
    AVFormatContext* fmt = media_.Format();
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
      const int index = static_cast<int>(i);
      const bool read = index == media_.VideoIndex() || (sound_ && index == media_.AudioIndex());
      fmt->streams[i]->discard = read ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
  };
  if (!media_.Format() || !Position()) {
    FinishVideo();
    FinishSound();
    return;
  }
  skip_unread();

  // Reads the file again from its start (without its index when that led nowhere).
  auto restart = [&](bool ignore_index) {
    if (!media_.Rewind(ignore_index)) return false;
    media_.FlushDecoders();
    skip_unread();
    last_number_ = -1;
    seen_picture_ = false;
    rewound_ = true;
    palette_ = media_.HeaderPalette();  // the changes come again from the start
    palette_due_ = true;
    std::lock_guard lock(mutex_);
    samples_.clear();
    sound_started_ = false;
    sound_produced_ = 0;
    stamp_shift_ = 0;
    if (sound_) sound_done_ = false;
    return true;
  };

  auto packet = av::NewPacket();
  auto frame = av::NewFrame();
  AVCodecContext* vdec = media_.VideoDecoder();
  AVCodecContext* adec = media_.AudioDecoder();
  int retries = 0;
  // Video packets read ahead of their decoding, so that the sound interleaved with them can
  // be decoded while the picture queue is full (ffplay's packet queue).
  std::deque<av::PacketPtr> video_packets;
  size_t video_bytes = 0;
  std::deque<av::PacketPtr> sound_packets;
  size_t sound_bytes = 0;
  bool at_end = false;  // the reader has reached the end of what it can read
  bool video_flushed = false;  // the video decoder has been told there is no more

  // The decoder's own time (not the waits for room) counts toward VideoDecodeUs.
  auto receive_pictures = [&]() -> Step {
    Step step = Step::Go;
    while (step == Step::Go) {
      const int64_t from = SteadyUs();
      const int r = avcodec_receive_frame(vdec, frame.get());
      decode_us_ += SteadyUs() - from;
      if (r < 0) break;
      step = OnPicture(frame.get());
      av_frame_unref(frame.get());
    }
    return step;
  };
  auto send_picture_packet = [&](const AVPacket* p) {
    const int64_t from = SteadyUs();
    const int r = avcodec_send_packet(vdec, p);
    decode_us_ += SteadyUs() - from;
    return r;
  };
  auto receive_sound = [&] {
    while (avcodec_receive_frame(adec, frame.get()) >= 0) {
      OnSound(frame.get());
      av_frame_unref(frame.get());
    }
  };
  auto read_again = [&](bool ignore_index) {
    video_packets.clear();
    video_bytes = 0;
    sound_packets.clear();
    sound_bytes = 0;
    at_end = false;
    video_flushed = false;
    return restart(ignore_index);
  };

  uint64_t consumed = 0;
  while (!abort_) {
    bool video_done, sound_done, picture_room, sound_wanted;
    {
      std::lock_guard lock(mutex_);
      video_done = video_done_;
      sound_done = sound_done_;
      picture_room = pictures_.size() < kPictureQueue;
      sound_wanted = sound_ && !sound_done_ && samples_.size() < SoundCap();
      consumed = consumed_;
    }
    if (video_done && sound_done) break;
    if (video_done) {
      video_packets.clear();
      video_bytes = 0;
    }
    if (sound_done) {
      sound_packets.clear();
      sound_bytes = 0;
    }
    Step step = Step::Go;
    const bool need_packet = !video_done && video_packets.empty();
    const bool read_ahead = sound_wanted && sound_packets.empty() && video_packets.size() < kMaxVideoPackets &&
                            video_bytes < kMaxVideoBytes;
    if (sound_wanted && !sound_packets.empty()) {
      av::PacketPtr p = std::move(sound_packets.front());
      sound_packets.pop_front();
      sound_bytes -= static_cast<size_t>(p->size);
      if (avcodec_send_packet(adec, p.get()) >= 0) receive_sound();
    } else if (!video_done && !video_packets.empty() && picture_room) {
      av::PacketPtr p = std::move(video_packets.front());
      video_packets.pop_front();
      video_bytes -= static_cast<size_t>(p->size);
      if (send_picture_packet(p.get()) >= 0) step = receive_pictures();
    } else if (!at_end && (need_packet || read_ahead)) {
      // In the browser the next bytes may still be on their way: a turn for the others
      // until they are there (the page fetches them meanwhile).
      if (!media_.NextBytesReady()) {
        Worker::Nap();
        continue;
      }
      const int r = av_read_frame(media_.Format(), packet.get());
      if (r == AVERROR(EAGAIN)) {
        if (++retries > kMaxRetries) break;
        Worker::Nap();
        continue;
      }
      retries = 0;
      if (r < 0) {
        at_end = true;  // the end of the file, or a part that cannot be read
        continue;
      }
      if (packet->stream_index == media_.VideoIndex()) {
        // Numbered by its place in the index: the container's own count after a seek can
        // be off by the empty chunks it passes before the first one it has an entry for.
        const int64_t placed = media_.IndexTimestampAt(packet->pos);
        if (placed != AV_NOPTS_VALUE) packet->pts = packet->dts = placed;
        if (!video_done) TrackPalette(packet.get());
        // An empty chunk repeats the previous picture; the decoder would take it for the end.
        if (!video_done && packet->size > 0) {
          av::PacketPtr p = av::NewPacket();
          if (!p) break;
          av_packet_move_ref(p.get(), packet.get());
          video_bytes += static_cast<size_t>(p->size);
          video_packets.push_back(std::move(p));
        }
      } else if (sound_ && packet->stream_index == media_.AudioIndex() && !sound_done) {
        // Read for the picture while the sound is at its bound, or behind sound that is:
        // it waits its turn.
        if ((!sound_wanted || !sound_packets.empty()) && sound_bytes < kMaxSoundBytes) {
          av::PacketPtr p = av::NewPacket();
          if (!p) break;
          av_packet_move_ref(p.get(), packet.get());
          sound_bytes += static_cast<size_t>(p->size);
          sound_packets.push_back(std::move(p));
        } else if (avcodec_send_packet(adec, packet.get()) >= 0) {
          receive_sound();
        }
      }
      av_packet_unref(packet.get());
    } else if (at_end && (video_done || video_packets.empty())) {
      // What the decoders still hold is the last of the segment.
      if (!video_done && !video_flushed && send_picture_packet(nullptr) >= 0) step = receive_pictures();
      video_flushed = true;
      if (step != Step::Stop && !sound_done && !sound_packets.empty() && pushed_any_) {
        // No picture will come: the rest of the sound waits for room, taken as the
        // display plays out.
        FinishVideo();
        std::unique_lock lock(mutex_);
        changed_.Wait(lock, [&] { return abort_ || consumed_ != consumed; });
        continue;
      }
      if (!sound_done && adec && avcodec_send_packet(adec, nullptr) >= 0) receive_sound();
      // Nothing of the segment found where the index pointed: read the file front to back.
      if (step != Step::Stop && !pushed_any_ && !media_.IgnoresIndex() && !abort_ && read_again(true)) continue;
      break;
    } else {
      // Both queues are full: wait until the display takes something.
      std::unique_lock lock(mutex_);
      changed_.Wait(lock, [&] { return abort_ || consumed_ != consumed; });
    }
    if (step == Step::Stop) break;
    // The seek landed past the first frame (a wrong index): read from the start instead.
    if (step == Step::Restart && !read_again(false)) break;
  }
  FinishVideo();
  FinishSound();
}

void SegmentDecoder::TrackPalette(AVPacket* packet) {
  if (palette_.empty()) return;
  size_t size = 0;
  const uint8_t* given = av_packet_get_side_data(packet, AV_PKT_DATA_PALETTE, &size);
  if (given && size == AVPALETTE_SIZE) {
    palette_.assign(given, given + size);
    palette_due_ = true;  // also when it came with an empty chunk, which the decoder never sees
  }
  if (!palette_due_ || packet->size <= 0) return;
  if (!given || size != AVPALETTE_SIZE) {
    uint8_t* data = av_packet_new_side_data(packet, AV_PKT_DATA_PALETTE, AVPALETTE_SIZE);
    if (!data) return;
    std::memcpy(data, palette_.data(), AVPALETTE_SIZE);
  } else if (given != palette_.data()) {
    std::memcpy(const_cast<uint8_t*>(given), palette_.data(), AVPALETTE_SIZE);
  }
  palette_due_ = false;
}

SegmentDecoder::Step SegmentDecoder::OnPicture(AVFrame* frame) {
  const int64_t ts = frame->best_effort_timestamp;
  const int64_t number = ts == AV_NOPTS_VALUE ? last_number_ + 1 : media_.FrameOfPts(ts);
  if (!seen_picture_) {
    seen_picture_ = true;
    if (number > first_ && !rewound_) return Step::Restart;
  }
  if (number <= last_number_) return Step::Go;  // repeated or out of order: keep the order
  last_number_ = number;
  if (number < first_) return Step::Go;         // decoded only to reach the first frame
  if (number > last_) {
    FinishVideo();
    return Step::Go;
  }
  DecodedPicture picture{av::NewFrame(), number};
  if (!picture.frame) return Step::Stop;
  av_frame_move_ref(picture.frame.get(), frame);
  if (!WaitRoom(true)) return Step::Stop;
  {
    std::lock_guard lock(mutex_);
    pictures_.push_back(std::move(picture));
  }
  pushed_any_ = true;
  changed_.NotifyAll();
  if (number == last_) FinishVideo();
  return Step::Go;
}

void SegmentDecoder::OnSound(AVFrame* frame) {
  if (frame->nb_samples <= 0 || frame->sample_rate <= 0) return;
  const int ch = sound_->channels;
  if (!swr_ || frame->sample_rate != swr_in_rate_ || frame->format != swr_in_format_ ||
      av_channel_layout_compare(&frame->ch_layout, &swr_in_layout_) != 0) {
    AVChannelLayout out_layout{};
    av_channel_layout_default(&out_layout, ch);
    SwrContext* s = nullptr;
    const int ok = swr_alloc_set_opts2(&s, &out_layout, AV_SAMPLE_FMT_S16, sound_->rate, &frame->ch_layout,
                                       static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&out_layout);
    if (ok < 0 || swr_init(s) < 0) {
      swr_free(&s);
      swr_.reset();
      return;
    }
    swr_.reset(s);
    swr_in_rate_ = frame->sample_rate;
    swr_in_format_ = frame->format;
    av_channel_layout_uninit(&swr_in_layout_);
    av_channel_layout_copy(&swr_in_layout_, &frame->ch_layout);
  }
  const int capacity = swr_get_out_samples(swr_.get(), frame->nb_samples);
  if (capacity <= 0) return;
  convert_buffer_.resize(static_cast<size_t>(capacity) * static_cast<size_t>(ch));
  auto* out = reinterpret_cast<uint8_t*>(convert_buffer_.data());
  const int n = swr_convert(swr_.get(), &out, capacity, const_cast<const uint8_t**>(frame->extended_data),
                            frame->nb_samples);
  if (n <= 0) return;

  // Where these samples belong in the segment's sound.
  int64_t at = sound_produced_;
  const int64_t ts = frame->best_effort_timestamp;
  if (ts != AV_NOPTS_VALUE) {
    const int64_t at_us = media_.UsOfPts(ts, media_.AudioIndex()) - media_.UsOfFrame(first_);
    const int64_t stamped = av_rescale(at_us, sound_->rate, 1000000) + stamp_shift_;
    const int64_t tolerance = av_rescale(kSoundResyncUs, sound_->rate, 1000000);
    const int64_t gap = av_rescale(kSoundGapUs, sound_->rate, 1000000);
    // Ahead by more than a gap, or behind by more once the segment's sound has begun: a
    // discontinuity. Behind before that is the sound read from the key frame before the
    // first frame, cut away up to the first frame's time.
    const bool jump = stamped - at > gap || (at - stamped > gap && sound_produced_ > 0);
    if (jump)
      stamp_shift_ += at - stamped;
    else if (!sound_started_ || std::llabs(stamped - at) > tolerance)
      at = stamped;
  }
  sound_started_ = true;
  int64_t skip = 0;
  if (at > sound_produced_)
    PushSound(nullptr, at - sound_produced_);
  else
    skip = sound_produced_ - at;
  if (skip < n) PushSound(convert_buffer_.data() + skip * ch, n - skip);
  if (sound_produced_ >= sound_total_) FinishSound();
}

void SegmentDecoder::PushSound(const int16_t* samples, int64_t frames) {
  const size_t ch = static_cast<size_t>(sound_->channels);
  frames = std::min(frames, sound_total_ - sound_produced_);
  const int64_t piece = std::max<int64_t>(1, av_rescale(kSoundQueueUs / 4, sound_->rate, 1000000));
  while (frames > 0) {
    const int64_t now = std::min(frames, piece);
    if (!WaitRoom(false, static_cast<size_t>(now) * ch)) return;
    {
      std::lock_guard lock(mutex_);
      if (samples) {
        samples_.insert(samples_.end(), samples, samples + now * static_cast<int64_t>(ch));
        samples += now * static_cast<int64_t>(ch);
      } else {
        samples_.insert(samples_.end(), static_cast<size_t>(now) * ch, int16_t{0});
      }
      const size_t limit = SoundSamplesOf(kSoundQueueLimitUs);
      if (samples_.size() > limit) {
        const size_t excess = (samples_.size() - limit + ch - 1) / ch * ch;
        samples_.erase(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(excess));
      }
      sound_peak_ = std::max(sound_peak_, samples_.size());
    }
    changed_.NotifyAll();
    sound_produced_ += now;
    frames -= now;
  }
}

}  // namespace tavro::platform
