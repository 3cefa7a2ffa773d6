// The master clock of a playing segment, in microseconds of media time.
//
// With sound, the sound leads (ffplay's audio master): the clock is where the sound card
// is in the segment's sound. The card takes queued samples in chunks, so the count of
// samples handed to it moves in steps; each observed step says that the chunk just handed
// over has begun to play, a lower bound on the card's position, and the count itself is an
// upper bound. Between observations the clock runs on the system clock from its latest
// lower bound, never past the upper one. The latency of the sound system below the device's
// queue is not known and not corrected. When the sound has all been played, or the card
// stops taking samples, the clock goes on with the system clock from where the sound was.
//
// Without sound, the system clock runs from the first picture.
#pragma once

#include <cstdint>
#include <limits>

namespace tavro::platform {

class PlaybackClock {
 public:
  // The card is taken for stopped when it takes nothing for this long while sound is queued.
  static constexpr int64_t kSoundStallUs = 500'000;

  void StartSystem(int64_t media_us, int64_t now_us);
  // played_frames: the device's count of frames handed to the card at the start.
  void StartSound(int64_t media_us, int64_t now_us, int rate, int64_t played_frames);

  // The device's counts, read just now; more_coming: the decoder has more sound for it.
  void ObserveSound(int64_t now_us, int64_t played_frames, int64_t queued_frames, bool more_coming);

  // Media time now; never goes back.
  int64_t Now(int64_t now_us);
  // The segment stood still for this long (paused, its sound too): the clock goes on from
  // where it stopped.
  void StoodStill(int64_t us);

  bool SoundLeads() const { return sound_; }
  // The card's chunk as observed so far; 0 before its first step.
  int64_t ChunkFrames() const { return chunk_ == std::numeric_limits<int64_t>::max() ? 0 : chunk_; }

 private:
  int64_t FramesToUs(int64_t frames) const;
  int64_t Extrapolated(int64_t now_us) const { return anchor_media_ + (now_us - anchor_now_); }
  int64_t Upper() const { return start_media_ + FramesToUs(last_played_ - played_at_start_); }

  bool sound_ = false;
  int rate_ = 0;
  int64_t start_media_ = 0;
  int64_t anchor_media_ = 0;
  int64_t anchor_now_ = 0;
  int64_t played_at_start_ = 0;
  int64_t last_played_ = 0;
  int64_t last_step_now_ = 0;
  int64_t chunk_ = std::numeric_limits<int64_t>::max();  // smallest step seen: the card's chunk
  int64_t last_value_ = std::numeric_limits<int64_t>::min();
};

}  // namespace tavro::platform
