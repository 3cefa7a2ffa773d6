// Loaded into a program with LD_PRELOAD by bench_startup: notes the moment its first frame
// was shown (the first return of SDL_UpdateWindowSurface, SDL_UpdateWindowSurfaceRects or
// SDL_RenderPresent; CLOCK_MONOTONIC, in ns) in the file named by TAVRO_BENCH_PRESENT_FILE,
// then lets the program run on unchanged.
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

void NoteFirst() {
  static bool noted = false;
  if (noted) return;
  noted = true;
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const char* path = std::getenv("TAVRO_BENCH_PRESENT_FILE");
  if (!path) return;
  char text[32];
  const int n = std::snprintf(text, sizeof text, "%lld\n", static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  if (write(fd, text, static_cast<size_t>(n)) != n) {
  }
  close(fd);
}

template <typename Fn>
Fn Next(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" void SDL_RenderPresent(void* renderer) {
  static auto real = Next<void (*)(void*)>("SDL_RenderPresent");
  real(renderer);
  NoteFirst();
}

extern "C" int SDL_UpdateWindowSurface(void* window) {
  static auto real = Next<int (*)(void*)>("SDL_UpdateWindowSurface");
  const int r = real(window);
  NoteFirst();
  return r;
}

extern "C" int SDL_UpdateWindowSurfaceRects(void* window, const void* rects, int count) {
  static auto real = Next<int (*)(void*, const void*, int)>("SDL_UpdateWindowSurfaceRects");
  const int r = real(window, rects, count);
  NoteFirst();
  return r;
}
