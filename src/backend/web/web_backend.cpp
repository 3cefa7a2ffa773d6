// The browser backend. Input arrives through the page's listeners (web_input.cpp), which
// run while the title waits (its wait is an ASYNCIFY sleep that gives the page back its
// event loop); each queues an event and wakes the wait. Game controllers have no events of
// their own: the wait samples them while one is connected (web_pad.cpp).
#include "backend/web/web_backend.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "backend/web/web_audio.h"
#include "backend/web/web_font.h"
#include "backend/web/web_input.h"
#include "backend/web/web_pad.h"
#include "backend/web/web_speech.h"

// Waits until tavro_wake is called or ms milliseconds have passed (ms < 0: no limit).
EM_ASYNC_JS(void, tavro_wait, (double ms), {
  await new Promise(resolve => {
    let timer = null;
    Module.tavroWake = () => {
      Module.tavroWake = null;
      if (timer !== null) clearTimeout(timer);
      resolve();
    };
    if (ms >= 0) timer = setTimeout(() => { Module.tavroWake = null; resolve(); }, ms);
  });
});

EM_JS(void, tavro_wake, (), {
  if (Module.tavroWake) Module.tavroWake();
});

// Copies the changed box of a 640 x 480 RGBA frame onto the canvas.
EM_JS(void, tavro_canvas_put, (const unsigned char* rgba, int width, int height, int x, int y, int w, int h), {
  const canvas = Module.canvas;
  const ctx = Module.tavroCtx || (Module.tavroCtx = canvas.getContext("2d", {alpha: false}));
  const image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height);
  ctx.putImageData(image, 0, 0, x, y, w, h);
});

EM_JS(void, tavro_canvas_cursor, (int visible), {
  Module.canvas.style.cursor = visible ? "default" : "none";
});

// The pointer the right stick moves, drawn by the page over the canvas at frame pixel
// (x, y), or hidden: a page cannot move the mouse's own.
EM_JS(void, tavro_stick_pointer, (int x, int y, int show), {
  let p = Module.tavroStickPointer;
  if (!p) {
    if (!show) return;
    p = Module.tavroStickPointer = document.createElement("div");
    p.id = "stickpointer";
    p.style.cssText = "position: fixed; width: 12px; height: 19px; pointer-events: none; z-index: 1; display: none; " +
        "background: url(\"data:image/svg+xml," + encodeURIComponent(
            '<svg xmlns="http://www.w3.org/2000/svg" width="12" height="19"><path d="M.5 .5v16l4-4 3 6 2-1-3-6h5.5z" ' +
            'fill="white" stroke="black"/></svg>') + "\")";
    document.body.appendChild(p);
  }
  if (!show) {
    p.style.display = "none";
    return;
  }
  const r = Module.canvas.getBoundingClientRect();
  p.style.left = (r.left + (x + 0.5) * r.width / 640) + "px";
  p.style.top = (r.top + (y + 0.5) * r.height / 480) + "px";
  p.style.display = "block";
});

EM_JS(void, tavro_page_ended, (int status), {
  if (Module.onTitleEnded) Module.onTitleEnded(status);
});

// The page's query parameter `name` (its text; null when the address has none).
EM_JS(char*, tavro_page_parameter, (const char* name), {
  const value = new URLSearchParams(location.search).get(UTF8ToString(name));
  if (value === null) return 0;
  const n = lengthBytesUTF8(value) + 1;
  const out = _malloc(n);
  stringToUTF8(value, out, n);
  return out;
});

EM_JS(void, tavro_page_segment, (const char* json), {
  const log = Module.tavroVideoLog || (Module.tavroVideoLog = []);
  log.push(JSON.parse(UTF8ToString(json)));
  if (log.length > 100) log.shift();
});

namespace tavro::platform {

void TellPageEnded(int status) { tavro_page_ended(status); }

void TellPageSegment(const std::string& json) { tavro_page_segment(json.c_str()); }

std::optional<std::string> PageParameter(const char* name) {
  char* value = tavro_page_parameter(name);
  if (!value) return std::nullopt;
  std::string out(value);
  std::free(value);
  return out;
}

namespace web {
namespace {

constexpr const char* kCanvas = "#canvas";

void Wake() { tavro_wake(); }

class WebBackend final : public Backend {
 public:
  explicit WebBackend(const WebOptions& options);
  ~WebBackend() override;
  WebBackend(const WebBackend&) = delete;
  WebBackend& operator=(const WebBackend&) = delete;

  void Present(const Surface& frame) override;
  bool WaitEvent(Event& out, int64_t timeout_us) override;
  int64_t NowUs() override { return static_cast<int64_t>(emscripten_get_now() * 1000.0); }
  void SleepUs(int64_t us) override;
  void SetCursorVisible(bool visible) override;
  // A page cannot move the mouse's pointer; the title keeps its own copy of where it put it.
  void WarpCursor(TPoint) override {}
  std::unique_ptr<AudioDevice> OpenAudio(const AudioFormat& desc) override {
    return std::make_unique<WebAudioDevice>(desc);
  }
  const Font& GetFont(bool bold) override { return bold ? bold_ : regular_; }
  // F11, from the title's window keys: the page's Fullscreen API, as Alt+Enter.
  void ToggleFullscreen() override { web::ToggleFullscreen(); }
  std::unique_ptr<SpeechOutput> OpenSpeech() override { return OpenWebSpeech(); }
  // While the search box is open, characters typed are its text.
  void SetTextInput(bool on) override { text_input_ = on; }

 private:
  std::deque<Event> queue_;
  PageInput input_{queue_, &Wake, [this] { PointerTakenBack(); }};
  WebPads pads_;
  int64_t next_poll_us_ = 0;
  TPoint pointer_{};  // where the title's pointer is, for the right stick to move it on
  bool cursor_visible_ = true;  // as the title wants it
  bool stick_pointer_ = false;  // the right stick moved the pointer last: the page draws it
  // The mouse or a finger moved: the pointer is theirs again.
  void PointerTakenBack();
  std::vector<uint8_t> rgba_;
  Surface last_;
  bool first_present_ = true;
  bool text_input_ = false;
  WebFont regular_{false}, bold_{true};
};

WebBackend::WebBackend(const WebOptions& options)
    : pads_(options.swap_ab, &Wake), rgba_(size_t{kWindowWidth} * kWindowHeight * 4, 0),
      last_(kWindowWidth, kWindowHeight) {
  for (size_t i = 3; i < rgba_.size(); i += 4) rgba_[i] = 255;
  emscripten_set_canvas_element_size(kCanvas, kWindowWidth, kWindowHeight);
}

WebBackend::~WebBackend() = default;

void WebBackend::SetCursorVisible(bool visible) {
  cursor_visible_ = visible;
  tavro_canvas_cursor(visible && !stick_pointer_ ? 1 : 0);
  if (stick_pointer_) tavro_stick_pointer(pointer_.x, pointer_.y, visible ? 1 : 0);
}

void WebBackend::PointerTakenBack() {
  if (!stick_pointer_) return;
  stick_pointer_ = false;
  tavro_stick_pointer(0, 0, 0);
  tavro_canvas_cursor(cursor_visible_ ? 1 : 0);
}

void WebBackend::Present(const Surface& frame) {
  // Only the box that changed goes to the canvas: a wipe presents one strip at a time.
  TRect box{kWindowWidth, kWindowHeight, 0, 0};
  for (int y = 0; y < kWindowHeight; ++y) {
    const uint32_t* src = y < frame.Height() && frame.Width() == kWindowWidth ? frame.Row(y) : nullptr;
    uint32_t* dst = last_.Row(y);
    if (src && !first_present_ && std::memcmp(src, dst, kWindowWidth * sizeof(uint32_t)) == 0) continue;
    uint8_t* out = rgba_.data() + static_cast<size_t>(y) * kWindowWidth * 4;
    for (int x = 0; x < kWindowWidth; ++x) {
      const uint32_t p = src ? src[x] : (x < frame.Width() && y < frame.Height() ? frame.At(x, y) : kBlack);
      dst[x] = p;
      out[4 * x] = static_cast<uint8_t>(p >> 16);
      out[4 * x + 1] = static_cast<uint8_t>(p >> 8);
      out[4 * x + 2] = static_cast<uint8_t>(p);
    }
    box = TRect{0, std::min(box.Top, y), kWindowWidth, y + 1};
  }
  first_present_ = false;
  if (box.Empty()) return;
  tavro_canvas_put(rgba_.data(), kWindowWidth, kWindowHeight, box.Left, box.Top, box.Width(), box.Height());
}

bool WebBackend::WaitEvent(Event& out, int64_t timeout_us) {
  const int64_t deadline = timeout_us < 0 ? -1 : NowUs() + timeout_us;
  for (;;) {
    if (!queue_.empty()) {
      out = queue_.front();
      queue_.pop_front();
      if (out.type == EventType::Key && !out.text.empty()) {
        if (text_input_) {
          out.type = EventType::Text;
          out.key = 0;
        } else {
          out.text.clear();
          if (out.key == 0) continue;  // a character that is no key of the title's
        }
      }
      if (out.type == EventType::MouseMove || out.type == EventType::MouseDown || out.type == EventType::MouseUp)
        pointer_ = TPoint{out.x, out.y};
      return true;
    }
    const int64_t now = NowUs();
    if (pads_.Polling() && next_poll_us_ <= now) {
      pads_.Poll(now, queue_);
      next_poll_us_ = now + WebPads::kPollUs;
      continue;
    }
    // A held direction and a pushed stick act on a clock of their own.
    const int64_t due = pads_.NextDueUs();
    if (due >= 0 && due <= now) {
      const TPoint was = pointer_;
      pads_.Tick(now, pointer_, queue_);
      if (pointer_ != was) {
        // Drawn by the page, and the mouse's own arrow hidden over the canvas meanwhile.
        if (!stick_pointer_) tavro_canvas_cursor(0);
        stick_pointer_ = true;
        tavro_stick_pointer(pointer_.x, pointer_.y, cursor_visible_ ? 1 : 0);
      }
      continue;
    }
    if (deadline >= 0 && now >= deadline) return false;
    int64_t until = deadline;
    for (const int64_t t : {due, pads_.Polling() ? next_poll_us_ : int64_t{-1}})
      if (t >= 0 && (until < 0 || t < until)) until = t;
    // Whole milliseconds, rounded up so that a wait is never cut short.
    tavro_wait(until < 0 ? -1.0 : static_cast<double>((until - now + 999) / 1000));
  }
}

void WebBackend::SleepUs(int64_t us) {
  if (us <= 0) return;
  auto sleep = [](int64_t t) { emscripten_sleep(static_cast<unsigned>(std::max<int64_t>(1, (t + 999) / 1000))); };
  if (!pads_.Polling()) return sleep(us);
  // A controller's press that comes and goes during a wipe is queued for the wait after it,
  // as the page's other input is.
  const int64_t end = NowUs() + us;
  for (int64_t now = NowUs(); now < end; now = NowUs()) {
    if (pads_.Polling() && next_poll_us_ <= now) {
      pads_.Poll(now, queue_);
      next_poll_us_ = now + WebPads::kPollUs;
    }
    sleep(std::min(end - now, std::max<int64_t>(0, next_poll_us_ - now)));
  }
}

}  // namespace
}  // namespace web

std::unique_ptr<Backend> CreateWebBackend(const WebOptions& options) {
  return std::make_unique<web::WebBackend>(options);
}

}  // namespace tavro::platform
