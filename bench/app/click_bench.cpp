// From a press over a main menu button to the presented frame that shows the button lit, on
// the real backend (median of many presses). The press is injected in front of the
// backend's own events, as the window system would queue it.
//   bench_click ROOT [GAP_MS PRESSES NAME]   GAP_MS between one release and the next press
//                                            (default 20), PRESSES (40); prints "NAME: MS"
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "backend/sdl/sdl_backend.h"
#include "formats/bmp.h"
#include "forms/application.h"
#include "replay/trace.h"
#include "title/form1.h"

namespace {

using namespace tavro;
using platform::Event;
using platform::EventType;

constexpr platform::TPoint kButton{300, 360};  // the main menu's index button
constexpr platform::TPoint kOutside{200, 300};  // no button: a release there runs nothing

class NoVideo : public platform::VideoLibrary {
 public:
  int32_t StartDuck(const char*, const char*, int32_t) override { return 1; }
  int32_t PlayVideo(int32_t, int32_t, int32_t, const char*) override { return 'M'; }
  int32_t StopDuck() override { return 0; }
};

// Forwards to the real backend; feeds the presses and watches the frames.
class Probe : public platform::Backend {
 public:
  Probe(platform::Backend& real, uint32_t lit, int64_t gap_us, size_t presses)
      : real_(real), lit_(lit), gap_us_(gap_us), presses_(presses) {}
  void Present(const platform::Surface& frame) override {
    real_.Present(frame);
    if (pressed_at_ >= 0 && frame.At(kButton.x, kButton.y) == lit_) {
      latencies_.push_back(double(real_.NowUs() - pressed_at_) / 1000.0);
      pressed_at_ = -1;
    }
  }
  bool WaitEvent(Event& out, int64_t timeout_us) override {
    if (ready_ && pending_.empty() && pressed_at_ < 0) Schedule();
    if (!pending_.empty() && real_.NowUs() >= pending_.front().first) {
      out = pending_.front().second;
      pending_.pop_front();
      if (out.type == EventType::MouseDown) pressed_at_ = real_.NowUs();
      return true;
    }
    if (!pending_.empty()) {
      const int64_t until_due = std::max<int64_t>(0, pending_.front().first - real_.NowUs());
      if (timeout_us < 0 || timeout_us > until_due) timeout_us = until_due;
    }
    return real_.WaitEvent(out, timeout_us);
  }
  int64_t NowUs() override { return real_.NowUs(); }
  void SleepUs(int64_t us) override { real_.SleepUs(us); }
  void SetCursorVisible(bool v) override { real_.SetCursorVisible(v); }
  void WarpCursor(platform::TPoint p) override { real_.WarpCursor(p); }
  std::unique_ptr<platform::AudioDevice> OpenAudio(const platform::AudioFormat& s) override { return real_.OpenAudio(s); }
  const platform::Font& GetFont(bool bold) override { return real_.GetFont(bold); }

  void Ready() { ready_ = true; }
  bool Done() const { return latencies_.size() >= presses_; }
  std::vector<double> latencies_;

 private:
  void Schedule() {
    const int64_t t = real_.NowUs() + gap_us_;
    pending_.push_back({t, Mouse(EventType::MouseMove, kButton)});
    pending_.push_back({t, Mouse(EventType::MouseDown, kButton)});
    pending_.push_back({t + 30'000, Mouse(EventType::MouseMove, kOutside)});
    pending_.push_back({t + 30'000, Mouse(EventType::MouseUp, kOutside)});
  }
  static Event Mouse(EventType type, platform::TPoint p) {
    Event e;
    e.type = type;
    e.x = p.x;
    e.y = p.y;
    return e;
  }
  platform::Backend& real_;
  uint32_t lit_;
  int64_t gap_us_;
  size_t presses_;
  std::deque<std::pair<int64_t, Event>> pending_;
  int64_t pressed_at_ = -1;
  bool ready_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string root = argc > 1 ? argv[1] : "build/demo-title";
  const int64_t gap_us = (argc > 2 ? std::atoll(argv[2]) : 20) * 1000;
  const size_t presses = argc > 3 ? static_cast<size_t>(std::atoi(argv[3])) : 40;
  const char* name = argc > 4 ? argv[4] : "click.latency_ms";
  const uint32_t lit = platform::LoadBmpFile(root + "/finl_ims/m_h.bmp").At(kButton.x, kButton.y);
  auto sdl = platform::CreateSdlBackend({});
  Probe probe(*sdl, lit, gap_us, presses);
  platform::Trace trace;
  if (std::getenv("TAVRO_BENCH_TRACE")) trace.Open("-");
  platform::Application app(probe, trace);
  NoVideo video;
  app::TitleOptions options;
  options.root_dir = root;
  app::TForm1 form(app, video, options);
  app.SetMainForm(&form);
  // Once the main menu stands, press and release until enough presses were timed.
  platform::TTimer start(app), stop(app);
  start.OnTimer = [&] {
    start.SetEnabled(false);
    probe.Ready();
  };
  start.SetInterval(2500);
  start.SetEnabled(true);
  stop.OnTimer = [&] {
    if (probe.Done()) app.Terminate();
  };
  stop.SetInterval(100);
  stop.SetEnabled(true);
  app.Run();
  app.SetMainForm(nullptr);
  std::vector<double> v = probe.latencies_;
  if (v.empty()) {
    std::printf("%s: n/a\n", name);
    return 1;
  }
  std::sort(v.begin(), v.end());
  std::printf("%s: %.2f\n", name, v[v.size() / 2]);
  return 0;
}
