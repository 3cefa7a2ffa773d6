// The window's scale against the screen it opens on: the largest whole scale up to the one
// asked for at which 640 x 480 fits the usable area.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdl_test_util.h"

namespace tavro::platform::sdl {
namespace {

TEST(FittingScaleTest, TheLargestWholeScaleThatFits) {
  struct Case {
    int w, h;  // the usable area
    int asked, result;
  } cases[] = {
      {1920, 1080, 3, 2},   // 1920 x 1440 would be 360 rows too tall
      {1920, 1050, 2, 2},   // 960 rows fit under a 30-row panel
      {1920, 1040, 3, 2},
      {1280, 960, 2, 2},    // exactly
      {1279, 960, 2, 1},    // one column short
      {1280, 959, 2, 1},    // one row short
      {3840, 2160, 3, 3},
      {3840, 2160, 8, 4},   // 2160 / 480 = 4.5
      {3840, 2160, 1, 1},   // never more than asked
      {2560, 1440, 3, 3},   // exactly 1920 x 1440
      {2560, 1400, 3, 2},
      {800, 600, 2, 1},
      {600, 400, 2, 1},     // not even 640 x 480 fits: 1, the smallest there is
      {1920, 1080, 0, 1},   // an asked scale below 1 is 1
      {0, 0, 3, 3},         // an area SDL could not tell: as asked
      {-1, 1080, 2, 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FittingScale(c.asked, c.w, c.h), c.result) << c.w << "x" << c.h << ", scale " << c.asked;
}

// On SDL's offscreen display (1024 x 768) a window of scale 2 or 3 does not fit: it opens
// at scale 1 and says so; scale 1 opens as it is, without a word.
TEST(FittingScaleTest, TheWindowOpensAtTheScaleThatFits) {
  SDL_Rect usable{};
  {
    auto probe = testing::MakeBackend(1);
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0) << SDL_GetError();
  }
  if (usable.w >= 1280 && usable.h >= 960) GTEST_SKIP() << "this display holds scale 2: " << usable.w << "x" << usable.h;
  for (int asked : {1, 2, 3}) {
    std::vector<std::string> notes;
    SdlOptions options;
    options.scale = asked;
    options.note = [&](const std::string& m) { notes.push_back(m); };
    SdlBackend backend(options);
    int w = 0, h = 0;
    SDL_GetWindowSize(backend.Window(), &w, &h);
    EXPECT_EQ(backend.Scale(), 1) << "scale " << asked;
    EXPECT_EQ(w, 640) << "scale " << asked;
    EXPECT_EQ(h, 480) << "scale " << asked;
    if (asked == 1) {
      EXPECT_TRUE(notes.empty());
      continue;
    }
    ASSERT_EQ(notes.size(), 1u) << "scale " << asked;
    EXPECT_EQ(notes[0], "scale " + std::to_string(asked) + " (" + std::to_string(640 * asked) + "x" +
                            std::to_string(480 * asked) + ") does not fit the screen's usable " +
                            std::to_string(usable.w) + "x" + std::to_string(usable.h) + ": scale 1 (640x480)");
  }
  // Asked not to fit (the backend's own tests of large scales), it keeps the scale.
  auto big = testing::MakeBackend(3);
  EXPECT_EQ(big->Scale(), 3);
}

}  // namespace
}  // namespace tavro::platform::sdl
