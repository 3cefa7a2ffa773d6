// A video host for fuzzing the video library. Its clock follows real time plus every wait
// the library asked for (at most a second each): a wait costs at most 0.2 ms of real time,
// so a damaged file that holds its pictures for minutes plays through in moments, and one
// that would hold them for days still times out, while the library's decode
// thread still races a clock that really moves. Input is scripted by the number of
// pictures presented. The sound device takes samples at its rate on that clock and keeps
// what is queued in memory, as a real one does, so an unbounded queue shows as memory.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "videolib/video_host.h"

namespace tavro::fuzz {

class FuzzVideoHost;

class FuzzAudioDevice final : public platform::AudioDevice {
 public:
  FuzzAudioDevice(FuzzVideoHost& host, platform::AudioFormat desc);
  const platform::AudioFormat& Format() const override { return desc_; }
  void Queue(const int16_t* samples, size_t frames) override;
  size_t QueuedFrames() const override;
  int64_t PlayedFrames() const override;
  void Clear() override;
  void Pause(bool paused) override;

 private:
  void Advance() const;
  FuzzVideoHost& host_;
  platform::AudioFormat desc_;
  mutable std::vector<int16_t> pending_;  // queued, not yet taken by the card
  mutable int64_t played_ = 0;
  mutable int64_t start_us_ = 0;   // when the card last started
  mutable int64_t taken_at_start_ = 0;
  bool paused_ = false;
};

class FuzzVideoHost final : public platform::VideoHost {
 public:
  FuzzVideoHost();

  void BeginVideo() override;
  platform::Surface PresentVideo(platform::Surface layer) override;
  void EndVideo() override;
  bool WaitVideoEvent(platform::Event& out, int64_t timeout_us) override;
  int64_t NowUs() override;
  std::unique_ptr<platform::AudioDevice> OpenVideoAudio(const platform::AudioFormat& desc) override;

  // Delivers key `key` (0: none) at the first wait after `presents` more pictures.
  void ScriptKey(int key, int presents);

  int begin_calls = 0;
  int end_calls = 0;
  int64_t presents = 0;
  bool layer_shown = false;

 private:
  using Clock = std::chrono::steady_clock;
  Clock::time_point start_ = Clock::now();
  int64_t skipped_us_ = 0;
  int key_ = 0;
  int64_t key_at_ = 0;
  platform::Surface layer_;  // the layer given last
};

}  // namespace tavro::fuzz
