/*
 * Stands in for the player's window, event queue, clock and sound card while the video library
 * runs under a fuzzer. The host's clock drives everything: waits push it forward, mostly without
 * sleeping, and each sound device reads it to work out how many frames it has taken. No thread
 * runs here for the sound, so a device catches up only when it is called. Misuse of the layer ends
 * the process through Fail.
 */
#include "fuzz_video_host.h"

#include <algorithm>
#include <thread>

#include "fuzz_util.h"

namespace tavro::fuzz {
namespace {

// A real wait never lasts longer than this; the rest of it is skipped on the clock.
constexpr int64_t kLongestRealWaitUs = 200;
// What an unlimited wait counts as.
constexpr int64_t kUnlimitedWaitUs = 1'000'000;
// The formats a sound card would open.
constexpr int kMaxRate = 1'000'000;
constexpr int kMaxChannels = 8;

}  // namespace

FuzzAudioDevice::FuzzAudioDevice(FuzzVideoHost& host, platform::AudioFormat desc) : host_(host), desc_(desc) {
  start_us_ = host_.NowUs();
}

void FuzzAudioDevice::Advance() const {
  if (paused_) return;
  // Frames due by the clock: at 22050 Hz, half a second after the start adds 11025. The queue's
  // end caps this below.
  const auto due = taken_at_start_ + static_cast<int64_t>(static_cast<double>(host_.NowUs() - start_us_) *
                                                         desc_.rate / 1e6);
  const int64_t queued = played_ + static_cast<int64_t>(pending_.size()) / desc_.channels;
  const int64_t now = std::min(due, queued);
  if (now <= played_) return;
  // Positions count frames but pending_ holds single samples, hence the factor: 100 stereo frames
  // erase 200 entries.
  pending_.erase(pending_.begin(), pending_.begin() + (now - played_) * desc_.channels);
  played_ = now;
  // A card that ran dry starts again from what it is given next.
  if (now == queued) {
    start_us_ = host_.NowUs();
    taken_at_start_ = played_;
  }
}

void FuzzAudioDevice::Queue(const int16_t* samples, size_t frames) {
  Advance();
  pending_.insert(pending_.end(), samples, samples + frames * static_cast<size_t>(desc_.channels));
}

size_t FuzzAudioDevice::QueuedFrames() const {
  Advance();
  return pending_.size() / static_cast<size_t>(desc_.channels);
}

int64_t FuzzAudioDevice::PlayedFrames() const {
  Advance();
  return played_;
}

// Frames already due are credited first; the dropped ones never count as played.
void FuzzAudioDevice::Clear() {
  Advance();
  pending_.clear();
}

void FuzzAudioDevice::Pause(bool paused) {
  Advance();
  if (paused_ && !paused) {
    // Restarting the count here keeps the paused time from being played.
    start_us_ = host_.NowUs();
    taken_at_start_ = played_;
  }
  paused_ = paused;
}

FuzzVideoHost::FuzzVideoHost() = default;

void FuzzVideoHost::BeginVideo() {
  if (layer_shown) Fail("BeginVideo while the layer is shown");
  ++begin_calls;
  layer_shown = true;
  layer_ = platform::Surface(platform::kWindowWidth, platform::kWindowHeight, platform::kBlack);
}

platform::Surface FuzzVideoHost::PresentVideo(platform::Surface layer) {
  if (!layer_shown) Fail("PresentVideo without the layer");
  if (platform::LayerZoom(layer) == 0) Fail("a layer that is no whole fraction of the window");
  ++presents;
  // The caller gets back the layer it gave before, or at first the black one from BeginVideo.
  std::swap(layer_, layer);
  return layer;
}

void FuzzVideoHost::EndVideo() {
  ++end_calls;
  layer_shown = false;
}

bool FuzzVideoHost::WaitVideoEvent(platform::Event& out, int64_t timeout_us) {
  if (key_ && presents >= key_at_) {
    out = platform::Event{};
    out.type = platform::EventType::Key;
    out.key = key_;
    // Clearing the key makes it arrive once.
    key_ = 0;
    return true;
  }
  // Waits longer than an unlimited one are counted as one: the clock must not overflow.
  if (timeout_us < 0 || timeout_us > kUnlimitedWaitUs) timeout_us = kUnlimitedWaitUs;
  const int64_t real = std::min(timeout_us, kLongestRealWaitUs);
  if (real > 0) std::this_thread::sleep_for(std::chrono::microseconds(real));
  // A 5000 us wait sleeps 200 and skips 4800; NowUs adds both.
  skipped_us_ += timeout_us - real;
  return false;
}

int64_t FuzzVideoHost::NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start_).count() + skipped_us_;
}

std::unique_ptr<platform::AudioDevice> FuzzVideoHost::OpenVideoAudio(const platform::AudioFormat& desc) {
  // Frame counts are divided by the channels, so zero must be refused.
  if (desc.rate <= 0 || desc.rate > kMaxRate || desc.channels <= 0 || desc.channels > kMaxChannels) return nullptr;
  return std::make_unique<FuzzAudioDevice>(*this, desc);
}

void FuzzVideoHost::ScriptKey(int key, int presents_from_now) {
  key_ = key;
  key_at_ = presents + presents_from_now;
}

}  // namespace tavro::fuzz
