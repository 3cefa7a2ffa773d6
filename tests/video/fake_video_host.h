// A video host for the library's tests: a layer in memory, a virtual clock that moves
// only when the library waits or presents, input scripted by the number of pictures
// presented, and an audio device that takes samples in chunks on that clock, as a sound
// card does, and keeps everything it was given.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "videolib/video_host.h"
#include "test_avi.h"

namespace tavro::test {

class FakeVideoHost;

struct SoundLog {
  int opened = 0;
  int closed = 0;
  platform::AudioFormat desc;
  std::vector<int16_t> samples;  // everything queued, in order
};

class FakeAudioDevice final : public platform::AudioDevice {
 public:
  // speed: the card's rate against the clock (a real card's crystal is a little off).
  FakeAudioDevice(FakeVideoHost& host, platform::AudioFormat desc, int chunk, bool stuck, double speed,
                  std::shared_ptr<SoundLog> log);
  ~FakeAudioDevice() override;
  const platform::AudioFormat& Format() const override { return desc_; }
  void Queue(const int16_t* samples, size_t frames) override;
  size_t QueuedFrames() const override;
  int64_t PlayedFrames() const override;
  void Clear() override;
  void Pause(bool paused) override;
  // The sample frame the card is sounding now.
  int64_t HeardFrame() const;

 private:
  void Advance() const;
  FakeVideoHost& host_;
  platform::AudioFormat desc_;
  int chunk_;
  bool stuck_;
  double speed_;
  std::shared_ptr<SoundLog> log_;
  int64_t queued_ = 0;
  mutable int64_t played_ = 0;
  mutable int64_t taken_chunks_ = 0;   // hand-overs since the card started
  mutable int64_t last_take_size_ = 0;
  mutable int64_t last_take_us_ = 0;
  int64_t start_us_ = 0;
  bool paused_ = false;
};

struct Presented {
  int number;          // read from the layer
  int64_t at_us;       // virtual time
  int64_t heard = -1;  // sample frame the card was sounding, -1 without sound
};

class FakeVideoHost final : public platform::VideoHost {
 public:
  FakeVideoHost() : layer_(platform::kWindowWidth, platform::kWindowHeight, 0x123456) {}

  void BeginVideo() override;
  platform::Surface PresentVideo(platform::Surface layer) override;
  void EndVideo() override;
  bool WaitVideoEvent(platform::Event& out, int64_t timeout_us) override;
  int64_t NowUs() override;
  std::unique_ptr<platform::AudioDevice> OpenVideoAudio(const platform::AudioFormat& desc) override;
  void VideoPaused(bool paused) override { pauses.push_back({paused, now_us, device ? device->HeardFrame() : -1}); }

  // Input at a virtual time: `ev` arrives at at_us, ending a wait that reaches it then.
  void ScriptAtUs(int64_t at_us, platform::Event ev) { timed_.push_back({at_us, ev}); }
  // Input: `ev` is delivered at the first wait after `presents` pictures were presented
  // and `waits` earlier waits for input (of this host's life) were made.
  void ScriptAfter(int presents, platform::Event ev, int64_t waits = 0) { script_.push_back({presents, waits, ev}); }
  void ScriptKeyAfter(int presents, int key) {
    platform::Event ev;
    ev.type = platform::EventType::Key;
    ev.key = key;
    ScriptAfter(presents, ev);
  }
  void ScriptKeyAfterWaits(int64_t waits, int key) {
    platform::Event ev;
    ev.type = platform::EventType::Key;
    ev.key = key;
    ScriptAfter(0, ev, wait_calls + waits);
  }
  void ClearScript() { script_.clear(); }

  // Settings.
  bool give_audio = true;
  int audio_chunk = 256;
  bool audio_stuck = false;         // the card never takes a sample
  double audio_speed = 1.0;         // the card's rate against the clock
  int64_t present_cost_us = 0;      // virtual time each presentation takes
  // Real time spun, at random up to this, after sound is queued and before a scripted event
  // is delivered: it moves the end of a segment over the decode thread's steps, which the
  // queue's hand-over has just woken.
  int64_t jitter_us = 0;
  void Jitter();
  platform::TRect place = platform::kWindowRect;  // where pictures are read from

  // What happened.
  std::vector<Presented> presented;
  struct Pause {
    bool paused;  // false: resumed
    int64_t at_us;
    int64_t heard;  // the sample frame the card was sounding, -1 without sound
  };
  std::vector<Pause> pauses;
  int begin_calls = 0;
  int end_calls = 0;
  int64_t wait_calls = 0;
  bool layer_shown = false;
  bool layer_of_another_size = false;  // a layer no whole fraction of the window was given
  bool called_from_other_thread = false;
  std::shared_ptr<SoundLog> sound = std::make_shared<SoundLog>();
  FakeAudioDevice* device = nullptr;  // the open one
  // What the layer shows, at the window's size.
  const platform::Surface& Layer() const { return layer_; }
  std::vector<int> Numbers() const;

  int64_t now_us = 5'000'000;

 private:
  void CheckThread();
  struct Scripted {
    int presents;
    int64_t waits;
    platform::Event ev;
  };
  std::deque<Scripted> script_;
  struct Timed {
    int64_t at_us;
    platform::Event ev;
  };
  std::deque<Timed> timed_;
  std::mt19937 jitter_rng_{12345};
  platform::Surface layer_;
  platform::Surface held_;  // the layer given last, as the library gave it
  std::thread::id owner_ = std::this_thread::get_id();
};

}  // namespace tavro::test
