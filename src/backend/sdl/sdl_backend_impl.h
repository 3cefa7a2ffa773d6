// The SDL backend's class, for the backend's own tests (which look at the window and its
// framebuffer). The program uses CreateSdlBackend in sdl_backend.h.
#pragma once

#include <SDL.h>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "backend/sdl/sdl_backend.h"
#include "backend/sdl/sdl_font.h"
#include "backend/sdl/sdl_pad.h"
#include "backend/sdl/sdl_touch.h"
#include "backend/sdl/sdl_ptrs.h"
#include "backend/sdl/viewport.h"

namespace tavro::platform::sdl {

// SDL_Init on construction and SDL_Quit on destruction, around everything else.
class SdlSession {
 public:
  SdlSession();
  ~SdlSession();
  SdlSession(const SdlSession&) = delete;
  SdlSession& operator=(const SdlSession&) = delete;
};

class SdlBackend final : public Backend {
 public:
  explicit SdlBackend(const SdlOptions& options);
  ~SdlBackend() override;

  void Present(const Surface& frame) override;
  void PresentWhole(const Surface& frame) override;
  bool WaitEvent(Event& out, int64_t timeout_us) override;
  int64_t NowUs() override;
  void SleepUs(int64_t us) override;
  void ToggleFullscreen() override { SetFullscreen(!fullscreen_); }
  void SetCursorVisible(bool visible) override;
  void WarpCursor(TPoint p) override;
  std::unique_ptr<AudioDevice> OpenAudio(const AudioFormat& desc) override;
  const Font& GetFont(bool bold) override;
  std::unique_ptr<SpeechOutput> OpenSpeech() override;
  void SetTextInput(bool on) override;

  SDL_Window* Window() const { return window_.get(); }
  // The window's framebuffer as the last present left it.
  SDL_Surface* Framebuffer() { return Target(); }
  // Draws through SDL's converting blit even where the framebuffer has the frame's layout.
  void UseGenericBlit(bool generic) { generic_blit_ = generic; }
  bool Fullscreen() const { return fullscreen_; }
  // The scale of the window outside full screen (after FittingScale).
  int Scale() const { return scale_; }
  const Viewport& CurrentViewport() const { return viewport_; }
  void SetFullscreen(bool fullscreen);
  // The game controllers open now (for the backend's tests of plugging them in and out).
  size_t OpenControllers() const { return pad_.OpenControllers(); }

 private:
  // The SDL event as the title's event; false for events the title does not see (they may
  // still act here, as Alt+Enter and window changes do).
  bool Translate(const SDL_Event& e, Event& out);
  void UpdateViewport();
  // The window's framebuffer; notes a new one (after a change of size) to be painted whole.
  SDL_Surface* Target();
  // Copies what differs from the last frame into it; the box of what changed.
  TRect TakeChanges(const Surface& frame);
  // Draws an area of the frame into the framebuffer at the viewport and shows it; a frame
  // that is a whole fraction of the window (a video layer) is enlarged `zoom` times.
  void Show(const Surface& frame, TRect area, int zoom = 1);
  // Draws an area of the frame with each pixel s x s at the viewport's place.
  void Blit(const Surface& frame, const TRect& area, SDL_Surface& target, int s);
  // Draws the whole last frame again (after a change of size or an expose).
  void Redraw();

  SdlSession session_;
  struct TtfSession {
    TtfSession();
    ~TtfSession();
    TtfSession(const TtfSession&) = delete;
    TtfSession& operator=(const TtfSession&) = delete;
  };
  // Started with the first font, after the window shows; ends after the fonts.
  std::optional<TtfSession> ttf_;
  int scale_ = 1;
  bool fullscreen_ = false;
  bool text_input_ = false;
  WindowPtr window_;
  SDL_Surface* target_ = nullptr;  // owned by the window
  int target_w_ = 0;
  int target_h_ = 0;
  bool target_fresh_ = true;  // not yet painted whole
  bool generic_blit_ = false;
  std::vector<uint32_t> wide_row_;  // one frame row at the window's scale
  Viewport viewport_;
  Surface last_frame_;
  // False until the first Present (the window is black; the copy is made then, not before
  // the window shows) and after PresentWhole: the framebuffer holds a frame that
  // last_frame_ does not.
  bool last_frame_valid_ = false;
  Uint64 counter_frequency_ = 1;
  std::unique_ptr<SdlFont> regular_;
  std::unique_ptr<SdlFont> bold_;
  // Controllers and fingers: one SDL event may mean several of the title's, which wait here.
  PadInput pad_;
  TouchInput touch_;
  std::deque<Event> pending_;
  TPoint pointer_{kWindowWidth / 2, kWindowHeight / 2};  // as the title last saw it, in frame pixels
};

}  // namespace tavro::platform::sdl
