// Window geometry shared by every layer: the title's one window is 640 x 480.
#pragma once

#include <cstdint>

namespace tavro::platform {

inline constexpr int kWindowWidth = 640;
inline constexpr int kWindowHeight = 480;

// A rectangle as the title stores it: Left, Top, Right, Bottom (Right and Bottom exclusive).
struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;

  int32_t Width() const { return Right - Left; }
  int32_t Height() const { return Bottom - Top; }
  bool Empty() const { return Right <= Left || Bottom <= Top; }
  // Half-open containment, as a drawing surface sees pixels.
  bool ContainsPixel(int32_t x, int32_t y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
  bool operator==(const TRect&) const = default;
};

struct TPoint {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const TPoint&) const = default;
};

// The intersection of two rectangles (empty when they do not meet).
inline TRect Intersect(const TRect& a, const TRect& b) {
  TRect r{a.Left > b.Left ? a.Left : b.Left, a.Top > b.Top ? a.Top : b.Top,
          a.Right < b.Right ? a.Right : b.Right, a.Bottom < b.Bottom ? a.Bottom : b.Bottom};
  if (r.Empty()) return TRect{};
  return r;
}

inline constexpr TRect kWindowRect{0, 0, kWindowWidth, kWindowHeight};

}  // namespace tavro::platform
