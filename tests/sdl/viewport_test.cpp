/*
 * Checks how a 640 x 480 frame is placed in a window and how positions convert between the two.
 * One table of screens feeds every test: each builds a Viewport from a row's sizes, then checks
 * its scale and rectangle, the way from window to frame, or the way there and back.
 */
#include "backend/sdl/viewport.h"

#include <gtest/gtest.h>

using namespace tavro::platform;
using tavro::platform::sdl::Viewport;

namespace {

struct Screen {
  const char* name;
  // Pointer positions are in win units, dest in out pixels; the two differ only in the
  // high-density row.
  int win_w, win_h, out_w, out_h;
  int scale;
  // Right and Bottom are exclusive. For 1920x1080, 1080 / 480 gives scale 2, so 1280 x 960 leaves
  // margins of 320 and 60.
  TRect dest;
};

const Screen kScreens[] = {
    {"window at scale 1", 640, 480, 640, 480, 1, {0, 0, 640, 480}},
    {"window at scale 3", 1920, 1440, 1920, 1440, 3, {0, 0, 1920, 1440}},
    {"full screen 1920x1080", 1920, 1080, 1920, 1080, 2, {320, 60, 1600, 1020}},
    {"full screen 1024x768", 1024, 768, 1024, 768, 1, {192, 144, 832, 624}},
    {"high-density window", 640, 480, 1280, 960, 2, {0, 0, 1280, 960}},
    {"desktop smaller than the frame", 320, 240, 320, 240, 1, {-160, -120, 480, 360}},
};

TEST(ViewportTest, FrameTakesTheLargestWholeScaleCentred) {
  for (const Screen& s : kScreens) {
    Viewport v = Viewport::Fit(s.win_w, s.win_h, s.out_w, s.out_h);
    EXPECT_EQ(v.Scale(), s.scale) << s.name;
    EXPECT_EQ(v.Dest(), s.dest) << s.name;
  }
}

TEST(ViewportTest, PointerPositionsMapToFramePixels) {
  struct Case {
    // An index into kScreens, so reordering that table changes what these cases test.
    int screen;
    int wx, wy;
    TPoint frame;
    bool inside;
  } cases[] = {
      {0, 0, 0, {0, 0}, true},
      {0, 639, 479, {639, 479}, true},
      {1, 2, 5, {0, 1}, true},  // every frame pixel is 3 x 3 window pixels
      {1, 1919, 1439, {639, 479}, true},
      {2, 320, 60, {0, 0}, true},
      {2, 1599, 1019, {639, 479}, true},
      {2, 319, 59, {0, 0}, false},  // the black border: clamped to the frame's edge
      {2, 1600, 1020, {639, 479}, false},
      {2, 0, 1079, {0, 479}, false},
      {3, 192 + 100, 144 + 50, {100, 50}, true},
      {4, 10, 20, {10, 20}, true},  // window units, not framebuffer pixels
      {5, 0, 0, {160, 120}, true},
  };
  for (const Case& c : cases) {
    const Screen& s = kScreens[c.screen];
    Viewport v = Viewport::Fit(s.win_w, s.win_h, s.out_w, s.out_h);
    // Starts as the wrong answer, so a ToFrame that never sets it fails.
    bool inside = !c.inside;
    EXPECT_EQ(v.ToFrame(c.wx, c.wy, &inside), c.frame) << s.name << " at " << c.wx << "," << c.wy;
    EXPECT_EQ(inside, c.inside) << s.name << " at " << c.wx << "," << c.wy;
  }
}

TEST(ViewportTest, WarpPositionMapsBackToTheSamePixel) {
  const TPoint points[] = {{0, 0}, {1, 1}, {639, 479}, {320, 240}, {17, 400}};
  for (const Screen& s : kScreens) {
    Viewport v = Viewport::Fit(s.win_w, s.win_h, s.out_w, s.out_h);
    for (TPoint p : points) {
      // Any window position within the pixel's block will do: at scale 3, frame column 1 covers
      // window columns 3 to 5.
      const TPoint w = v.ToWindow(p);
      bool inside = false;
      // On the 320x240 desktop only {320, 240} is visible, at 160,120. Elsewhere a position
      // outside the window is not skipped.
      if (s.dest.Left < 0 && (w.x < 0 || w.y < 0 || w.x >= s.win_w || w.y >= s.win_h)) continue;  // off the desktop
      EXPECT_EQ(v.ToFrame(w.x, w.y, &inside), p) << s.name;
      EXPECT_TRUE(inside) << s.name;
    }
  }
}

}  // namespace
