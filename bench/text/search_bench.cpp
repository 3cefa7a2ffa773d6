// Times the search across the demo title's texts: "search.first_results_ms", from nothing
// read to the first hits (what a first Ctrl+F and a typed word cost: every text read and
// folded, then searched), and "search.again_ms", a search once the texts are in memory.
// Medians of several runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "title/search/title_search.h"
#include "title/search/title_texts.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSamples = 15;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_search DEMO_TITLE_DIR\n");
    return 2;
  }
  const std::string text_dir = std::string(argv[1]) + "/txtfiles/";
  size_t hits = 0;
  std::vector<double> first, again;
  for (int s = 0; s <= kSamples; ++s) {
    tavro::search::TitleTexts texts(text_dir);
    const auto t0 = Clock::now();
    hits += tavro::search::Search(texts.All(), "visitors").size();
    const auto t1 = Clock::now();
    hits += tavro::search::Search(texts.All(), "e").size();
    const auto t2 = Clock::now();
    if (s == 0) continue;  // the file cache warmed
    first.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    again.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  std::printf("search.first_results_ms: %.3f\n", Median(first));
  std::printf("search.again_ms: %.3f\n", Median(again));
  return hits == 0 ? 1 : 0;  // the demo title holds both
}
