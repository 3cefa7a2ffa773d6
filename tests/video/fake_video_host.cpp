/*
 * Simulates a window and a sound card on one virtual clock, now_us, which moves on in PresentVideo
 * and WaitVideoEvent. The card has no timer of its own: its calls first run Advance, which catches
 * up on the hand-overs due by now. The device refers back to the host that opened it, so the host
 * must outlive it.
 */
#include "fake_video_host.h"

#include <algorithm>
#include <chrono>

namespace tavro::test {

FakeAudioDevice::FakeAudioDevice(FakeVideoHost& host, platform::AudioFormat desc, int chunk, bool stuck, double speed,
                                 std::shared_ptr<SoundLog> log)
    : host_(host), desc_(desc), chunk_(chunk), stuck_(stuck), speed_(speed), log_(std::move(log)) {
  ++log_->opened;
  log_->desc = desc;
  log_->samples.clear();
  start_us_ = host_.now_us;
}

FakeAudioDevice::~FakeAudioDevice() {
  ++log_->closed;
  // A newer device may already be registered; only the current one clears the pointer.
  if (host_.device == this) host_.device = nullptr;
}

void FakeAudioDevice::Advance() const {
  if (paused_ || stuck_) return;
  // Hand-over k happens at start + k chunks: the card asks for the next chunk as it starts
  // to play it.
  for (;;) {
    // Counted from the start, so rounding does not add up: with chunks of 256 at 32000 Hz and
    // speed 1, hand-overs fall at 0, 8000 and 16000 us.
    const int64_t due =
        start_us_ + static_cast<int64_t>(static_cast<double>(taken_chunks_ * chunk_) * 1e6 / (desc_.rate * speed_));
    if (host_.now_us < due) return;
    // A short queue gives a short or empty take, yet the hand-over still counts; late samples wait
    // for the next one.
    last_take_size_ = std::min<int64_t>(chunk_, queued_ - played_);
    last_take_us_ = due;
    played_ += last_take_size_;
    ++taken_chunks_;
  }
}

void FakeAudioDevice::Queue(const int16_t* samples, size_t frames) {
  host_.Jitter();
  // Hand-overs already due must see the queue without the new samples.
  Advance();
  log_->samples.insert(log_->samples.end(), samples, samples + frames * static_cast<size_t>(desc_.channels));
  queued_ += static_cast<int64_t>(frames);
}

size_t FakeAudioDevice::QueuedFrames() const {
  Advance();
  return static_cast<size_t>(queued_ - played_);
}

int64_t FakeAudioDevice::PlayedFrames() const {
  Advance();
  return played_;
}

void FakeAudioDevice::Clear() {
  Advance();
  queued_ = played_;
}

void FakeAudioDevice::Pause(bool paused) {
  Advance();
  // The schedule restarts at the resume; otherwise the paused time would fall due at once and
  // drain the queue.
  if (paused_ && !paused) {
    start_us_ = host_.now_us;
    taken_chunks_ = 0;
  }
  paused_ = paused;
}

int64_t FakeAudioDevice::HeardFrame() const {
  Advance();
  if (taken_chunks_ == 0) return 0;
  const auto into =
      static_cast<int64_t>(static_cast<double>(host_.now_us - last_take_us_) * desc_.rate * speed_ / 1e6);
  // With 512 played, a last take of 256 and 128 frames of time since, frame 384 sounds. The cap
  // stops the position at the end of the chunk when no more follows.
  return played_ - last_take_size_ + std::min(into, last_take_size_);
}

void FakeVideoHost::CheckThread() {
  if (std::this_thread::get_id() != owner_) called_from_other_thread = true;
}

void FakeVideoHost::Jitter() {
  if (jitter_us <= 0) return;
  const auto until = std::chrono::steady_clock::now() +
                     std::chrono::nanoseconds(jitter_rng_() % static_cast<uint64_t>(jitter_us * 1000));
  while (std::chrono::steady_clock::now() < until) {
  }
}

void FakeVideoHost::BeginVideo() {
  CheckThread();
  ++begin_calls;
  layer_shown = true;
  layer_ = platform::Surface(platform::kWindowWidth, platform::kWindowHeight, platform::kBlack);
  held_ = platform::Surface();
}

platform::Surface FakeVideoHost::PresentVideo(platform::Surface layer) {
  CheckThread();
  const int zoom = platform::LayerZoom(layer);
  if (zoom == 0) {
    layer_of_another_size = true;
    return layer;
  }
  if (present_cost_us > 0) std::this_thread::sleep_for(std::chrono::microseconds(std::min<int64_t>(present_cost_us, 1000)));
  now_us += present_cost_us;
  layer_ = zoom > 1 ? platform::Enlarged(layer, zoom) : layer;
  // The caller gets back the layer of the presentation before, and this one is kept until the
  // next.
  std::swap(held_, layer);
  presented.push_back({ReadFrameNumber(layer_, place), now_us, device ? device->HeardFrame() : -1});
  return layer;
}

void FakeVideoHost::EndVideo() {
  CheckThread();
  ++end_calls;
  layer_shown = false;
}

bool FakeVideoHost::WaitVideoEvent(platform::Event& out, int64_t timeout_us) {
  CheckThread();
  ++wait_calls;
  // Only the front is looked at, so events must be scripted in rising time. One already overdue
  // arrives without turning the clock back.
  if (!timed_.empty() && (timeout_us < 0 || timed_.front().at_us <= now_us + timeout_us)) {
    now_us = std::max(now_us, timed_.front().at_us);
    out = timed_.front().ev;
    timed_.pop_front();
    return true;
  }
  // wait_calls already includes this wait, so waits = 0 allows the first one.
  if (!script_.empty() && script_.front().presents <= static_cast<int>(presented.size()) &&
      script_.front().waits < wait_calls) {
    out = script_.front().ev;
    script_.pop_front();
    Jitter();
    return true;
  }
  // Virtual time runs far ahead of real time; a real millisecond per wait keeps the
  // library's decode thread ahead of the virtual clock, as it is ahead of a real one.
  if (timeout_us > 0) std::this_thread::sleep_for(std::chrono::microseconds(std::min<int64_t>(timeout_us, 1000)));
  // An endless wait with nothing to deliver gives up after one virtual second instead of hanging.
  now_us += timeout_us < 0 ? 1'000'000 : timeout_us;
  return false;
}

int64_t FakeVideoHost::NowUs() {
  CheckThread();
  return now_us;
}

std::unique_ptr<platform::AudioDevice> FakeVideoHost::OpenVideoAudio(const platform::AudioFormat& desc) {
  CheckThread();
  if (!give_audio) return nullptr;
  auto d = std::make_unique<FakeAudioDevice>(*this, desc, audio_chunk, audio_stuck, audio_speed, sound);
  // The caller owns the device; this pointer only observes it until its destructor runs.
  device = d.get();
  return d;
}

std::vector<int> FakeVideoHost::Numbers() const {
  std::vector<int> v;
  for (const auto& p : presented) v.push_back(p.number);
  return v;
}

}  // namespace tavro::test
