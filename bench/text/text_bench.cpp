// Times text panel loads: prints "text.linearity: N" and the 100,000-line load's time (a
// made-up file, headless), and "text.vs_getline: N" with its "# " line (the title's own panel
// file PANEL_FILE, loaded and drawn with the real fonts). Every figure is a median over
// several repetitions.
//   bench_text PANEL_FILE
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "backend/headless/headless_backend.h"
#include "backend/sdl/sdl_backend.h"
#include "forms/application.h"
#include "forms/form.h"
#include "replay/trace.h"
#include "title/text/text_panel.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSmallLines = 1'000;
constexpr int kLargeLines = 100'000;
constexpr int kSamples = 9;
// Loads of the small file timed together, so that one sample is well above the clock's grain.
constexpr int kSmallBatch = 20;

// A text panel file of `lines` body lines: blocks of 20 lines, one empty line in each,
// now and then a character of code page 1252; the first 43 blocks fill rows 0 to 42, the
// rest runs into row 43.
void WriteFile(const std::string& path, int lines) {
  std::string text = "LINES=45\r\nBOXWIDTH=566\r\nBOXHEIGHT=231\r\nSTARTX=38\r\nSTARTY=166\r\nCELLHEIGHT=120\r\n*****\r\n";
  static const char* const kWords[] = {"the", "map", "of", "northern", "valleys", "shows", "rivers",
                                       "and", "old", "roads", "caf\xE9", "between", "hills"};
  unsigned seed = 12345;
  for (int i = 0; i < lines; ++i) {
    if (i % 20 == 19) {
      text += "*****\r\n";
      continue;
    }
    if (i % 20 == 7) {
      text += "\r\n";
      continue;
    }
    std::string line;
    while (line.size() < 60) {
      seed = seed * 1103515245u + 12345u;
      if (!line.empty()) line += ' ';
      line += kWords[(seed >> 16) % (sizeof kWords / sizeof kWords[0])];
    }
    text += line + "\r\n";
  }
  std::ofstream(path, std::ios::binary) << text;
}

double Seconds(const std::function<void()>& f) {
  auto t0 = Clock::now();
  f();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Loading the title's panel file into a shown panel and drawing it with the SDL backend's
// fonts (the first paint after a load wraps every row afresh), against reading the same file
// with std::getline and the same drawing: the paint measured after each load counts on both
// sides, so the figure says what the panel's reading adds to what the viewer waits for.
void PanelFileFigure(const std::string& path, size_t& sink) {
  // A file of a few hundred bytes: each sample times a batch.
  constexpr int kBatch = 200;
  auto sdl = tavro::platform::CreateSdlBackend({});
  tavro::platform::Trace trace;
  tavro::platform::Application app(*sdl, trace);
  tavro::platform::TForm form(app);
  tavro::text::TextPanel panel(form, trace);
  panel.SetVisible(true);
  tavro::platform::Surface canvas(640, 480);
  auto getline_file = [&] {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) sink += line.size();
  };
  panel.SetupScroller(path);
  panel.ScrollBox1.Paint(canvas, *sdl);
  getline_file();

  std::vector<double> load, draw, getline;
  for (int s = 0; s < kSamples; ++s) {
    double l = 0, d = 0;
    for (int i = 0; i < kBatch; ++i) {
      const auto t0 = Clock::now();
      panel.SetupScroller(path);
      const auto t1 = Clock::now();
      panel.ScrollBox1.Paint(canvas, *sdl);
      const auto t2 = Clock::now();
      l += std::chrono::duration<double>(t1 - t0).count();
      d += std::chrono::duration<double>(t2 - t1).count();
    }
    load.push_back(l / kBatch);
    draw.push_back(d / kBatch);
    getline.push_back(Seconds([&] {
                        for (int i = 0; i < kBatch; ++i) getline_file();
                      }) /
                      kBatch);
  }
  sink += canvas.Row(240)[320];
  const double t_load = Median(load), t_draw = Median(draw), t_getline = Median(getline);
  const size_t bytes = std::filesystem::file_size(path);
  std::printf(
      "# text.vs_getline: the title's largest text panel file (%s, %zu bytes) loaded into a shown panel and drawn "
      "with the real fonts (load %.1f us + draw %.1f us) over reading it line by line with std::getline plus the "
      "same drawing (getline %.1f us + draw %.1f us); same process, medians of %d batches of %d; goal <= 2\n",
      std::filesystem::path(path).filename().c_str(), bytes, t_load * 1e6, t_draw * 1e6, t_getline * 1e6,
      t_draw * 1e6, kSamples, kBatch);
  std::printf("text.vs_getline: %.3f\n", (t_load + t_draw) / (t_getline + t_draw));
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_text PANEL_FILE\n");
    return 2;
  }
  std::string pattern = (fs::temp_directory_path() / "tavro-bench-text-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string dir = pattern;
  const std::string small = dir + "/small.txt", large = dir + "/large.txt";
  WriteFile(small, kSmallLines);
  WriteFile(large, kLargeLines);

  tavro::platform::HeadlessBackend backend;
  tavro::platform::Trace trace;
  tavro::platform::Application app(backend, trace);
  tavro::platform::TForm form(app);
  tavro::text::TextPanel panel(form, trace);

  size_t sink = 0;
  // Warm the file cache and the allocator.
  panel.SetupScroller(small);
  panel.SetupScroller(large);

  std::vector<double> small_times, large_times;
  for (int s = 0; s < kSamples; ++s) {
    small_times.push_back(Seconds([&] {
                            for (int i = 0; i < kSmallBatch; ++i) panel.SetupScroller(small);
                          }) /
                          kSmallBatch);
    large_times.push_back(Seconds([&] { panel.SetupScroller(large); }));
  }
  sink += panel.TextRows()[43].Memo->LineCount();

  const double t_small = Median(small_times), t_large = Median(large_times);
  std::printf("text.linearity: %.3f\n", t_large / (100.0 * t_small));
  std::printf("text.load_100k_lines_ms: %.2f\n", t_large * 1e3);
  PanelFileFigure(argv[1], sink);

  std::error_code ec;
  fs::remove_all(dir, ec);
  return sink == 0 ? 1 : 0;  // nothing read would be a failure, and the reads cannot be optimised away
}
