// A picture in memory: 32-bit pixels 0x00RRGGBB, rows top to bottom.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/geometry.h"

namespace tavro::platform {

inline constexpr uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b) {
  return (uint32_t{r} << 16) | (uint32_t{g} << 8) | uint32_t{b};
}
inline constexpr uint32_t kBlack = 0x000000;
inline constexpr uint32_t kSilver = 0xC0C0C0;
inline constexpr uint32_t kNavy = 0x000080;
inline constexpr uint32_t kWhite = 0xFFFFFF;

class Surface {
 public:
  Surface() = default;
  Surface(int width, int height, uint32_t fill = kBlack);

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }
  TRect Bounds() const { return TRect{0, 0, width_, height_}; }

  uint32_t* Row(int y) { return pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_); }
  const uint32_t* Row(int y) const { return pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_); }
  uint32_t At(int x, int y) const { return Row(y)[x]; }
  void Set(int x, int y, uint32_t c) { Row(y)[x] = c; }
  std::vector<uint32_t>& Pixels() { return pixels_; }
  const std::vector<uint32_t>& Pixels() const { return pixels_; }

  void Fill(uint32_t color);
  // Fills the part of r that lies on the surface.
  void FillRect(const TRect& r, uint32_t color);
  // A same-size rectangle copy: rectangle src of `from` onto rectangle dst of this surface
  // (dst takes src's size). Pixels outside either surface are skipped, as a canvas clips them.
  void CopyRect(const TRect& dst, const Surface& from, const TRect& src);
  // The keyboard focus frame: the one-pixel ring just inside r, its pixels black and white
  // in turn. Of any two neighbours one is at least half the scale away from whatever lies
  // beneath, so it shows on black, white, mid-grey and every picture between (an inverted
  // mid-grey would differ by one level).
  void DottedFrame(const TRect& r);

  bool operator==(const Surface&) const = default;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<uint32_t> pixels_;
};

// A video layer may be a whole fraction of the window, 640/k x 480/k, shown k times larger:
// its k (1 for the window's own size), or 0 for any other size.
int LayerZoom(const Surface& layer);
// The largest: 640 and 480 have no larger common divisor (a 4 x 3 layer).
inline constexpr int kSmallestLayerZoom = 160;
// `from` with every pixel repeated k x k.
Surface Enlarged(const Surface& from, int k);

// Blends `color` onto `target` through a coverage mask (one byte a pixel, 255 = the colour
// itself) whose top-left pixel lies at (x, y), inside `clip`: how both backends draw text.
void BlendMask(Surface& target, int64_t x, int64_t y, const uint8_t* alpha, int width, int height, uint32_t color,
               const TRect& clip);

}  // namespace tavro::platform
