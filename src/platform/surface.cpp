/*
 * Keeps a picture as one array of 32-bit pixels and fills, copies or inverts rectangles in it. The
 * rectangle methods clip before they touch a row, so their arguments may lie partly or wholly
 * outside the surface.
 */
#include "platform/surface.h"

#include <algorithm>

namespace tavro::platform {

// A negative size counts as 0 and gives a surface without pixels.
Surface::Surface(int width, int height, uint32_t fill)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_), fill) {}

void Surface::Fill(uint32_t color) { std::fill(pixels_.begin(), pixels_.end(), color); }

void Surface::FillRect(const TRect& r, uint32_t color) {
  TRect c = Intersect(r, Bounds());
  for (int y = c.Top; y < c.Bottom; ++y) std::fill(Row(y) + c.Left, Row(y) + c.Right, color);
}

void Surface::CopyRect(const TRect& dst, const Surface& from, const TRect& src) {
  // Work in source coordinates; dx, dy move a source pixel to its destination.
  const int64_t dx = int64_t{dst.Left} - src.Left;
  const int64_t dy = int64_t{dst.Top} - src.Top;
  // With src.Left 0 and dst.Left -3, dx is -3 and left becomes 3: source column 3 lands on column
  // 0.
  int64_t left = std::max<int64_t>({src.Left, 0, int64_t{0} - dx});
  int64_t top = std::max<int64_t>({src.Top, 0, int64_t{0} - dy});
  // Nothing is stretched: where dst and src differ in size, the smaller one limits the copy.
  int64_t right = std::min<int64_t>({int64_t{src.Left} + dst.Width(), src.Right, from.width_, int64_t{width_} - dx});
  int64_t bottom = std::min<int64_t>({int64_t{src.Top} + dst.Height(), src.Bottom, from.height_, int64_t{height_} - dy});
  if (right <= left || bottom <= top) return;
  for (int64_t y = top; y < bottom; ++y) {
    const uint32_t* s = from.Row(static_cast<int>(y)) + left;
    uint32_t* d = Row(static_cast<int>(y + dy)) + (left + dx);
    std::copy(s, s + (right - left), d);
  }
}

void Surface::DottedFrame(const TRect& r) {
  const TRect c = Intersect(r, Bounds());
  if (c.Empty()) return;
  auto dot = [&](int x, int y) {
    // Flipping the colour bits makes a second call with the same rectangle restore the picture.
    if (c.ContainsPixel(x, y) && ((x + y) & 1) == 0) Set(x, y, At(x, y) ^ 0xFFFFFF);
  };
  // Clipped to the surface first, so that a rectangle far outside costs nothing.
  for (int x = c.Left; x < c.Right; ++x) {
    dot(x, r.Top);
    if (r.Bottom - 1 > r.Top) dot(x, r.Bottom - 1);
  }
  // The rows of the top and bottom edges are left out, since flipping a corner twice would undo
  // it.
  for (int y = std::max(c.Top, r.Top + 1); y < std::min(c.Bottom, r.Bottom - 1); ++y) {
    dot(r.Left, y);
    if (r.Right - 1 > r.Left) dot(r.Right - 1, y);
  }
}

}  // namespace tavro::platform
