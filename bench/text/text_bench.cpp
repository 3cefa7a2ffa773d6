// Times text panel loads: prints "text.linearity: N", "text.vs_getline: N" and the large
// load's time. Every figure is a median over several repetitions.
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

}  // namespace

int main() {
  namespace fs = std::filesystem;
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
  auto getline_all = [&] {
    std::ifstream in(large, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) sink += line.size();
  };
  // Warm the file cache and the allocator.
  panel.SetupScroller(small);
  panel.SetupScroller(large);
  getline_all();

  std::vector<double> small_times, large_times, getline_times;
  for (int s = 0; s < kSamples; ++s) {
    small_times.push_back(Seconds([&] {
                            for (int i = 0; i < kSmallBatch; ++i) panel.SetupScroller(small);
                          }) /
                          kSmallBatch);
    large_times.push_back(Seconds([&] { panel.SetupScroller(large); }));
    getline_times.push_back(Seconds(getline_all));
  }
  sink += panel.TextRows()[43].Memo->LineCount();

  const double t_small = Median(small_times), t_large = Median(large_times), t_getline = Median(getline_times);
  std::printf("text.linearity: %.3f\n", t_large / (100.0 * t_small));
  std::printf("text.vs_getline: %.3f\n", t_large / t_getline);
  std::printf("text.load_100k_lines_ms: %.2f\n", t_large * 1e3);

  std::error_code ec;
  fs::remove_all(dir, ec);
  return sink == 0 ? 1 : 0;  // nothing read would be a failure, and the reads cannot be optimised away
}
