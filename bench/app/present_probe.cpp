// Loaded into a program with LD_PRELOAD by bench_startup: notes the moment its first
// SDL_RenderPresent has returned (CLOCK_MONOTONIC, in ns) in the file named by
// TAVRO_BENCH_PRESENT_FILE, then lets the program run on unchanged.
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

extern "C" void SDL_RenderPresent(void* renderer) {
  using Fn = void (*)(void*);
  static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
  static bool noted = false;
  real(renderer);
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
