// A backend without a window or sound card, for tests: input is queued by the test, the
// clock moves only when the title waits or sleeps, and every presented frame is kept.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "backend/backend.h"

namespace tavro::platform {

// Text drawn as one solid block per character on a fixed advance, so tests see where
// text lies without a font file.
class BlockFont : public Font {
 public:
  explicit BlockFont(bool bold) : bold_(bold) {}
  int LineHeight() const override { return 15; }
  int MeasureText(std::string_view utf8) const override;
  void DrawText(Surface& target, int x, int y, std::string_view utf8, uint32_t color, const TRect& clip) const override;
  int Advance() const { return bold_ ? 8 : 7; }

 private:
  bool bold_;
};

class HeadlessBackend : public Backend {
 public:
  HeadlessBackend();

  void Present(const Surface& frame) override;
  bool WaitEvent(Event& out, int64_t timeout_us) override;
  int64_t NowUs() override { return now_us_; }
  void SleepUs(int64_t us) override { now_us_ += us > 0 ? us : 0; }
  void ToggleFullscreen() override { fullscreen_ = !fullscreen_; }
  void SetCursorVisible(bool visible) override { cursor_visible_ = visible; }
  void WarpCursor(TPoint p) override { warps_.push_back(p); }
  std::unique_ptr<AudioDevice> OpenAudio(const AudioFormat& desc) override;
  const Font& GetFont(bool bold) override { return bold ? bold_ : regular_; }
  std::unique_ptr<SpeechOutput> OpenSpeech() override;
  void SetTextInput(bool on) override { text_input_ = on; }

  // Test controls.
  void Push(const Event& e) { queue_.push_back(e); }
  void PushMouse(EventType type, int32_t x, int32_t y, MouseButton b = MouseButton::Left);
  // With no input queued, a wait without limit reports the window's close request (the
  // user has gone), so a run always ends; when false, such a wait aborts the test.
  bool quit_when_idle = true;
  bool audio_available = true;
  // Called whenever the title waits with no input queued: a test plays the user there.
  std::function<void()> on_wait;
  int presents() const { return presents_; }
  const Surface& last_frame() const { return last_frame_; }
  bool cursor_visible() const { return cursor_visible_; }
  bool fullscreen() const { return fullscreen_; }
  const std::vector<TPoint>& warps() const { return warps_; }
  int audio_opens() const { return audio_opens_; }
  // What the title's speech asked the speech output to do, in order (the test sink).
  RecordingSpeech speech;
  bool speech_available = true;
  int speech_opens() const { return speech_opens_; }
  bool text_input() const { return text_input_; }

 private:
  std::deque<Event> queue_;
  int64_t now_us_ = 0;
  int presents_ = 0;
  Surface last_frame_;
  bool cursor_visible_ = true;
  bool fullscreen_ = false;
  std::vector<TPoint> warps_;
  int audio_opens_ = 0;
  int speech_opens_ = 0;
  bool text_input_ = false;
  BlockFont regular_{false}, bold_{true};
};

}  // namespace tavro::platform
