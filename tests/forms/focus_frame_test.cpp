// The keyboard's focus frame must show whatever it is drawn on: on every background each two
// neighbouring pixels of the frame hold one far from the background's brightness.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "base/surface.h"
#include "forms/controls.h"

namespace tavro::platform {
namespace {

// Brightness on the scale 0..255 (ITU-R BT.601 weights).
int Luma(uint32_t c) {
  return static_cast<int>((299 * ((c >> 16) & 0xFF) + 587 * ((c >> 8) & 0xFF) + 114 * (c & 0xFF) + 500) / 1000);
}

// The ring just inside r, walked round once in order.
std::vector<TPoint> Ring(const TRect& r) {
  std::vector<TPoint> ring;
  for (int x = r.Left; x < r.Right; ++x) ring.push_back({x, r.Top});
  for (int y = r.Top + 1; y < r.Bottom; ++y) ring.push_back({r.Right - 1, y});
  for (int x = r.Right - 2; x >= r.Left; --x) ring.push_back({x, r.Bottom - 1});
  for (int y = r.Bottom - 2; y > r.Top; --y) ring.push_back({r.Left, y});
  return ring;
}

// Half the scale: what a glance at a one-pixel line needs, where the inversion of mid-grey
// (0x808080 to 0x7F7F7F) gave 1.
constexpr int kMinContrast = 100;

TEST(FocusFrameTest, ShowsOnEveryBackground) {
  struct Case {
    const char* name;
    uint32_t background;
  } cases[] = {
      {"black", kBlack},
      {"white", kWhite},
      {"mid-grey", 0x808080},
      {"the text panel's border", clDkGray},
      {"a row panel's face", clSilver},
      {"a bevel's highlight", clBtnHighlight},
      {"a bevel's shadow", clBtnShadow},
      {"navy text", clNavy},
      {"a message box's face", 0xC0C0C0},
      {"a message box's caption bar", 0x000080},
      {"mid-grey less one", 0x7F7F7F},
      {"a saturated red", 0xFF0000},
      {"a pale yellow", 0xFFFF80},
  };
  for (const Case& c : cases) {
    for (const TRect& r : {TRect{10, 10, 60, 30}, TRect{11, 10, 60, 31}, TRect{5, 5, 8, 7}}) {
      Surface s(70, 40, c.background);
      s.DottedFrame(r);
      const std::vector<TPoint> ring = Ring(r);
      for (size_t i = 0; i < ring.size(); ++i) {
        const TPoint a = ring[i], b = ring[(i + 1) % ring.size()];
        const int contrast = std::max(std::abs(Luma(s.At(a.x, a.y)) - Luma(c.background)),
                                      std::abs(Luma(s.At(b.x, b.y)) - Luma(c.background)));
        EXPECT_GE(contrast, kMinContrast) << c.name << ", pixels " << a.x << "," << a.y << " and " << b.x << "," << b.y;
      }
      // Nothing but the ring changes.
      int changed = 0;
      for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) changed += s.At(x, y) != c.background;
      const int whole = static_cast<int>(ring.size());
      EXPECT_LE(changed, whole) << c.name;
      EXPECT_GE(changed, whole / 2) << c.name;
    }
  }
}

TEST(FocusFrameTest, IsClippedToTheSurface) {
  Surface s(20, 20, 0x808080);
  s.DottedFrame({-5, -5, 10, 10});  // the right and bottom sides lie on the surface
  EXPECT_EQ(s.At(9, 4), (9 + 4) % 2 == 0 ? kBlack : kWhite);
  EXPECT_EQ(s.At(4, 9), (4 + 9) % 2 == 0 ? kBlack : kWhite);
  EXPECT_EQ(s.At(0, 0), 0x808080u);
  s.DottedFrame({100, 100, 200, 200});
  s.DottedFrame({5, 5, 5, 9});  // empty
  EXPECT_EQ(s.At(5, 5), 0x808080u);
}

}  // namespace
}  // namespace tavro::platform
