/*
 * Fills, copies, enlarges, frames and blends 32-bit pictures. Row, At and Set check no bounds, so
 * the drawing routines first cut their area down to the surface and then write whole spans of a
 * row. LayerZoom finds the factor that Enlarged can take.
 */
#include "base/surface.h"

#include <algorithm>

namespace tavro::platform {

// Negative sizes become 0. The pixel count uses the clamped members, so width_ and height_ must
// stay declared before pixels_.
Surface::Surface(int width, int height, uint32_t fill)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_), fill) {}

int LayerZoom(const Surface& layer) {
  const int w = layer.Width();
  const int h = layer.Height();
  // The test for zero comes first, since the remainders divide by w and h.
  if (w <= 0 || h <= 0 || kWindowWidth % w != 0 || kWindowHeight % h != 0) return 0;
  const int k = kWindowWidth / w;
  // Both sides must agree: 320 x 240 gives 2, but 320 x 480 gives 2 and 1, hence 0.
  return kWindowHeight / h == k ? k : 0;
}

Surface Enlarged(const Surface& from, int k) {
  // A factor below 1, such as LayerZoom's 0, yields a plain copy.
  k = std::max(k, 1);
  Surface out(from.Width() * k, from.Height() * k);
  for (int y = 0; y < from.Height(); ++y) {
    const uint32_t* in = from.Row(y);
    uint32_t* row = out.Row(y * k);
    for (int x = 0; x < from.Width(); ++x) std::fill(row + x * k, row + (x + 1) * k, in[x]);
    for (int r = 1; r < k; ++r) std::copy(row, row + out.Width(), out.Row(y * k + r));
  }
  return out;
}

void Surface::Fill(uint32_t color) { std::fill(pixels_.begin(), pixels_.end(), color); }

void Surface::FillRect(const TRect& r, uint32_t color) {
  TRect c = Intersect(r, Bounds());
  for (int y = c.Top; y < c.Bottom; ++y) std::fill(Row(y) + c.Left, Row(y) + c.Right, color);
}

void Surface::CopyRect(const TRect& dst, const Surface& from, const TRect& src) {
  // Work in source coordinates; dx, dy move a source pixel to its destination.
  const int64_t dx = int64_t{dst.Left} - src.Left;
  const int64_t dy = int64_t{dst.Top} - src.Top;
  // With dst.Left -10 and src.Left 0, dx is -10 and left becomes 10, so source column 10 lands on
  // column 0.
  int64_t left = std::max<int64_t>({src.Left, 0, int64_t{0} - dx});
  int64_t top = std::max<int64_t>({src.Top, 0, int64_t{0} - dy});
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
    // Tested against the clipped area: an edge of r that lies off the surface is left out, not
    // moved to the border.
    if (c.ContainsPixel(x, y)) Set(x, y, ((x + y) & 1) == 0 ? kBlack : kWhite);
  };
  // Clipped to the surface first, so that a rectangle far outside costs nothing.
  for (int x = c.Left; x < c.Right; ++x) {
    dot(x, r.Top);
    if (r.Bottom - 1 > r.Top) dot(x, r.Bottom - 1);
  }
  // The corners belong to the horizontal edges, so the sides start a row below and stop a row
  // above.
  for (int y = std::max(c.Top, r.Top + 1); y < std::min(c.Bottom, r.Bottom - 1); ++y) {
    dot(r.Left, y);
    if (r.Right - 1 > r.Left) dot(r.Right - 1, y);
  }
}

void BlendMask(Surface& target, int64_t x, int64_t y, const uint8_t* alpha, int width, int height, uint32_t color,
               const TRect& clip) {
  const TRect area = Intersect(clip, target.Bounds());
  if (area.Empty()) return;
  const int64_t left = std::max<int64_t>(area.Left, x);
  const int64_t top = std::max<int64_t>(area.Top, y);
  const int64_t right = std::min<int64_t>(area.Right, x + width);
  const int64_t bottom = std::min<int64_t>(area.Bottom, y + height);
  const uint32_t cr = (color >> 16) & 0xFF;
  const uint32_t cg = (color >> 8) & 0xFF;
  const uint32_t cb = color & 0xFF;
  for (int64_t ty = top; ty < bottom; ++ty) {
    const uint8_t* a = alpha + static_cast<size_t>(ty - y) * static_cast<size_t>(width);
    uint32_t* d = target.Row(static_cast<int>(ty));
    for (int64_t tx = left; tx < right; ++tx) {
      const uint32_t cov = a[tx - x];
      if (cov == 0) continue;
      const uint32_t p = d[tx];
      const uint32_t inv = 255 - cov;
      // The weights add up to 255 and 127 rounds to nearest, so a channel never exceeds 255: 255
      // over 0 at coverage 128 gives 32767 / 255 = 128.
      const uint32_t r = (cr * cov + ((p >> 16) & 0xFF) * inv + 127) / 255;
      const uint32_t g = (cg * cov + ((p >> 8) & 0xFF) * inv + 127) / 255;
      const uint32_t b = (cb * cov + (p & 0xFF) * inv + 127) / 255;
      d[tx] = (r << 16) | (g << 8) | b;
    }
  }
}

}  // namespace tavro::platform
