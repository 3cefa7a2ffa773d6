#include "backend/sdl/sdl_backend.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "backend/sdl/sdl_audio.h"
#include "backend/sdl/sdl_backend_impl.h"
#include "backend/sdl/ttf_library.h"
#ifdef TAVRO_SPEECHD
#include "backend/speechd/speechd_speech.h"
#endif
#include "base/errors.h"

namespace tavro::platform {

std::unique_ptr<Backend> CreateSdlBackend(const SdlOptions& options) {
  return std::make_unique<sdl::SdlBackend>(options);
}

int FittingScale(int asked, int usable_w, int usable_h) {
  asked = std::max(asked, 1);
  if (usable_w <= 0 || usable_h <= 0) return asked;
  const int fits = std::min(usable_w / kWindowWidth, usable_h / kWindowHeight);
  return std::clamp(fits, 1, asked);
}

}  // namespace tavro::platform

namespace tavro::platform::sdl {

namespace {

constexpr const char* kWindowTitle = "tavro";

[[noreturn]] void Fail(const std::string& what) { throw PlatformError(what + ": " + SDL_GetError()); }

// Copies n pixels into the framebuffer with stores that bypass the cache: the X server reads
// it next, from another core, and such stores cost the same whatever the rows' alignment and
// whoever last touched those lines, where an ordinary copy varies severalfold between runs on
// some machines. StreamDone must follow before the framebuffer is shown.
void StreamPixels(uint32_t* dst, const uint32_t* src, int n) {
#if defined(__SSE2__)
  int i = 0;
  for (; i < n && (reinterpret_cast<uintptr_t>(dst + i) & 15) != 0; ++i) dst[i] = src[i];
  for (; i + 4 <= n; i += 4)
    _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
  for (; i < n; ++i) dst[i] = src[i];
#else
  if (n > 0) std::memcpy(dst, src, static_cast<size_t>(n) * sizeof(uint32_t));
#endif
}

// The same with every pixel twice, into two rows (2n pixels each): a row doubled both ways.
void StreamPixelsDoubled(uint32_t* dst0, uint32_t* dst1, const uint32_t* src, int n) {
  int i = 0;
#if defined(__SSE2__)
  if (((reinterpret_cast<uintptr_t>(dst0) | reinterpret_cast<uintptr_t>(dst1)) & 15) == 0) {
    for (; i + 4 <= n; i += 4) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
      const __m128i lo = _mm_unpacklo_epi32(v, v);
      const __m128i hi = _mm_unpackhi_epi32(v, v);
      _mm_stream_si128(reinterpret_cast<__m128i*>(dst0 + 2 * i), lo);
      _mm_stream_si128(reinterpret_cast<__m128i*>(dst0 + 2 * i + 4), hi);
      _mm_stream_si128(reinterpret_cast<__m128i*>(dst1 + 2 * i), lo);
      _mm_stream_si128(reinterpret_cast<__m128i*>(dst1 + 2 * i + 4), hi);
    }
  }
#endif
  for (; i < n; ++i) dst0[2 * i] = dst0[2 * i + 1] = dst1[2 * i] = dst1[2 * i + 1] = src[i];
}

void StreamDone() {
#if defined(__SSE2__)
  _mm_sfence();
#endif
}

}  // namespace

SdlSession::SdlSession() {
  // Closing the window is the title's own Quit (from the window event); without this SDL
  // would send a second one for the last window closed.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // The click that brings the window forward is a click on the screen as well.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // Frames are drawn straight into the window's framebuffer (X11's shared memory), scaled
  // by whole numbers here: a renderer would add a texture and a copy per frame, and a GL
  // context costs several milliseconds a frame wherever GL is itself rendered in software.
  // SDL_FRAMEBUFFER_ACCELERATION in the environment still chooses otherwise.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Fingers are turned into the title's mouse here (sdl_touch.h), marked as a finger's;
  // SDL's own mouse events made from them would press twice.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  // No timer subsystem: the title's timers are deadlines of its own loop, and SDL's timer
  // thread, asking for a high priority as it starts, costs a sixth of the start-up.
  if (SDL_Init(SDL_INIT_VIDEO) != 0) Fail("Cannot start SDL");
}

SdlSession::~SdlSession() { SDL_Quit(); }

SdlBackend::TtfSession::TtfSession() {
  if (Ttf().Init() != 0) throw PlatformError(std::string("Cannot start SDL_ttf: ") + SDL_GetError());
}

SdlBackend::TtfSession::~TtfSession() { Ttf().Quit(); }

namespace {

// The usable area (without panels and docks) of the display holding the screen's origin,
// where the window opens; nothing when SDL cannot tell.
std::optional<SDL_Rect> UsableArea() {
  const int displays = SDL_GetNumVideoDisplays();
  int index = 0;
  for (int i = 0; i < displays; ++i) {
    SDL_Rect bounds{};
    const SDL_Point origin{0, 0};
    if (SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_PointInRect(&origin, &bounds)) {
      index = i;
      break;
    }
  }
  SDL_Rect area{};
  if (SDL_GetDisplayUsableBounds(index, &area) == 0 || SDL_GetDisplayBounds(index, &area) == 0) return area;
  return std::nullopt;
}

}  // namespace

SdlBackend::SdlBackend(const SdlOptions& options)
    : scale_(std::max(options.scale, 1)),
      counter_frequency_(std::max<Uint64>(SDL_GetPerformanceFrequency(), 1)),
      pad_(options.swap_ab) {
  if (options.fit_screen) {
    if (const std::optional<SDL_Rect> area = UsableArea()) {
      const int fits = FittingScale(scale_, area->w, area->h);
      if (fits < scale_ && options.note)
        options.note("scale " + std::to_string(scale_) + " (" + std::to_string(kWindowWidth * scale_) + "x" +
                     std::to_string(kWindowHeight * scale_) + ") does not fit the screen's usable " +
                     std::to_string(area->w) + "x" + std::to_string(area->h) + ": scale " + std::to_string(fits) +
                     " (" + std::to_string(kWindowWidth * fits) + "x" + std::to_string(kWindowHeight * fits) + ")");
      scale_ = fits;
    }
  }
  // Made hidden and shown once in its final state, so that a full-screen start does not
  // flash the small window first.
  window_.reset(SDL_CreateWindow(kWindowTitle, 0, 0, kWindowWidth * scale_, kWindowHeight * scale_,
                                 SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN));
  if (!window_) Fail("Cannot create the window");
  if (!SDL_GetWindowSurface(window_.get())) Fail("Cannot draw into the window");
  if (options.fullscreen) SetFullscreen(true);
  SDL_ShowWindow(window_.get());
  UpdateViewport();
  Redraw();
  // The title reads keys, not text: no input method in the way.
  SDL_StopTextInput();
  // Game controllers, plugged in now or later (each arrives as a device event). Without
  // them the title still runs: the keyboard and the mouse do everything.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) SDL_ClearError();
}

SdlBackend::~SdlBackend() = default;

SDL_Surface* SdlBackend::Target() {
  // SDL makes the window's framebuffer anew after a change of size; the first present on a
  // new one paints all of it.
  SDL_Surface* target = SDL_GetWindowSurface(window_.get());
  if (!target) return nullptr;
  if (target != target_ || target->w != target_w_ || target->h != target_h_) {
    target_ = target;
    target_w_ = target->w;
    target_h_ = target->h;
    target_fresh_ = true;
    UpdateViewport();
  }
  return target;
}

void SdlBackend::UpdateViewport() {
  int win_w = 0, win_h = 0;
  SDL_GetWindowSize(window_.get(), &win_w, &win_h);
  // The framebuffer's pixels, which may outnumber the window's units on a dense display.
  const int out_w = target_ ? target_w_ : win_w;
  const int out_h = target_ ? target_h_ : win_h;
  viewport_ = Viewport::Fit(win_w, win_h, out_w, out_h);
}

void SdlBackend::Present(const Surface& frame) {
  TRect changed = kWindowRect;
  if (frame.Width() == kWindowWidth && frame.Height() == kWindowHeight) {
    changed = TakeChanges(frame);
  } else {
    // Not the window's size: show what overlaps, black elsewhere.
    last_frame_valid_ = true;
    last_frame_ = Surface(kWindowWidth, kWindowHeight, kBlack);
    last_frame_.CopyRect(frame.Bounds(), frame, frame.Bounds());
  }
  Show(last_frame_, changed);
}

void SdlBackend::PresentWhole(const Surface& frame) {
  const int zoom = LayerZoom(frame);
  if (zoom == 0) {
    Present(frame);
    return;
  }
  // Straight from the frame to the window, enlarged on the way: a copy to last_frame_
  // would only serve a repaint, and the window's framebuffer keeps the picture for that.
  last_frame_valid_ = false;
  Show(frame, frame.Bounds(), zoom);
}

TRect SdlBackend::TakeChanges(const Surface& frame) {
  if (!last_frame_valid_) {
    last_frame_ = frame;
    last_frame_valid_ = true;
    return kWindowRect;
  }
  // A wipe presents one new strip at a time: only the changed box goes to the window.
  TRect box{kWindowWidth, kWindowHeight, 0, 0};
  constexpr size_t kRowBytes = kWindowWidth * sizeof(uint32_t);
  for (int y = 0; y < kWindowHeight; ++y) {
    const uint32_t* src = frame.Row(y);
    uint32_t* dst = last_frame_.Row(y);
    if (std::memcmp(src, dst, kRowBytes) == 0) continue;
    int left = 0;
    while (src[left] == dst[left]) ++left;
    int right = kWindowWidth;
    while (src[right - 1] == dst[right - 1]) --right;
    std::memcpy(dst + left, src + left, static_cast<size_t>(right - left) * sizeof(uint32_t));
    box = TRect{std::min(box.Left, left), std::min(box.Top, y), std::max(box.Right, right), y + 1};
  }
  return box.Empty() ? TRect{} : box;
}

void SdlBackend::Show(const Surface& frame, TRect area, int zoom) {
  SDL_Surface* target = Target();
  if (!target) return;
  const bool whole = target_fresh_;
  if (whole) {
    // The black around the frame, painted once per framebuffer.
    if (!viewport_.CoversOutput()) SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
    area = frame.Bounds();
    target_fresh_ = false;
  }
  if (area.Empty()) return;
  const int s = viewport_.Scale() * zoom;
  Blit(frame, area, *target, s);
  if (whole) {
    SDL_UpdateWindowSurface(window_.get());
    return;
  }
  const TRect d = viewport_.Dest();
  const SDL_Rect rect{d.Left + area.Left * s, d.Top + area.Top * s, area.Width() * s, area.Height() * s};
  SDL_UpdateWindowSurfaceRects(window_.get(), &rect, 1);
}

void SdlBackend::Blit(const Surface& frame, const TRect& area, SDL_Surface& target, int s) {
  const TRect d = viewport_.Dest();
  // The frame's own layout (0x00RRGGBB in 32 bits), as X servers and most others give it:
  // written straight in, each pixel s x s. Any other layout goes through SDL's converting blit.
  const Uint32 format = target.format->format;
  const bool direct = !generic_blit_ && (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) &&
                      d.Right <= target.w && d.Bottom <= target.h && d.Left >= 0 && d.Top >= 0;
  if (!direct) {
    // Enlarged here first (SDL's scaled blit rounds its steps at large factors), then
    // converted by SDL.
    Surface part(area.Width(), area.Height());
    part.CopyRect(part.Bounds(), frame, area);
    const Surface big = s > 1 ? Enlarged(part, s) : std::move(part);
    SurfacePtr src(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(big.Row(0)), big.Width(), big.Height(), 32,
                                                      big.Width() * 4, SDL_PIXELFORMAT_RGB888));
    if (!src) return;
    SDL_Rect to{d.Left + area.Left * s, d.Top + area.Top * s, big.Width(), big.Height()};
    SDL_BlitSurface(src.get(), nullptr, &target, &to);
    return;
  }
  if (SDL_MUSTLOCK(&target)) SDL_LockSurface(&target);
  const int w = area.Width();
  auto* base = static_cast<uint8_t*>(target.pixels);
  auto out_row = [&](int y) {
    return reinterpret_cast<uint32_t*>(base + static_cast<size_t>(y) * static_cast<size_t>(target.pitch)) + d.Left +
           area.Left * s;
  };
  // Streamed: the X server reads the framebuffer next.
  if (s == 1) {
    for (int y = area.Top; y < area.Bottom; ++y) StreamPixels(out_row(d.Top + y), frame.Row(y) + area.Left, w);
  } else if (s == 2) {
    // A video layer at half the window's size in a window at its own (the title's case).
    for (int y = area.Top; y < area.Bottom; ++y)
      StreamPixelsDoubled(out_row(d.Top + 2 * y), out_row(d.Top + 2 * y + 1), frame.Row(y) + area.Left, w);
  } else {
    // Each row widened once in a buffer of ours, then streamed out s times.
    wide_row_.resize(static_cast<size_t>(w) * static_cast<size_t>(s));
    for (int y = area.Top; y < area.Bottom; ++y) {
      const uint32_t* in = frame.Row(y) + area.Left;
      uint32_t* wide = wide_row_.data();
      for (int x = 0; x < w; ++x)
        for (int k = 0; k < s; ++k) *wide++ = in[x];
      for (int k = 0; k < s; ++k) StreamPixels(out_row(d.Top + y * s + k), wide_row_.data(), w * s);
    }
  }
  StreamDone();
  if (SDL_MUSTLOCK(&target)) SDL_UnlockSurface(&target);
}

void SdlBackend::Redraw() {
  SDL_Surface* target = Target();
  if (!target) return;
  if (last_frame_valid_) {
    target_fresh_ = true;
    Show(last_frame_, kWindowRect);
    return;
  }
  // After PresentWhole the framebuffer itself holds the picture on show, unless it is a new
  // one: then black, until the picture is presented again.
  if (target_fresh_) {
    SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
    target_fresh_ = false;
  }
  SDL_UpdateWindowSurface(window_.get());
}

void SdlBackend::SetFullscreen(bool fullscreen) {
  if (fullscreen == fullscreen_) return;
  if (fullscreen) {
    // Cover the display as a plain window first: with no window manager to honour it (a
    // bare X server, a kiosk), the full-screen request alone leaves the window as it was.
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window_.get()), 0), &bounds) == 0) {
      SDL_SetWindowPosition(window_.get(), bounds.x, bounds.y);
      SDL_SetWindowSize(window_.get(), bounds.w, bounds.h);
    }
  }
  if (SDL_SetWindowFullscreen(window_.get(), fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) fullscreen_ = fullscreen;
  if (!fullscreen_) {
    // The window the user asked for (also when the program started in full screen, or
    // when full screen was refused after the window had grown).
    SDL_SetWindowSize(window_.get(), kWindowWidth * scale_, kWindowHeight * scale_);
    SDL_SetWindowPosition(window_.get(), 0, 0);
  }
  UpdateViewport();
  Redraw();
}

int64_t SdlBackend::NowUs() {
  const Uint64 c = SDL_GetPerformanceCounter();
  // In two steps, so that the product cannot overflow however long the machine has run.
  return static_cast<int64_t>((c / counter_frequency_) * 1000000 + (c % counter_frequency_) * 1000000 / counter_frequency_);
}

void SdlBackend::SleepUs(int64_t us) {
  if (us <= 0) return;
  const int64_t until = NowUs() + us;
  if (us >= 1000) SDL_Delay(static_cast<Uint32>(std::min<int64_t>(us / 1000, SDL_MAX_SINT32)));
  // The rest, below a millisecond, in the kernel's finer sleep rather than a busy loop.
  for (int64_t left = until - NowUs(); left > 0; left = until - NowUs())
    std::this_thread::sleep_for(std::chrono::microseconds(left));
}

void SdlBackend::SetCursorVisible(bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

void SdlBackend::WarpCursor(TPoint p) {
  pointer_ = TPoint{std::clamp(p.x, 0, kWindowWidth - 1), std::clamp(p.y, 0, kWindowHeight - 1)};
  const TPoint w = viewport_.ToWindow(pointer_);
  SDL_WarpMouseInWindow(window_.get(), w.x, w.y);
}

std::unique_ptr<AudioDevice> SdlBackend::OpenAudio(const AudioFormat& desc) {
  return std::make_unique<SdlAudioDevice>(desc);
}

std::unique_ptr<SpeechOutput> SdlBackend::OpenSpeech() {
#ifdef TAVRO_SPEECHD
  return OpenSpeechd();
#else
  std::fprintf(stderr, "tavro: no speech: this build speaks through speech-dispatcher, which this system lacks\n");
  return nullptr;
#endif
}

const Font& SdlBackend::GetFont(bool bold) {
  std::unique_ptr<SdlFont>& font = bold ? bold_ : regular_;
  if (!ttf_) ttf_.emplace();
  if (!font) font = std::make_unique<SdlFont>(bold);
  return *font;
}

}  // namespace tavro::platform::sdl
