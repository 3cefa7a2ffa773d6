// The SDL backend's input: waiting for events and turning SDL's into the title's (keys,
// the pointer, the wheel, typed text, controllers, fingers, the window).
#include "backend/sdl/sdl_backend.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "backend/sdl/sdl_backend_impl.h"

namespace tavro::platform::sdl {
namespace {

// Microseconds to SDL's whole milliseconds, rounded up so that a wait is never cut short.
int CeilMs(int64_t us) {
  if (us <= 0) return 0;
  return static_cast<int>(std::min<int64_t>((us + 999) / 1000, SDL_MAX_SINT32));
}

// The title's code for a key, 0 for a key the title does not see.
int KeyCode(SDL_Keycode sym, bool shift, bool ctrl) {
  if (ctrl && sym == SDLK_f) return kKeyCtrlF;
  if (sym >= SDLK_a && sym <= SDLK_z) return 'A' + (sym - SDLK_a);
  switch (sym) {
    case SDLK_ESCAPE: return kKeyEscape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return kKeyEnter;
    case SDLK_SPACE: return kKeySpace;
    case SDLK_TAB: return shift ? kKeyShiftTab : kKeyTab;
    case SDLK_UP: return kKeyUp;
    case SDLK_DOWN: return kKeyDown;
    case SDLK_PAGEUP: return kKeyPageUp;
    case SDLK_PAGEDOWN: return kKeyPageDown;
    case SDLK_HOME: return kKeyHome;
    case SDLK_END: return kKeyEnd;
    case SDLK_SLASH:
    case SDLK_KP_DIVIDE: return kKeySlash;
    case SDLK_BACKSPACE: return kKeyBackspace;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return kKeyCtrl;
    case SDLK_F2: return kKeyF2;
    case SDLK_F11: return kKeyF11;
    case SDLK_F12: return kKeyF12;
    default: return 0;
  }
}

}  // namespace

bool SdlBackend::WaitEvent(Event& out, int64_t timeout_us) {
  const int64_t deadline = timeout_us < 0 ? -1 : NowUs() + timeout_us;
  for (;;) {
    if (!pending_.empty()) {
      out = pending_.front();
      pending_.pop_front();
      return true;
    }
    // A held direction and a pushed stick act on a clock of their own.
    const int64_t now = NowUs();
    const int64_t due = pad_.NextDueUs();
    if (due >= 0 && due <= now) {
      pad_.Tick(now, pointer_, pending_);
      if (!pending_.empty() && pending_.back().type == EventType::MouseMove) WarpCursor(pointer_);
      continue;
    }
    int64_t until = deadline;
    if (due >= 0 && (until < 0 || due < until)) until = due;
    SDL_Event e;
    if (until < 0) {
      if (!SDL_WaitEvent(&e)) return false;
    } else if (!SDL_WaitEventTimeout(&e, CeilMs(until - now))) {
      // Events the title does not see do not end the wait: wait on for what is left of it.
      if (deadline >= 0 && NowUs() >= deadline) return false;
      continue;
    }
    if (Translate(e, out)) {
      if (out.type == EventType::MouseMove || out.type == EventType::MouseDown || out.type == EventType::MouseUp)
        pointer_ = TPoint{out.x, out.y};
      return true;
    }
  }
}

bool SdlBackend::Translate(const SDL_Event& e, Event& out) {
  out = Event{};
  if (pad_.Handle(e, NowUs(), pending_)) return false;
  if (touch_.Handle(e, window_.get(), viewport_, pending_, pointer_)) return false;
  switch (e.type) {
    case SDL_MOUSEMOTION: {
      if (e.motion.which == SDL_TOUCH_MOUSEID) return false;  // a finger's, taken above
      const TPoint p = viewport_.ToFrame(e.motion.x, e.motion.y);
      out.type = EventType::MouseMove;
      out.x = p.x;
      out.y = p.y;
      return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) return false;
      switch (e.button.button) {
        case SDL_BUTTON_LEFT: out.button = MouseButton::Left; break;
        case SDL_BUTTON_RIGHT: out.button = MouseButton::Right; break;
        case SDL_BUTTON_MIDDLE: out.button = MouseButton::Middle; break;
        default: return false;
      }
      bool inside = true;
      const TPoint p = viewport_.ToFrame(e.button.x, e.button.y, &inside);
      // A press on the black border around a full-screen frame is outside the title's
      // window; a release there still ends a press that began inside.
      if (e.type == SDL_MOUSEBUTTONDOWN && !inside) return false;
      out.type = e.type == SDL_MOUSEBUTTONDOWN ? EventType::MouseDown : EventType::MouseUp;
      out.x = p.x;
      out.y = p.y;
      return true;
    }
    case SDL_MOUSEWHEEL: {
      int wheel = e.wheel.y;
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) wheel = -wheel;
      if (wheel == 0) return false;  // sideways only
      const TPoint p = viewport_.ToFrame(e.wheel.mouseX, e.wheel.mouseY);
      out.type = EventType::MouseWheel;
      out.wheel = wheel;
      out.x = p.x;
      out.y = p.y;
      return true;
    }
    case SDL_KEYDOWN: {
      const SDL_Keycode sym = e.key.keysym.sym;
      const bool enter = sym == SDLK_RETURN || sym == SDLK_KP_ENTER;
      if (enter && (e.key.keysym.mod & KMOD_ALT)) {
        if (!e.key.repeat) SetFullscreen(!fullscreen_);
        return false;
      }
      out.type = EventType::Key;
      out.key = KeyCode(sym, (e.key.keysym.mod & KMOD_SHIFT) != 0, (e.key.keysym.mod & KMOD_CTRL) != 0);
      if (out.key == 0) return false;
      // A held key repeats only where moving on is what holding it means.
      if (e.key.repeat && !KeyRepeats(out.key)) return false;
      return true;
    }
    case SDL_TEXTINPUT:
      if (!text_input_) return false;
      out.type = EventType::Text;
      out.text = e.text.text;
      return !out.text.empty();
    case SDL_QUIT:
      out.type = EventType::Quit;
      return true;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          out.type = EventType::Quit;
          return true;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          // SDL makes the framebuffer anew: painted whole, even where it kept its size.
          target_fresh_ = true;
          UpdateViewport();
          Redraw();
          out.type = EventType::Expose;
          return true;
        case SDL_WINDOWEVENT_EXPOSED:
          Redraw();
          out.type = EventType::Expose;
          return true;
        default:
          return false;
      }
    default:
      return false;
  }
}

void SdlBackend::SetTextInput(bool on) {
  if (on) SDL_StartTextInput();
  else SDL_StopTextInput();
  text_input_ = on;
}

}  // namespace tavro::platform::sdl
