// The program's icon as a list of filled shapes: a monitor whose black 640x480-shaped
// screen shows a disc. One scene is built for each size, with the straight edges and
// line widths put on whole pixels so that every size is sharp; the scalable picture is the
// same scene at the design size without that rounding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavro::icon {

// The grid the icon is designed on.
inline constexpr int kDesignSize = 256;

// 0xRRGGBB and an opacity from 0 to 1.
struct Colour {
  uint32_t rgb = 0;
  double alpha = 1.0;
};

// A solid colour, or a vertical gradient from `top` at y0 to `bottom` at y1.
struct Paint {
  Colour top;
  Colour bottom;
  double y0 = 0;
  double y1 = 0;
  bool gradient = false;
  Colour At(double y) const;
};

struct Point {
  double x;
  double y;
};

struct Shape {
  enum class Kind { RoundRect, Circle, Polygon, Sector };
  Kind kind = Kind::RoundRect;
  // RoundRect: the box and the corner radius.
  double left = 0, top = 0, right = 0, bottom = 0, radius = 0;
  // Circle and Sector: the centre and the radius; a Sector is the part of the ring between
  // `inner` and `radius` from angle a0 to a1 (degrees, clockwise from the x axis, a0 < a1).
  double cx = 0, cy = 0, inner = 0, a0 = 0, a1 = 0;
  // Polygon: the corners in order.
  std::vector<Point> points;
  Paint paint;

  bool Contains(double x, double y) const;
  // The box to rasterise: whole pixels covering the shape.
  void Bounds(int& x0, int& y0, int& x1, int& y1) const;
};

// The icon at `size` pixels square, back to front. With `snap`, box edges, the centre of
// round parts and line widths fall on whole pixels (at least one pixel wide).
std::vector<Shape> BuildIcon(int size, bool snap);

// Straight RGBA, 8 bits a channel, rows top to bottom: each pixel's colour is the shapes'
// coverage, sampled on a grid of samples x samples points inside it.
std::vector<uint8_t> Rasterise(const std::vector<Shape>& shapes, int size, int samples = 8);

// A PNG file (8-bit RGBA, not interlaced) of such pixels.
std::string EncodePngRgba(const std::vector<uint8_t>& rgba, int width, int height);

// An SVG document of the shapes, `size` user units square.
std::string ToSvg(const std::vector<Shape>& shapes, int size);

}  // namespace tavro::icon
