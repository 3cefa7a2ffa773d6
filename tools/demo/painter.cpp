/*
 * Draws shapes and text into a Surface in memory. The shapes build on one another: ellipses and
 * thick lines become polygons, which are filled row by row with FillRect, and outlines are bevels
 * in a single colour. Text goes through SDL_ttf, with each font opened on first use and kept until
 * the Painter is destroyed; block drawing wraps and measures the text at falling sizes before it
 * draws. Clip rectangles are cut to the surface first, so polygons and text stay inside both.
 */
#include "painter.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>
#include <stdexcept>

namespace tavro::demo {

// Blends each colour channel by itself: t = 0 gives a, t = 1 gives b, and 0 to 255 at 0.5 gives
// 128. t must stay within 0 to 1, or a channel could spill into its neighbour. The top byte of the
// result is zero.
uint32_t Mix(uint32_t a, uint32_t b, double t) {
  auto channel = [&](int shift) {
    const double ca = (a >> shift) & 0xFF;
    const double cb = (b >> shift) & 0xFF;
    return static_cast<uint32_t>(std::lround(ca + (cb - ca) * t)) << shift;
  };
  return channel(16) | channel(8) | channel(0);
}

void FillVerticalGradient(Surface& s, const TRect& r, uint32_t top, uint32_t bottom) {
  // Dividing by one less than the height makes the last row exactly `bottom`: with 100 rows, row
  // 99 has t = 1. The minimum of 1 avoids dividing by zero for a single row.
  const int span = std::max(1, r.Height() - 1);
  for (int y = r.Top; y < r.Bottom; ++y)
    s.FillRect({r.Left, y, r.Right, y + 1}, Mix(top, bottom, static_cast<double>(y - r.Top) / span));
}

// Each pass draws a ring one pixel further in. The dark edges come second, so they own the top
// right and bottom left corners.
void DrawBevel(Surface& s, const TRect& r, uint32_t light, uint32_t dark, int thickness) {
  for (int i = 0; i < thickness; ++i) {
    const TRect e{r.Left + i, r.Top + i, r.Right - i, r.Bottom - i};
    if (e.Empty()) return;
    s.FillRect({e.Left, e.Top, e.Right, e.Top + 1}, light);
    s.FillRect({e.Left, e.Top, e.Left + 1, e.Bottom}, light);
    s.FillRect({e.Left, e.Bottom - 1, e.Right, e.Bottom}, dark);
    s.FillRect({e.Right - 1, e.Top, e.Right, e.Bottom}, dark);
  }
}

// The line lies one pixel outside r, so the content of r is not covered.
void DrawOutline(Surface& s, const TRect& r, uint32_t color) {
  const TRect o{r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom + 1};
  DrawBevel(s, o, color, color, 1);
}

// Finds where each pixel row crosses the outline and fills between pairs of crossings, so concave
// shapes work and doubly enclosed parts stay empty. The last point is joined to the first.
void FillPolygon(Surface& s, const std::vector<PointF>& points, uint32_t color, const TRect& clip) {
  const TRect c = platform::Intersect(clip, s.Bounds());
  if (points.size() < 3 || c.Empty()) return;
  std::vector<double> xs;
  for (int y = c.Top; y < c.Bottom; ++y) {
    const double sy = y + 0.5;  // sample at pixel centres
    xs.clear();
    for (size_t i = 0; i < points.size(); ++i) {
      const PointF& a = points[i];
      const PointF& b = points[(i + 1) % points.size()];
      // One end of an edge counts and the other does not, so a corner shared by two edges is not
      // counted twice. Horizontal edges never pass, which keeps the division below from being by
      // zero.
      if ((a.y <= sy && b.y > sy) || (b.y <= sy && a.y > sy))
        xs.push_back(a.x + (sy - a.y) * (b.x - a.x) / (b.y - a.y));
    }
    std::sort(xs.begin(), xs.end());
    for (size_t i = 0; i + 1 < xs.size(); i += 2) {
      // Takes the pixels whose centres lie within the span: 2.3 to 5.7 gives x0 = 2 and x1 = 6, so
      // pixels 2 to 5. Shapes sharing an edge therefore neither overlap nor leave a gap.
      const int x0 = std::max(c.Left, static_cast<int>(std::ceil(xs[i] - 0.5)));
      const int x1 = std::min(c.Right, static_cast<int>(std::ceil(xs[i + 1] - 0.5)));
      if (x1 > x0) s.FillRect({x0, y, x1, y + 1}, color);
    }
  }
}

void FillEllipse(Surface& s, PointF centre, double rx, double ry, uint32_t color, const TRect& clip) {
  std::vector<PointF> points;
  constexpr int kSteps = 72;
  for (int i = 0; i < kSteps; ++i) {
    const double a = 2 * std::numbers::pi * i / kSteps;
    points.push_back({centre.x + rx * std::cos(a), centre.y + ry * std::sin(a)});
  }
  FillPolygon(s, points, color, clip);
}

void DrawThickLine(Surface& s, PointF a, PointF b, double width, uint32_t color, const TRect& clip) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length = std::hypot(dx, dy);
  const double h = width / 2;
  if (length > 0) {
    // A vector across the line, half its width long. From (0,0) to (3,4) with width 10 it is
    // (-4,3).
    const double nx = -dy / length * h, ny = dx / length * h;
    FillPolygon(s, {{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}}, color,
                clip);
  }
  // Discs at both ends close the notches where segments meet at an angle; a line of no length is
  // just a disc.
  FillEllipse(s, a, h, h, color, clip);
  FillEllipse(s, b, h, h, color, clip);
}

Painter::Painter(std::string fontDir) : fontDir_(std::move(fontDir)) {
  if (TTF_Init() != 0) throw std::runtime_error(std::string("SDL_ttf does not start: ") + TTF_GetError());
}

Painter::~Painter() {
  // Fonts must be closed while SDL_ttf is still running, so this comes before TTF_Quit.
  for (auto& [key, font] : fonts_) TTF_CloseFont(font);
  TTF_Quit();
}

TTF_Font* Painter::Font(int size, bool bold) {
  // Kept by size and weight, as DrawTextBlock may ask for many sizes for one label.
  auto it = fonts_.find({size, bold});
  if (it != fonts_.end()) return it->second;
  const std::string path = fontDir_ + (bold ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf");
  TTF_Font* font = TTF_OpenFont(path.c_str(), size);
  if (!font) throw std::runtime_error("cannot open the font " + path + ": " + TTF_GetError());
  TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
  fonts_[{size, bold}] = font;
  return font;
}

int Painter::TextWidth(const std::string& utf8, int size, bool bold) {
  int w = 0, h = 0;
  if (utf8.empty()) return 0;
  // Text that cannot be measured counts as having no width.
  if (TTF_SizeUTF8(Font(size, bold), utf8.c_str(), &w, &h) != 0) return 0;
  return w;
}

int Painter::LineHeight(int size, bool bold) { return TTF_FontLineSkip(Font(size, bold)); }

void Painter::DrawText(Surface& s, int x, int y, const std::string& utf8, int size, bool bold, uint32_t color,
                       const TRect& clip) {
  if (utf8.empty()) return;
  // Rendered in white; its alpha is the coverage with which `color` is laid over the picture.
  SDL_Surface* text = TTF_RenderUTF8_Blended(Font(size, bold), utf8.c_str(), SDL_Color{255, 255, 255, 255});
  if (!text) throw std::runtime_error(std::string("cannot draw text: ") + TTF_GetError());
  // Converted to a known layout, so that the top byte of each pixel is its alpha.
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(text, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(text);
  if (!argb) throw std::runtime_error(std::string("cannot convert text: ") + SDL_GetError());
  const TRect c = platform::Intersect(clip, s.Bounds());
  for (int ty = 0; ty < argb->h; ++ty) {
    const int py = y + ty;
    if (py < c.Top || py >= c.Bottom) continue;
    // The pitch is in bytes and may exceed the visible width, so rows are found through byte
    // pointers.
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) + ty * argb->pitch);
    for (int tx = 0; tx < argb->w; ++tx) {
      const int px = x + tx;
      if (px < c.Left || px >= c.Right) continue;
      const uint32_t alpha = row[tx] >> 24;
      if (alpha == 0) continue;
      s.Set(px, py, Mix(s.At(px, py), color, alpha / 255.0));
    }
  }
  SDL_FreeSurface(argb);
}

// Fills each line with as many words as fit. Runs of spaces and line breaks count as one space. A
// word wider than `width` is not split but gets a line of its own.
std::vector<std::string> Painter::Wrap(const std::string& utf8, int size, bool bold, int width) {
  std::vector<std::string> lines;
  std::istringstream words(utf8);
  std::string word, line;
  while (words >> word) {
    const std::string candidate = line.empty() ? word : line + " " + word;
    if (!line.empty() && TextWidth(candidate, size, bold) > width) {
      lines.push_back(line);
      line = word;
    } else {
      line = candidate;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

void Painter::DrawTextBlock(Surface& s, const TRect& r, const std::string& utf8, int maxSize, bool bold,
                            uint32_t color, Align align, int margin) {
  const int width = r.Width() - 2 * margin;
  const int height = r.Height() - 2 * margin;
  int size = maxSize;
  std::vector<std::string> lines;
  for (;; --size) {
    lines = Wrap(utf8, size, bold, width);
    // The width is checked again because of such overlong words; the height alone would let them
    // pass.
    const bool fits = static_cast<int>(lines.size()) * LineHeight(size, bold) <= height &&
                      std::all_of(lines.begin(), lines.end(),
                                  [&](const std::string& l) { return TextWidth(l, size, bold) <= width; });
    // At 9 the search ends even if the text does not fit, and DrawText then cuts it off at r.
    if (fits || size <= 9) break;
  }
  const int lineHeight = LineHeight(size, bold);
  int y = r.Top + (r.Height() - static_cast<int>(lines.size()) * lineHeight) / 2;
  for (const auto& line : lines) {
    const int x = align == Align::Centre ? r.Left + (r.Width() - TextWidth(line, size, bold)) / 2 : r.Left + margin;
    DrawText(s, x, y, line, size, bold, color, r);
    y += lineHeight;
  }
}

}  // namespace tavro::demo
