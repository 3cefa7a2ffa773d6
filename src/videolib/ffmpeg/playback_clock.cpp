#include "videolib/ffmpeg/playback_clock.h"

#include <algorithm>

namespace tavro::platform {

int64_t PlaybackClock::FramesToUs(int64_t frames) const {
  return rate_ > 0 ? frames * 1'000'000 / rate_ : 0;
}

void PlaybackClock::StartSystem(int64_t media_us, int64_t now_us) {
  sound_ = false;
  start_media_ = anchor_media_ = media_us;
  anchor_now_ = now_us;
  last_value_ = std::numeric_limits<int64_t>::min();
}

void PlaybackClock::StartSound(int64_t media_us, int64_t now_us, int rate, int64_t played_frames) {
  StartSystem(media_us, now_us);
  sound_ = rate > 0;
  rate_ = rate;
  played_at_start_ = last_played_ = played_frames;
  last_step_now_ = now_us;
  chunk_ = std::numeric_limits<int64_t>::max();
}

void PlaybackClock::ObserveSound(int64_t now_us, int64_t played_frames, int64_t queued_frames, bool more_coming) {
  if (!sound_) return;
  // A card with nothing queued is waiting for sound, not stopped.
  if (queued_frames <= 0) last_step_now_ = now_us;
  if (played_frames > last_played_) {
    chunk_ = std::min(chunk_, played_frames - last_played_);
    last_played_ = played_frames;
    last_step_now_ = now_us;
    const int64_t lower = start_media_ + FramesToUs(played_frames - played_at_start_ - chunk_);
    if (lower > Extrapolated(now_us)) {
      anchor_media_ = lower;
      anchor_now_ = now_us;
    }
  }
  const int64_t upper = Upper();
  if (Extrapolated(now_us) > upper) {
    anchor_media_ = upper;
    anchor_now_ = now_us;
    // All sound played, or a card that no longer plays: time goes on without it.
    if ((queued_frames <= 0 && !more_coming) || now_us - last_step_now_ > kSoundStallUs) sound_ = false;
  }
}

int64_t PlaybackClock::Now(int64_t now_us) {
  int64_t v = Extrapolated(now_us);
  if (sound_) v = std::min(v, Upper());
  v = std::max(v, last_value_);
  last_value_ = v;
  return v;
}

void PlaybackClock::StoodStill(int64_t us) {
  // The system clock ran on meanwhile; the card took nothing, and that was no stall.
  anchor_now_ += us;
  last_step_now_ += us;
}

}  // namespace tavro::platform
