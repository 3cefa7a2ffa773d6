// The browser backend. Input arrives through emscripten's html5 callbacks, which run while
// the title waits (its wait is an ASYNCIFY sleep that gives the page back its event loop);
// each callback queues an event and wakes the wait.
#include "backend/web/web_backend.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "backend/web/web_audio.h"
#include "backend/web/web_font.h"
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

// The canvas's place on the page in CSS pixels: left, top, width, height.
EM_JS(void, tavro_canvas_rect, (double* out), {
  const r = Module.canvas.getBoundingClientRect();
  HEAPF64[out >> 3] = r.left;
  HEAPF64[(out >> 3) + 1] = r.top;
  HEAPF64[(out >> 3) + 2] = r.width;
  HEAPF64[(out >> 3) + 3] = r.height;
});

EM_JS(void, tavro_canvas_cursor, (int visible), {
  Module.canvas.style.cursor = visible ? "default" : "none";
});

EM_JS(void, tavro_toggle_fullscreen, (), {
  if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  else (Module.canvas.parentElement || Module.canvas).requestFullscreen().catch(() => {});
});

EM_JS(void, tavro_page_ended, (int status), {
  if (Module.onTitleEnded) Module.onTitleEnded(status);
});

EM_JS(void, tavro_page_segment, (const char* json), {
  const log = Module.tavroVideoLog || (Module.tavroVideoLog = []);
  log.push(JSON.parse(UTF8ToString(json)));
  if (log.length > 100) log.shift();
});

namespace tavro::platform {

void TellPageEnded(int status) { tavro_page_ended(status); }

void TellPageSegment(const std::string& json) { tavro_page_segment(json.c_str()); }

namespace web {
namespace {

constexpr const char* kCanvas = "#canvas";

class WebBackend final : public Backend {
 public:
  WebBackend();
  ~WebBackend() override;
  WebBackend(const WebBackend&) = delete;
  WebBackend& operator=(const WebBackend&) = delete;

  void Present(const Surface& frame) override;
  bool WaitEvent(Event& out, int64_t timeout_us) override;
  int64_t NowUs() override { return static_cast<int64_t>(emscripten_get_now() * 1000.0); }
  void SleepUs(int64_t us) override;
  void SetCursorVisible(bool visible) override { tavro_canvas_cursor(visible ? 1 : 0); }
  // A page cannot move the pointer; the title keeps its own copy of where it put it.
  void WarpCursor(TPoint) override {}
  std::unique_ptr<AudioDevice> OpenAudio(const AudioFormat& desc) override {
    return std::make_unique<WebAudioDevice>(desc);
  }
  const Font& GetFont(bool bold) override { return bold ? bold_ : regular_; }
  // F11, from the title's window keys: the page's Fullscreen API, as Alt+Enter.
  void ToggleFullscreen() override { tavro_toggle_fullscreen(); }
  std::unique_ptr<SpeechOutput> OpenSpeech() override { return OpenWebSpeech(); }
  // While the search box is open, characters typed are its text.
  void SetTextInput(bool on) override { text_input_ = on; }

 private:
  static EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* self);
  static EM_BOOL OnWheel(int type, const EmscriptenWheelEvent* e, void* self);
  static EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void* self);
  void Push(const Event& e);
  // A page position (CSS pixels) to the frame pixel under it; `inside`: on the canvas.
  TPoint ToFrame(double client_x, double client_y, bool& inside) const;

  std::deque<Event> queue_;
  std::vector<uint8_t> rgba_;
  Surface last_;
  bool first_present_ = true;
  bool text_input_ = false;
  WebFont regular_{false}, bold_{true};
};

WebBackend::WebBackend() : rgba_(size_t{kWindowWidth} * kWindowHeight * 4, 0), last_(kWindowWidth, kWindowHeight) {
  for (size_t i = 3; i < rgba_.size(); i += 4) rgba_[i] = 255;
  emscripten_set_canvas_element_size(kCanvas, kWindowWidth, kWindowHeight);
  emscripten_set_mousedown_callback(kCanvas, this, true, &WebBackend::OnMouse);
  // Moves and releases anywhere on the page: a press that began on the canvas ends where
  // the button comes up, as a captured mouse does.
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &WebBackend::OnMouse);
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &WebBackend::OnMouse);
  emscripten_set_wheel_callback(kCanvas, this, true, &WebBackend::OnWheel);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &WebBackend::OnKey);
}

WebBackend::~WebBackend() {
  emscripten_set_mousedown_callback(kCanvas, nullptr, true, nullptr);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
  emscripten_set_wheel_callback(kCanvas, nullptr, true, nullptr);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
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
      return true;
    }
    if (deadline < 0) {
      tavro_wait(-1);
      continue;
    }
    const int64_t left = deadline - NowUs();
    if (left <= 0) return false;
    // Whole milliseconds, rounded up so that a wait is never cut short.
    tavro_wait(static_cast<double>((left + 999) / 1000));
  }
}

void WebBackend::SleepUs(int64_t us) {
  if (us <= 0) return;
  emscripten_sleep(static_cast<unsigned>(std::max<int64_t>(1, (us + 999) / 1000)));
}

void WebBackend::Push(const Event& e) {
  queue_.push_back(e);
  tavro_wake();
}

TPoint WebBackend::ToFrame(double client_x, double client_y, bool& inside) const {
  double r[4];
  tavro_canvas_rect(r);
  const double w = r[2] > 0 ? r[2] : kWindowWidth;
  const double h = r[3] > 0 ? r[3] : kWindowHeight;
  const auto fx = static_cast<int64_t>(std::floor((client_x - r[0]) * kWindowWidth / w));
  const auto fy = static_cast<int64_t>(std::floor((client_y - r[1]) * kWindowHeight / h));
  inside = fx >= 0 && fx < kWindowWidth && fy >= 0 && fy < kWindowHeight;
  return TPoint{static_cast<int32_t>(std::clamp<int64_t>(fx, 0, kWindowWidth - 1)),
                static_cast<int32_t>(std::clamp<int64_t>(fy, 0, kWindowHeight - 1))};
}

EM_BOOL WebBackend::OnMouse(int type, const EmscriptenMouseEvent* e, void* self) {
  auto* b = static_cast<WebBackend*>(self);
  bool inside = false;
  const TPoint p = b->ToFrame(e->clientX, e->clientY, inside);
  Event ev;
  ev.x = p.x;
  ev.y = p.y;
  switch (type) {
    case EMSCRIPTEN_EVENT_MOUSEMOVE:
      ev.type = EventType::MouseMove;
      b->Push(ev);
      return EM_FALSE;
    case EMSCRIPTEN_EVENT_MOUSEDOWN:
    case EMSCRIPTEN_EVENT_MOUSEUP:
      switch (e->button) {
        case 0: ev.button = MouseButton::Left; break;
        case 1: ev.button = MouseButton::Middle; break;
        case 2: ev.button = MouseButton::Right; break;
        default: return EM_FALSE;
      }
      ev.type = type == EMSCRIPTEN_EVENT_MOUSEDOWN ? EventType::MouseDown : EventType::MouseUp;
      b->Push(ev);
      // The canvas's own presses are the title's; a release elsewhere is the page's too.
      return type == EMSCRIPTEN_EVENT_MOUSEDOWN ? EM_TRUE : EM_FALSE;
    default:
      return EM_FALSE;
  }
}

EM_BOOL WebBackend::OnWheel(int, const EmscriptenWheelEvent* e, void* self) {
  auto* b = static_cast<WebBackend*>(self);
  if (e->deltaY == 0) return EM_FALSE;  // sideways only
  bool inside = false;
  const TPoint p = b->ToFrame(e->mouse.clientX, e->mouse.clientY, inside);
  Event ev;
  ev.type = EventType::MouseWheel;
  // One step per notch, whatever unit the browser counts in; up is away from the user.
  ev.wheel = e->deltaY < 0 ? 1 : -1;
  ev.x = p.x;
  ev.y = p.y;
  b->Push(ev);
  return EM_TRUE;
}

// The title's keys by the browser's names for them (KeyboardEvent.key): the same set the
// desktop delivers.
struct NamedKey {
  const char* name;
  int key;
};
constexpr NamedKey kNamedKeys[] = {
    {"Escape", kKeyEscape}, {"Enter", kKeyEnter},       {" ", kKeySpace},        {"Tab", kKeyTab},
    {"ArrowUp", kKeyUp},    {"ArrowDown", kKeyDown},    {"PageUp", kKeyPageUp},  {"PageDown", kKeyPageDown},
    {"Home", kKeyHome},     {"End", kKeyEnd},           {"F2", kKeyF2},          {"F11", kKeyF11},
    {"F12", kKeyF12},       {"Backspace", kKeyBackspace},
};

// One character, as KeyboardEvent.key names a key that types one (UTF-8: "a", "/", "é").
bool TypesOneCharacter(const char* key) {
  const size_t n = std::strlen(key);
  if (n == 0 || n > 4) return false;
  size_t chars = 0;
  for (size_t i = 0; i < n; ++i) chars += (static_cast<unsigned char>(key[i]) & 0xC0) != 0x80;
  return chars == 1;
}

int KeyCode(const char* name, bool shift) {
  if (std::strlen(name) == 1 && std::isalpha(static_cast<unsigned char>(name[0])))
    return std::toupper(static_cast<unsigned char>(name[0]));
  for (const NamedKey& k : kNamedKeys)
    if (std::strcmp(name, k.name) == 0) return k.key == kKeyTab && shift ? kKeyShiftTab : k.key;
  return 0;
}

EM_BOOL WebBackend::OnKey(int, const EmscriptenKeyboardEvent* e, void* self) {
  auto* b = static_cast<WebBackend*>(self);
  if (std::strcmp(e->key, "Enter") == 0 && e->altKey) {
    if (!e->repeat) tavro_toggle_fullscreen();
    return EM_TRUE;
  }
  // Ctrl on its own silences speech; pressed with a key, the browser's shortcut follows.
  if (std::strcmp(e->key, "Control") == 0) {
    Event ctrl;
    ctrl.type = EventType::Key;
    ctrl.key = kKeyCtrl;
    if (!e->repeat) b->Push(ctrl);
    return EM_TRUE;
  }
  // Ctrl+F is the title's search, as on the desktop; the browser's other shortcuts stay
  // the browser's.
  if (e->ctrlKey && !e->altKey && !e->metaKey && (std::strcmp(e->key, "f") == 0 || std::strcmp(e->key, "F") == 0)) {
    Event find;
    find.type = EventType::Key;
    find.key = kKeyCtrlF;
    if (!e->repeat) b->Push(find);
    return EM_TRUE;
  }
  if (e->ctrlKey || e->metaKey || e->altKey) return EM_FALSE;
  Event ev;
  ev.type = EventType::Key;
  ev.key = std::strcmp(e->key, "/") == 0 ? kKeySlash : KeyCode(e->key, e->shiftKey);
  // A key that types a character carries it: typing into the search box, if the box is
  // open when the title takes the key (WaitEvent), else the key it is.
  if (TypesOneCharacter(e->key)) ev.text = e->key;
  if (ev.key == 0 && ev.text.empty()) return EM_FALSE;
  // The title's keys are not the page's: no scrolling, no moving focus off the canvas, no
  // browser full screen or developer tools on F11 and F12 (the title does its own).
  if (e->repeat && !KeyRepeats(ev.key)) return EM_TRUE;
  b->Push(ev);
  return EM_TRUE;
}

}  // namespace
}  // namespace web

std::unique_ptr<Backend> CreateWebBackend() { return std::make_unique<web::WebBackend>(); }

}  // namespace tavro::platform
