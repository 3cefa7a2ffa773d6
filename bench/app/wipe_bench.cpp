// Times both wipes on the real backend, counts their steps and the CPU they take: prints
// "wipe.across_steps", "wipe.across_ms", "wipe.down_steps", "wipe.down_ms" and
// "wipe.cpu_percent" (medians of several wipes of each kind), each after a "# name: ..."
// line that says how it was measured.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "backend/sdl/sdl_backend.h"
#include "forms/application.h"
#include "forms/form.h"
#include "replay/trace.h"
#include "title/screen/screen.h"

namespace {

// User plus system time of the whole process, so the work of every thread in it counts; a figure
// comes from the difference of two readings.
double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Sorts its own copy, so the caller's samples keep their order. The list must not be empty; an
// even count gives the upper of the two middle values, so 14 samples give v[7], the eighth
// smallest.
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
  // One entry per kind of wipe; ms, cpu and steps each gain one sample per wipe.
  struct Kind {
    const char* name;
    const char* call;
    int expected_steps;
    void (screen::Screen::*wipe)();
    std::vector<double> ms, cpu, steps;
  } kinds[] = {{"across", "WipeAcross", screen::kWipeAcrossSteps, &screen::Screen::WipeAcross, {}, {}, {}},
                 {"down", "WipeDown", screen::kWipeDownSteps, &screen::Screen::WipeDown, {}, {}, {}}};
  // The kinds take turns, so a change in the machine's load falls on both; seven samples leave a
  // true middle one, v[3].
  for (int i = 0; i < 7; ++i) {
    for (Kind& k : kinds) {
      *screen.BackBitmap = platform::Surface(platform::kWindowWidth, platform::kWindowHeight, i % 2 ? 0x336699 : 0x993366);
      // A running count: the steps of one wipe are the difference across the call.
      const int64_t strips = screen.StripsDrawn();
      auto t0 = std::chrono::steady_clock::now();
      double c0 = CpuSeconds();
      (screen.*k.wipe)();
      double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      k.ms.push_back(wall * 1000);
      // 0.05 s of CPU in a 0.5 s wipe gives 10; several busy threads can push it past 100.
      k.cpu.push_back(100.0 * (CpuSeconds() - c0) / wall);
      k.steps.push_back(static_cast<double>(screen.StripsDrawn() - strips));
    }
  }
  // The form is destroyed before the application, which must not keep a pointer to it.
  app.SetMainForm(nullptr);
  for (const Kind& k : kinds) {
    std::printf("# wipe.%s_steps: strips copied by one %s on the real SDL backend (Xvfb); must be %d\n",
                k.name, k.call, k.expected_steps);
    std::printf("wipe.%s_steps: %.0f\n", k.name, Median(k.steps));
    std::printf("# wipe.%s_ms: wall time of one %s, median of 7, presenting at most 60 frames a second\n", k.name,
                k.call);
    std::printf("wipe.%s_ms: %.1f\n", k.name, Median(k.ms));
  }
  // Pools the samples of both kinds, since one CPU figure covers the two.
  std::vector<double> cpu = kinds[0].cpu;
  cpu.insert(cpu.end(), kinds[1].cpu.begin(), kinds[1].cpu.end());
  std::printf("# wipe.cpu_percent: process CPU (getrusage) during a wipe over its wall time, in %% of one core, median of all 14\n");
  std::printf("wipe.cpu_percent: %.1f\n", Median(cpu));
  return 0;
}
