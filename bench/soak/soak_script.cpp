// Writes a seeded random walk over the title as a --script: clicks on the hotspots of
// the screen tables and anywhere, rows of the text panel, presses and releases apart,
// right clicks, the video keys, waits. The walk never asks to leave the title (no Q, no
// click on the closing screen's button); bench/soak/run ends it with quit.
//   soak_script SEED ACTIONS > walk.txt
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "base/geometry.h"
#include "title/nav/catalogue.h"

using tavro::platform::TRect;

namespace {

constexpr int32_t kClosingScreen = 158;

class Walk {
 public:
  explicit Walk(uint64_t seed) : rng_(seed) {
    for (const auto& screen : tavro::nav::MenuScreens())
      for (const auto& h : screen.Hotspots) {
        if (h.Command == kClosingScreen) exit_ = h.Rect;
        else buttons_.push_back(h.Rect);
      }
    for (const TRect& r : tavro::nav::kTextPageButtons) buttons_.push_back(r);
    for (const TRect& r : tavro::nav::kContinuationPageButtons) buttons_.push_back(r);
  }

  void Action() {
    const int roll = Uniform(0, 99);
    if (roll < 30) {
      const auto [x, y] = InButton();
      std::printf("click %d %d\n", x, y);
    } else if (roll < 38) {
      const auto [x, y] = Anywhere();
      std::printf("click %d %d\n", x, y);
    } else if (roll < 50) {
      // Mostly the rows a list shows, now and then any of the 45.
      std::printf("row %d\n", Uniform(0, 9) < 8 ? Uniform(0, 10) : Uniform(0, 44));
    } else if (roll < 58) {
      // Pressed on one button, released on another or elsewhere.
      const auto [x0, y0] = InButton();
      const auto [x1, y1] = Uniform(0, 1) ? InButton() : Anywhere();
      std::printf("press %d %d\nrelease %d %d\n", x0, y0, x1, y1);
    } else if (roll < 63) {
      const auto [x0, y0] = Uniform(0, 1) ? InButton() : Anywhere();
      const auto [x1, y1] = Uniform(0, 3) ? std::pair{x0, y0} : Anywhere();
      std::printf("press %d %d right\nrelease %d %d right\n", x0, y0, x1, y1);
    } else if (roll < 85) {
      static constexpr const char* kKeys[] = {"M", "N", "I", "Escape", "N", "M", "Enter", "n", "i", "A", "Z"};
      std::printf("key %s\n", kKeys[Uniform(0, std::size(kKeys) - 1)]);
    } else {
      std::printf("wait %d\n", Uniform(0, 3) ? Uniform(20, 400) : Uniform(400, 2000));
    }
  }

 private:
  int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  // Buttons of other screens overlap the closing screen's button: no point lands in it.
  std::pair<int, int> InButton() {
    for (;;) {
      const TRect& r = buttons_[static_cast<size_t>(Uniform(0, static_cast<int>(buttons_.size()) - 1))];
      const int x = Uniform(r.Left, r.Right - 1), y = Uniform(r.Top, r.Bottom - 1);
      if (!exit_.ContainsPixel(x, y)) return {x, y};
    }
  }
  std::pair<int, int> Anywhere() {
    for (;;) {
      const int x = Uniform(0, tavro::platform::kWindowWidth - 1), y = Uniform(0, tavro::platform::kWindowHeight - 1);
      if (!exit_.ContainsPixel(x, y)) return {x, y};
    }
  }

  std::mt19937_64 rng_;
  std::vector<TRect> buttons_;
  TRect exit_{};
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s SEED ACTIONS\n", argv[0]);
    return 2;
  }
  const uint64_t seed = std::strtoull(argv[1], nullptr, 10);
  const long actions = std::strtol(argv[2], nullptr, 10);
  std::printf("# soak walk: seed %llu, %ld actions\n", static_cast<unsigned long long>(seed), actions);
  // The splash screen comes first; a wait lets the opening video start.
  std::printf("wait 300\n");
  Walk walk(seed);
  for (long i = 0; i < actions; ++i) walk.Action();
  return 0;
}
