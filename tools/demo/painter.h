// Drawing for the demo title's pictures: shapes on a Surface and text rasterised with
// SDL_ttf. Every result depends only on the arguments (no clock, no randomness), so the
// generated pictures are the same on every run.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/geometry.h"
#include "base/surface.h"

struct _TTF_Font;

namespace tavro::demo {

using platform::Surface;
using platform::TRect;

struct PointF {
  double x;
  double y;
};

// Colour channels mixed: t = 0 gives a, t = 1 gives b.
uint32_t Mix(uint32_t a, uint32_t b, double t);

void FillVerticalGradient(Surface& s, const TRect& r, uint32_t top, uint32_t bottom);
// A frame `thickness` pixels wide lying inside r: `light` on the top and left, `dark` on
// the bottom and right (swap them for a sunken look).
void DrawBevel(Surface& s, const TRect& r, uint32_t light, uint32_t dark, int thickness);
// A one-pixel outline just outside r.
void DrawOutline(Surface& s, const TRect& r, uint32_t color);
// A filled polygon (even-odd rule), clipped to `clip`.
void FillPolygon(Surface& s, const std::vector<PointF>& points, uint32_t color, const TRect& clip);
void FillEllipse(Surface& s, PointF centre, double rx, double ry, uint32_t color, const TRect& clip);
// A line of the given width with round ends, clipped to `clip`.
void DrawThickLine(Surface& s, PointF a, PointF b, double width, uint32_t color, const TRect& clip);

enum class Align { Left, Centre };

class Painter {
 public:
  // fontDir holds DejaVuSans.ttf and DejaVuSans-Bold.ttf. Throws std::runtime_error when
  // SDL_ttf cannot start or a font cannot be opened.
  explicit Painter(std::string fontDir);
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  int TextWidth(const std::string& utf8, int size, bool bold);
  int LineHeight(int size, bool bold);
  // One line of text with its top-left corner at (x, y), clipped to `clip`.
  void DrawText(Surface& s, int x, int y, const std::string& utf8, int size, bool bold, uint32_t color,
                const TRect& clip);
  // Breaks text at blanks into lines no wider than `width` (a word wider than that keeps a line
  // of its own).
  std::vector<std::string> Wrap(const std::string& utf8, int size, bool bold, int width);
  // Text wrapped into r (less a margin), in the largest size from maxSize down to 9 at which
  // it fits, centred vertically; clipped to r whatever happens.
  void DrawTextBlock(Surface& s, const TRect& r, const std::string& utf8, int maxSize, bool bold, uint32_t color,
                     Align align, int margin = 4);

 private:
  _TTF_Font* Font(int size, bool bold);
  std::string fontDir_;
  std::map<std::pair<int, bool>, _TTF_Font*> fonts_;
};

}  // namespace tavro::demo
