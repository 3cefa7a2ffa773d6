// Reads and decodes one segment on a thread of its own, ahead of the display: pictures
// whose frame number lies in [first, last], and the sound from first's time to the end of
// last, cut and padded so that sample k of the output plays at first's time + k / rate.
// Both queues are bounded; the reader waits when they are full. The abort flag changes only
// under the mutex, and every wait of the decode thread includes it.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "videolib/ffmpeg/av_ptrs.h"
#include "videolib/ffmpeg/media_file.h"
#include "videolib/ffmpeg/worker.h"

namespace tavro::platform {

struct DecodedPicture {
  av::FramePtr frame;
  int64_t number = 0;
};

struct SoundFormat {
  int rate = 0;
  int channels = 0;
};

class SegmentDecoder {
 public:
  // Without `sound`, the sound stream is skipped unread.
  SegmentDecoder(MediaFile& media, int64_t first, int64_t last, std::optional<SoundFormat> sound);
  ~SegmentDecoder();
  SegmentDecoder(const SegmentDecoder&) = delete;
  SegmentDecoder& operator=(const SegmentDecoder&) = delete;

  enum class Pop { Picture, Empty, Finished };
  // The next picture, waiting up to wait_us for one. Finished: no picture will come.
  Pop PopPicture(DecodedPicture& out, int64_t wait_us);
  // True when the picture after the one last popped is already decoded.
  bool NextPictureReady();

  // Moves up to max_frames decoded sample frames (S16, interleaved) to the end of out.
  size_t TakeSound(std::vector<int16_t>& out, size_t max_frames);
  // Waits up to wait_us until at least `frames` sample frames are ready or no more will come.
  void WaitSound(size_t frames, int64_t wait_us);
  // No sound is queued and no more will come.
  bool SoundFinished();

  // The most sample frames queued at once so far.
  size_t SoundPeakFrames();

  // Stops the thread; safe to call twice.
  void Stop();
  // Time spent in the video decoder so far (microseconds); read once stopped.
  int64_t VideoDecodeUs() const { return decode_us_; }

 private:
  void Run();
  bool Position();
  enum class Step { Go, Restart, Stop };
  Step OnPicture(AVFrame* frame);
  void OnSound(AVFrame* frame);
  void PushSound(const int16_t* samples, int64_t frames);  // nullptr: silence
  // Waits for room for a picture, or for `samples` more samples; false when stopped.
  bool WaitRoom(bool for_picture, size_t samples = 0);
  size_t SoundSamplesOf(int64_t us) const;
  size_t SoundCap() const;  // samples
  void FinishVideo();
  void FinishSound();

  MediaFile& media_;
  const int64_t first_;
  const int64_t last_;
  const std::optional<SoundFormat> sound_;
  const int64_t sound_total_;  // sample frames from first's time to the end of last

  std::mutex mutex_;
  Signal changed_;
  std::deque<DecodedPicture> pictures_;
  std::deque<int16_t> samples_;
  bool video_done_ = false;
  bool sound_done_ = false;
  size_t sound_peak_ = 0;  // samples
  bool sound_taken_ = false;  // the display has begun to take sound
  uint64_t consumed_ = 0;  // counts what the display took, to wake the reader
  std::atomic<bool> abort_{false};
  std::unique_ptr<Worker> worker_;

  // Reader state (decode thread only).
  int64_t last_number_ = -1;
  int64_t decode_us_ = 0;
  bool seen_picture_ = false;
  bool rewound_ = false;
  bool pushed_any_ = false;
  bool sound_started_ = false;
  int64_t sound_produced_ = 0;
  int64_t stamp_shift_ = 0;  // sample frames added to sound timestamps since the last discontinuity
  av::SwrPtr swr_;
  int swr_in_rate_ = 0;
  int swr_in_format_ = -1;
  AVChannelLayout swr_in_layout_{};
  std::vector<int16_t> convert_buffer_;
  // An 8-bit stream's palette as last seen (its header's, then each change the container
  // gives), and whether the decoder still has to be given it: the decoder takes palettes
  // only from the packets it decodes, and a seek skips the packet that carried the last.
  std::vector<uint8_t> palette_;
  bool palette_due_ = true;
  void TrackPalette(AVPacket* packet);
};

}  // namespace tavro::platform
