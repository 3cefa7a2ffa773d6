// Loaded into a program with LD_PRELOAD by bench_startup: notes the moment its first frame
// was shown (the first return of SDL_UpdateWindowSurface, SDL_UpdateWindowSurfaceRects or
// SDL_RenderPresent; CLOCK_MONOTONIC, in ns) in the file named by TAVRO_BENCH_PRESENT_FILE,
// and the moment the first frame with a pixel that is not black was shown through the
// window's framebuffer in the file named by TAVRO_BENCH_PICTURE_FILE; then lets the program
// run on unchanged.
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

long long NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

void Note(const char* variable, long long ns) {
  const char* path = std::getenv(variable);
  if (!path) return;
  char text[32];
  const int n = std::snprintf(text, sizeof text, "%lld\n", ns);
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  if (write(fd, text, static_cast<size_t>(n)) != n) {
  }
  close(fd);
}

void NoteFirst() {
  static bool noted = false;
  if (noted) return;
  noted = true;
  Note("TAVRO_BENCH_PRESENT_FILE", NowNs());
}

template <typename Fn>
Fn Next(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

// Whether the window's framebuffer holds a pixel that is not black (the colour bits only).
bool ShowsAPicture(SDL_Window* window) {
  static auto get_surface = Next<SDL_Surface* (*)(SDL_Window*)>("SDL_GetWindowSurface");
  SDL_Surface* s = get_surface ? get_surface(window) : nullptr;
  if (!s || !s->pixels || !s->format) return false;
  const int bpp = s->format->BytesPerPixel;
  const uint32_t colour = s->format->Rmask | s->format->Gmask | s->format->Bmask;
  for (int y = 0; y < s->h; ++y) {
    const auto* row = static_cast<const uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch;
    for (int x = 0; x < s->w; ++x) {
      uint32_t p = 0;
      std::memcpy(&p, row + x * bpp, static_cast<size_t>(bpp));
      if (p & (colour ? colour : ~0u)) return true;
    }
  }
  return false;
}

// The time noted is the present's, taken before the framebuffer is looked at.
void NotePicture(SDL_Window* window) {
  static bool noted = false;
  if (noted || !std::getenv("TAVRO_BENCH_PICTURE_FILE")) return;
  const long long now = NowNs();
  if (!ShowsAPicture(window)) return;
  noted = true;
  Note("TAVRO_BENCH_PICTURE_FILE", now);
}

}  // namespace

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
  static auto real = Next<void (*)(SDL_Renderer*)>("SDL_RenderPresent");
  real(renderer);
  NoteFirst();
}

extern "C" int SDL_UpdateWindowSurface(SDL_Window* window) {
  static auto real = Next<int (*)(SDL_Window*)>("SDL_UpdateWindowSurface");
  const int r = real(window);
  NoteFirst();
  NotePicture(window);
  return r;
}

extern "C" int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
  static auto real = Next<int (*)(SDL_Window*, const SDL_Rect*, int)>("SDL_UpdateWindowSurfaceRects");
  const int r = real(window, rects, count);
  NoteFirst();
  NotePicture(window);
  return r;
}
