// Pointer events for the mouse and the fingers alike: the mouse events a browser makes up
// after a touch (for pages that know only the mouse) are never listened to, so a tap
// reaches the title once, as a finger's. Wheel and keys through emscripten's html5
// callbacks.
#include "backend/web/web_input.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

// The canvas's place on the page in CSS pixels: left, top, width, height.
EM_JS(void, tavro_canvas_rect, (double* out), {
  const r = Module.canvas.getBoundingClientRect();
  HEAPF64[out >> 3] = r.left;
  HEAPF64[(out >> 3) + 1] = r.top;
  HEAPF64[(out >> 3) + 2] = r.width;
  HEAPF64[(out >> 3) + 3] = r.height;
});

EM_JS(void, tavro_toggle_fullscreen, (), {
  if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  else (Module.canvas.parentElement || Module.canvas).requestFullscreen().catch(() => {});
});

// The pointer's listeners, reporting to tavro_web_pointer (kinds and buttons as
// PageInput::Pointer takes them).
EM_JS(void, tavro_pointer_listen, (void* self), {
  const canvas = Module.canvas;
  const finger = e => e.pointerType === "touch" || e.pointerType === "pen";
  const send = (kind, e, button) =>
      _tavro_web_pointer(self, kind, e.clientX, e.clientY, button, finger(e) ? 1 : 0, e.pointerId);
  const mouseButton = e => e.button >= 0 && e.button <= 2;
  const none = e => e.preventDefault();
  Module.tavroPointerListeners = [
    // The canvas's own presses are the title's: no focus moved, no text selected.
    [canvas, "pointerdown", e => {
      e.preventDefault();
      if (finger(e)) send(1, e, 0);
      else if (mouseButton(e)) send(1, e, e.button);
    }],
    // Moves and releases anywhere on the page: a press that began on the canvas ends where
    // the button comes up, as a captured mouse does.
    [window, "pointermove", e => {
      send(0, e, 0);
      // Another mouse button pressed or let go while one is down comes as a move.
      if (!finger(e) && mouseButton(e)) {
        const down = (e.buttons & [1, 4, 2][e.button]) !== 0;
        if (!down || e.target === canvas) send(down ? 1 : 2, e, e.button);
      }
    }],
    [window, "pointerup", e => {
      if (finger(e)) send(2, e, 0);
      else if (mouseButton(e)) send(2, e, e.button);
    }],
    // A touch the browser takes over (touch-action: none leaves it few) ends as a lift.
    [window, "pointercancel", e => { if (finger(e)) send(2, e, 0); }],
    // No scrolling, zooming or long-press menus from a finger on the canvas, where a
    // browser would do them in spite of touch-action.
    [canvas, "touchstart", none], [canvas, "touchmove", none], [canvas, "touchend", none],
  ];
  for (const l of Module.tavroPointerListeners) l[0].addEventListener(l[1], l[2], {passive: false});
});

EM_JS(void, tavro_pointer_unlisten, (), {
  for (const l of Module.tavroPointerListeners || []) l[0].removeEventListener(l[1], l[2], {passive: false});
  Module.tavroPointerListeners = null;
});

extern "C" EMSCRIPTEN_KEEPALIVE void tavro_web_pointer(void* self, int kind, double x, double y, int button, int finger,
                                                       int id) {
  static_cast<tavro::platform::web::PageInput*>(self)->Pointer(kind, x, y, button, finger != 0, id);
}

namespace tavro::platform::web {
namespace {

constexpr const char* kCanvas = "#canvas";

EM_BOOL OnWheel(int, const EmscriptenWheelEvent* e, void* self) {
  if (e->deltaY == 0) return EM_FALSE;  // sideways only
  bool inside = false;
  const TPoint p = ToFrame(e->mouse.clientX, e->mouse.clientY, inside);
  Event ev;
  ev.type = EventType::MouseWheel;
  // One step per notch, whatever unit the browser counts in; up is away from the user.
  ev.wheel = e->deltaY < 0 ? 1 : -1;
  ev.x = p.x;
  ev.y = p.y;
  static_cast<PageInput*>(self)->Push(ev);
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

EM_BOOL OnKey(int, const EmscriptenKeyboardEvent* e, void* self) {
  auto* input = static_cast<PageInput*>(self);
  if (std::strcmp(e->key, "Enter") == 0 && e->altKey) {
    if (!e->repeat) ToggleFullscreen();
    return EM_TRUE;
  }
  // Ctrl on its own silences speech; pressed with a key, the browser's shortcut follows.
  if (std::strcmp(e->key, "Control") == 0) {
    Event ctrl;
    ctrl.type = EventType::Key;
    ctrl.key = kKeyCtrl;
    if (!e->repeat) input->Push(ctrl);
    return EM_TRUE;
  }
  // Ctrl+F is the title's search, as on the desktop; the browser's other shortcuts stay
  // the browser's.
  if (e->ctrlKey && !e->altKey && !e->metaKey && (std::strcmp(e->key, "f") == 0 || std::strcmp(e->key, "F") == 0)) {
    Event find;
    find.type = EventType::Key;
    find.key = kKeyCtrlF;
    if (!e->repeat) input->Push(find);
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
  input->Push(ev);
  return EM_TRUE;
}

}  // namespace

void ToggleFullscreen() { tavro_toggle_fullscreen(); }

TPoint ToFrame(double client_x, double client_y, bool& inside) {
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

PageInput::PageInput(std::deque<Event>& queue, void (*wake)(), std::function<void()> moved)
    : queue_(queue), wake_(wake), moved_(std::move(moved)) {
  tavro_pointer_listen(this);
  emscripten_set_wheel_callback(kCanvas, this, true, &OnWheel);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &OnKey);
}

PageInput::~PageInput() {
  tavro_pointer_unlisten();
  emscripten_set_wheel_callback(kCanvas, nullptr, true, nullptr);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
}

void PageInput::Push(const Event& e) {
  queue_.push_back(e);
  wake_();
}

void PageInput::Pointer(int kind, double x, double y, int button, bool finger, int id) {
  bool inside = false;
  const TPoint p = ToFrame(x, y, inside);
  if (finger) {
    const FirstFinger::Id which{0, id};
    const bool taken = kind == 1 ? finger_.Down(which, p, inside, queue_)
                       : kind == 2 ? finger_.Up(which, p, queue_)
                                   : finger_.Move(which, p, queue_);
    if (!taken) return;
    moved_();
    wake_();
    return;
  }
  Event ev;
  ev.x = p.x;
  ev.y = p.y;
  if (kind == 0) {
    ev.type = EventType::MouseMove;
  } else {
    ev.type = kind == 1 ? EventType::MouseDown : EventType::MouseUp;
    ev.button = button == 1 ? MouseButton::Middle : button == 2 ? MouseButton::Right : MouseButton::Left;
  }
  moved_();
  Push(ev);
}

}  // namespace tavro::platform::web
