/*
 * Runs the title without a window or sound card: frames are kept and counted, events come from a
 * queue, and time is a counter. A wait that finds no event moves that counter on by its whole
 * timeout at once. Sound devices read the same counter, so playback advances only as the clock
 * does.
 */
#include "backend/headless/headless_backend.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "base/errors.h"

namespace tavro::platform {
namespace {

// Counts the bytes that do not continue a UTF-8 character: "é" is C3 A9, and only C3 counts.
size_t CodePoints(std::string_view s) {
  return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<uint8_t>(c) & 0xC0) != 0x80; }));
}

// Sound consumed at the real rate of the virtual clock.
class HeadlessAudio : public AudioDevice {
 public:
  HeadlessAudio(const AudioFormat& desc, HeadlessBackend& clock) : desc_(desc), clock_(clock), last_us_(clock.NowUs()) {}
  const AudioFormat& Format() const override { return desc_; }
  void Queue(const int16_t*, size_t frames) override {
    // Time already past is settled first, or the new frames would be played for a span before they
    // were queued.
    Update();
    queued_ += static_cast<int64_t>(frames);
  }
  size_t QueuedFrames() const override {
    Update();
    return static_cast<size_t>(queued_ - played_);
  }
  int64_t PlayedFrames() const override {
    Update();
    return played_;
  }
  void Clear() override {
    Update();
    // Pulls the queue's end back to what was played, so PlayedFrames keeps its value as an audio
    // clock.
    queued_ = played_;
  }
  void Pause(bool paused) override {
    Update();
    paused_ = paused;
  }

 private:
  void Update() const {
    int64_t now = clock_.NowUs();
    if (!paused_) {
      // At 22050 frames a second, 20,000 microseconds give 441 frames; the cap below keeps played_
      // from passing queued_.
      int64_t can = (now - last_us_) * desc_.rate / 1'000'000;
      played_ = std::min(queued_, played_ + can);
    }
    // Moves on while paused too, so that resuming does not play the paused time.
    last_us_ = now;
  }
  AudioFormat desc_;
  HeadlessBackend& clock_;
  mutable int64_t last_us_;
  mutable int64_t played_ = 0;
  int64_t queued_ = 0;
  bool paused_ = false;
};

// Hands everything on to the backend's recording, which outlives the title.
class ForwardedSpeech : public SpeechOutput {
 public:
  explicit ForwardedSpeech(RecordingSpeech& to) : to_(to) {}
  void Say(const std::string& utf8, bool interrupt) override { to_.Say(utf8, interrupt); }
  void Stop() override { to_.Stop(); }

 private:
  RecordingSpeech& to_;
};

}  // namespace

int BlockFont::MeasureText(std::string_view utf8) const { return static_cast<int>(CodePoints(utf8)) * Advance(); }

void BlockFont::DrawText(Surface& target, int x, int y, std::string_view utf8, uint32_t color, const TRect& clip) const {
  int cx = x;
  for (size_t i = 0; i < utf8.size(); ++i) {
    if ((static_cast<uint8_t>(utf8[i]) & 0xC0) == 0x80) continue;
    if (utf8[i] != ' ') target.FillRect(Intersect({cx + 1, y + 3, cx + Advance() - 1, y + 12}, clip), color);
    cx += Advance();
  }
}

HeadlessBackend::HeadlessBackend() : last_frame_(kWindowWidth, kWindowHeight) {}

void HeadlessBackend::Present(const Surface& frame) {
  last_frame_ = frame;
  ++presents_;
}

bool HeadlessBackend::WaitEvent(Event& out, int64_t timeout_us) {
  // The hook may push events, so the queue is looked at again after it.
  if (queue_.empty() && on_wait) on_wait();
  if (!queue_.empty()) {
    out = queue_.front();
    queue_.pop_front();
    return true;
  }
  if (timeout_us < 0) {
    if (!quit_when_idle) {
      // Nothing will ever come: a test that gets here would hang.
      std::fprintf(stderr, "headless backend: the title waits for input that no test will give\n");
      std::abort();
    }
    out = Event{};
    out.type = EventType::Quit;
    return true;
  }
  now_us_ += timeout_us;
  return false;
}

void HeadlessBackend::PushMouse(EventType type, int32_t x, int32_t y, MouseButton b) {
  Event e;
  e.type = type;
  e.x = x;
  e.y = y;
  e.button = b;
  Push(e);
}

std::unique_ptr<AudioDevice> HeadlessBackend::OpenAudio(const AudioFormat& desc) {
  // Thrown before the count, so audio_opens_ holds successful openings only.
  if (!audio_available) throw ENoAudioDevice("the test took the sound device away");
  ++audio_opens_;
  return std::make_unique<HeadlessAudio>(desc, *this);
}

std::unique_ptr<SpeechOutput> HeadlessBackend::OpenSpeech() {
  if (!speech_available) return nullptr;
  ++speech_opens_;
  return std::make_unique<ForwardedSpeech>(speech);
}

}  // namespace tavro::platform
