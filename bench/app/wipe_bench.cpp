// Times WipeAcross on the real backend and the CPU it takes: prints
// "wipe.duration_ms: N" and "wipe.cpu_percent: N" (medians of several wipes).
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "platform/application.h"
#include "platform/form.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/trace.h"
#include "screen/screen.h"

namespace {

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  using namespace tavro;
  auto backend = platform::CreateSdlBackend({});
  platform::Trace trace;
  platform::Application app(*backend, trace);
  platform::TForm form(app);
  app.SetMainForm(&form);
  screen::Screen screen(app, form);
  screen.CreateBitmaps();
  std::vector<double> durations, cpu;
  for (int i = 0; i < 7; ++i) {
    *screen.BackBitmap = platform::Surface(platform::kWindowWidth, platform::kWindowHeight, i % 2 ? 0x336699 : 0x993366);
    auto t0 = std::chrono::steady_clock::now();
    double c0 = CpuSeconds();
    screen.WipeAcross();
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    durations.push_back(wall * 1000);
    cpu.push_back(100.0 * (CpuSeconds() - c0) / wall);
  }
  app.SetMainForm(nullptr);
  std::printf("wipe.duration_ms: %.1f\n", Median(durations));
  std::printf("wipe.cpu_percent: %.1f\n", Median(cpu));
  return 0;
}
