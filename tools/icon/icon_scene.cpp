/*
 * Builds the icon as a list of filled shapes and turns that list into RGBA pixels, PNG bytes or
 * SVG text. BuildIcon scales the design to the requested size and appends shapes in painting
 * order, so later ones cover earlier ones in both kinds of picture. Rasterise takes each shape's
 * Bounds, asks Contains about sample points there and Paint::At for a row's colour; ToSvg writes
 * the same numbers out as elements. Neither rescales anything, so the size passed to them must be
 * the one the list was built for.
 */
#include "icon_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <stdexcept>

#include "formats/image_file.h"

namespace tavro::icon {
namespace {

// Degrees in one radian: Contains multiplies by it after atan2, ToSvg divides by it before cos and
// sin.
constexpr double kDegrees = 180.0 / std::numbers::pi;

uint32_t Channel(uint32_t rgb, int shift) { return (rgb >> shift) & 0xFF; }

// Clamping t gives points beyond either end that end's colour. Halfway from 0xee (238) to 0xa3
// (163) is 200.5, which rounds to 201.
Colour Lerp(const Colour& a, const Colour& b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  uint32_t rgb = 0;
  for (int shift : {16, 8, 0}) {
    // The cast to double comes before the subtraction because Channel is unsigned: a darker b
    // would otherwise wrap round to a huge value.
    double c = Channel(a.rgb, shift) + (static_cast<double>(Channel(b.rgb, shift)) - Channel(a.rgb, shift)) * t;
    rgb |= static_cast<uint32_t>(std::lround(c)) << shift;
  }
  return {rgb, a.alpha + (b.alpha - a.alpha) * t};
}

Paint Solid(uint32_t rgb, double alpha = 1.0) {
  Paint p;
  p.top = p.bottom = {rgb, alpha};
  return p;
}

// y0 and y1 are in the same coordinates as the shapes, not relative to one shape, so callers pass
// edges already placed by Grid.
Paint Vertical(uint32_t top, uint32_t bottom, double y0, double y1) {
  Paint p;
  p.top = {top, 1.0};
  p.bottom = {bottom, 1.0};
  p.y0 = y0;
  p.y1 = y1;
  p.gradient = true;
  return p;
}

Shape Box(double l, double t, double r, double b, double radius, Paint paint) {
  Shape s;
  s.kind = Shape::Kind::RoundRect;
  s.left = l;
  s.top = t;
  s.right = r;
  s.bottom = b;
  // Inset boxes pass their outer radius less the line width, which can fall below zero at small
  // sizes: the foot at 16 pixels gives 0.5625 - 1, and becomes square-cornered.
  s.radius = std::max(0.0, radius);
  s.paint = paint;
  return s;
}

Shape Disc(double cx, double cy, double r, Paint paint) {
  Shape s;
  s.kind = Shape::Kind::Circle;
  s.cx = cx;
  s.cy = cy;
  s.radius = r;
  s.paint = paint;
  return s;
}

Shape Sector(double cx, double cy, double inner, double outer, double a0, double a1, Paint paint) {
  Shape s;
  s.kind = Shape::Kind::Sector;
  s.cx = cx;
  s.cy = cy;
  s.inner = inner;
  s.radius = outer;
  s.a0 = a0;
  s.a1 = a1;
  s.paint = paint;
  return s;
}

Shape Poly(std::vector<Point> points, Paint paint) {
  Shape s;
  s.kind = Shape::Kind::Polygon;
  s.points = std::move(points);
  s.paint = paint;
  return s;
}

// Places design units on the pixel grid of one size.
struct Grid {
  double k;
  bool snap;
  double Edge(double v) const { return snap ? std::round(v * k) : v * k; }
  // A snapped line never vanishes: 2 units at size 48 are 0.375 pixels, which would round to 0 and
  // is raised to 1.
  double Width(double w) const { return snap ? std::max(1.0, std::round(w * k)) : w * k; }
  // Left unrounded even when snapping; it serves for radii, whose curved edges are smoothed by
  // sampling anyway.
  double Length(double v) const { return v * k; }
};

// Shortest form with up to three decimals: 12.500 becomes 12.5 and 12.000 becomes 12. The point
// stops the zero trimming, so 100.000 keeps its own zeros. A tiny negative such as -0.0001 prints
// as -0.000 and ends as 0.
std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s;
}

std::string Hex(uint32_t rgb) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%06x", rgb & 0xFFFFFF);
  return buf;
}

}  // namespace

Colour Paint::At(double y) const {
  // Equal ends would divide by zero below, so such a gradient counts as solid.
  if (!gradient || y1 == y0) return top;
  return Lerp(top, bottom, (y - y0) / (y1 - y0));
}

bool Shape::Contains(double x, double y) const {
  switch (kind) {
    case Kind::RoundRect: {
      // Left and top edges belong to the box, right and bottom do not, so two boxes that share an
      // edge never both claim a point on it.
      if (x < left || x >= right || y < top || y >= bottom) return false;
      // Only the corner squares need the distance test.
      double qx = std::max({left + radius - x, x - (right - radius), 0.0});
      // qx and qy are how far the point lies beyond the straight part of each side, or 0 within
      // it. With left and top 0 and radius 10, the point (3, 4) gives 7 and 6; 49 + 36 = 85 is
      // within 100, so it is inside.
      double qy = std::max({top + radius - y, y - (bottom - radius), 0.0});
      return qx * qx + qy * qy <= radius * radius;
    }
    case Kind::Circle: {
      double dx = x - cx, dy = y - cy;
      return dx * dx + dy * dy <= radius * radius;
    }
    case Kind::Sector: {
      double dx = x - cx, dy = y - cy;
      double d2 = dx * dx + dy * dy;
      if (d2 > radius * radius || d2 < inner * inner) return false;
      // atan2 yields -180 to 180, but a sector may run past 180. The loops bring the angle into
      // the full turn starting at a0, leaving only a1 to test: for a sector from 164 to 196, a
      // point at -170 becomes 190 and is inside.
      double a = std::atan2(dy, dx) * kDegrees;
      while (a < a0) a += 360.0;
      while (a >= a0 + 360.0) a -= 360.0;
      return a <= a1;
    }
    case Kind::Polygon: {
      bool in = false;
      // j trails i by one, starting at the last corner, so the closing edge is included.
      for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        const Point& p = points[i];
        const Point& q = points[j];
        // Each edge crossed to the right of the point flips the answer. The first test passes only
        // when the ends lie on different sides of y, which also keeps the divisor from being zero
        // and skips horizontal edges.
        if ((p.y > y) != (q.y > y) && x < (q.x - p.x) * (y - p.y) / (q.y - p.y) + p.x) in = !in;
      }
      return in;
    }
  }
  return false;
}

void Shape::Bounds(int& x0, int& y0, int& x1, int& y1) const {
  double l, t, r, b;
  if (kind == Kind::RoundRect) {
    l = left, t = top, r = right, b = bottom;
  } else if (kind == Kind::Polygon) {
    // A polygon must have at least one corner here, since front() is read unconditionally.
    l = r = points.front().x;
    t = b = points.front().y;
    for (const Point& p : points) {
      l = std::min(l, p.x), r = std::max(r, p.x);
      t = std::min(t, p.y), b = std::max(b, p.y);
    }
  } else {
    // A sector gets the box of its whole circle; Contains rejects the surplus.
    l = cx - radius, r = cx + radius, t = cy - radius, b = cy + radius;
  }
  // Rounding outwards makes x1 and y1 exclusive limits: a shape from 3.4 to 8.2 covers pixels 3 to
  // 8, given as 3 and 9.
  x0 = static_cast<int>(std::floor(l));
  y0 = static_cast<int>(std::floor(t));
  x1 = static_cast<int>(std::ceil(r));
  y1 = static_cast<int>(std::ceil(b));
}

std::vector<Shape> BuildIcon(int size, bool snap) {
  const Grid g{static_cast<double>(size) / kDesignSize, snap};
  constexpr uint32_t kOutline = 0x343a44;
  std::vector<Shape> out;

  // The stand: a neck under the monitor and a foot.
  out.push_back(Poly({{g.Edge(108), g.Edge(196)}, {g.Edge(148), g.Edge(196)}, {g.Edge(160), g.Edge(222)},
                      {g.Edge(96), g.Edge(222)}},
                     Vertical(0x7d838c, 0x9ba0a8, g.Edge(196), g.Edge(222))));
  {
    double l = g.Edge(66), t = g.Edge(218), r = g.Edge(190), b = g.Edge(238), w = g.Width(3);
    double radius = g.Length(9);
    out.push_back(Box(l, t, r, b, radius, Solid(kOutline)));
    // Outlines are not strokes: a smaller box is painted over a dark one, inset by w on every
    // side. Taking w off the radius too keeps both corners concentric.
    out.push_back(Box(l + w, t + w, r - w, b - w, radius - w, Vertical(0xd9dce1, 0x8f949c, t + w, b - w)));
  }

  // The monitor: a light case with a dark outline.
  const double bl = g.Edge(18), bt = g.Edge(28), br = g.Edge(238), bb = g.Edge(202);
  const double bw = g.Width(4);
  const double bradius = g.Length(20);
  out.push_back(Box(bl, bt, br, bb, bradius, Solid(kOutline)));
  out.push_back(Box(bl + bw, bt + bw, br - bw, bb - bw, bradius - bw, Vertical(0xeef0f4, 0xa3a8b1, bt + bw, bb - bw)));
  // A power light in the bottom bezel.
  {
    // Centring the snapped light on a pixel, with a radius above half a pixel's diagonal (about
    // 0.71), keeps that pixel fully covered at small sizes.
    double r = std::max(g.Length(4), snap ? 0.75 : 0.0);
    double cx = snap ? std::floor(g.Length(220)) + 0.5 : g.Length(220);
    double cy = snap ? std::floor(g.Length(191)) + 0.5 : g.Length(191);
    out.push_back(Disc(cx, cy, r, Solid(0x3fbf4f)));
  }

  // The screen, 4:3 like the title's window, in a sunken groove.
  const double sl = g.Edge(36), st = g.Edge(44), sr = g.Edge(220), sb = g.Edge(182);
  const double gw = g.Width(2);
  out.push_back(Box(sl - gw, st - gw, sr + gw, sb + gw, g.Length(6) + gw, Solid(0x5b616b)));
  // Kept in a variable because the hole in the disc reuses it. The gradient is tied to the
  // screen's edges, so the hole shows the colour the screen has at the same height.
  const Paint screen = Vertical(0x1b2444, 0x05070e, st, sb);
  out.push_back(Box(sl, st, sr, sb, g.Length(6), screen));

  // The disc on the screen, centred on it whatever the rounding did to the screen's edges.
  const double cx = (sl + sr) / 2, cy = (st + sb) / 2;
  const double radius = g.Length(55);
  const double rim = g.Width(3);
  const double hub = g.Length(19);
  out.push_back(Disc(cx, cy, radius, Solid(0x6a707a)));
  out.push_back(Disc(cx, cy, radius - rim, Vertical(0xe6e9ee, 0xaeb4be, cy - radius, cy + radius)));
  // Light caught by the data side: white across, coloured fringes beside it, twice.
  struct Sheen {
    double a0, a1;
    uint32_t rgb;
    double alpha;
  };
  // Neighbouring wedges share their boundary angles, so the bands meet without gaps. The second
  // pass adds 180, turning -16 to 16 into 164 to 196.
  constexpr Sheen kSheen[] = {
      {-16, 16, 0xffffff, 0.70}, {16, 38, 0x4cc3ff, 0.55}, {-38, -16, 0xff6cc4, 0.50}, {38, 60, 0xffdc55, 0.40},
  };
  for (double turn : {0.0, 180.0})
    for (const Sheen& s : kSheen)
      out.push_back(Sector(cx, cy, hub, radius - rim, s.a0 + turn, s.a1 + turn, Solid(s.rgb, s.alpha)));
  // The clear hub and the hole, through which the screen shows.
  const double hubRim = g.Width(2);
  out.push_back(Disc(cx, cy, hub, Solid(0x7c838d)));
  out.push_back(Disc(cx, cy, hub - hubRim, Solid(0xf4f6f9)));
  out.push_back(Disc(cx, cy, std::max(g.Length(7), snap ? 1.0 : 0.0), screen));
  return out;
}

std::vector<uint8_t> Rasterise(const std::vector<Shape>& shapes, int size, int samples) {
  // Premultiplied colour, painted back to front.
  std::vector<double> acc(static_cast<size_t>(size) * size * 4, 0.0);
  const double step = 1.0 / samples;
  for (const Shape& s : shapes) {
    int x0, y0, x1, y1;
    s.Bounds(x0, y0, x1, y1);
    // Clipping to the picture keeps the index into acc in range for shapes that reach outside it.
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, size), y1 = std::min(y1, size);
    for (int y = y0; y < y1; ++y) {
      // Paint varies only with y, so one colour, taken at the row's centre, serves the whole row.
      const Colour c = s.paint.At(y + 0.5);
      for (int x = x0; x < x1; ++x) {
        int in = 0;
        for (int j = 0; j < samples; ++j)
          for (int i = 0; i < samples; ++i) in += s.Contains(x + (i + 0.5) * step, y + (j + 0.5) * step);
        if (in == 0) continue;
        // Opacity times the share of samples inside: alpha 0.70 with 32 of 64 samples gives 0.35.
        const double a = c.alpha * in / (samples * samples);
        double* px = &acc[(static_cast<size_t>(y) * size + x) * 4];
        // The usual "over" blend. Coverage is treated as independent of what lies below: two
        // opaque shapes each covering half of a pixel leave it at 0.5 + 0.5 * 0.5 = 0.75, even if
        // they cover different halves.
        px[0] = Channel(c.rgb, 16) / 255.0 * a + px[0] * (1 - a);
        px[1] = Channel(c.rgb, 8) / 255.0 * a + px[1] * (1 - a);
        px[2] = Channel(c.rgb, 0) / 255.0 * a + px[2] * (1 - a);
        px[3] = a + px[3] * (1 - a);
      }
    }
  }
  std::vector<uint8_t> rgba(acc.size());
  // Divides the alpha back out for straight RGBA. Untouched pixels have alpha 0 and get black
  // rather than a division by zero; the clamp absorbs floating-point excess.
  for (size_t i = 0; i < acc.size(); i += 4) {
    const double a = acc[i + 3];
    for (int c = 0; c < 3; ++c)
      rgba[i + c] = a > 0 ? static_cast<uint8_t>(std::lround(std::clamp(acc[i + c] / a, 0.0, 1.0) * 255)) : 0;
    rgba[i + 3] = static_cast<uint8_t>(std::lround(std::clamp(a, 0.0, 1.0) * 255));
  }
  return rgba;
}

std::string EncodePngRgba(const std::vector<uint8_t>& rgba, int width, int height) {
  // EncodePng gets only a bare pointer, so the buffer's length is checked against the dimensions
  // first. An empty result is taken as failure and also thrown.
  if (rgba.size() != static_cast<size_t>(width) * height * 4) throw std::invalid_argument("pixel count");
  std::string png = platform::EncodePng(width, height, 4, rgba.data(), 9);
  if (png.empty()) throw std::runtime_error("zlib could not compress the icon");
  return png;
}

// Gradients and shapes are gathered in separate strings, because all definitions go into one block
// ahead of the body. Ids g0, g1 and so on are unique within the document.
std::string ToSvg(const std::vector<Shape>& shapes, int size) {
  std::string defs, body;
  int gradients = 0;
  for (const Shape& s : shapes) {
    std::string fill;
    if (s.paint.gradient) {
      std::string id = "g" + std::to_string(gradients++);
      // userSpaceOnUse makes y1 and y2 scene coordinates, as in Paint::At; the SVG default would
      // measure them relative to each shape's box.
      defs += "    <linearGradient id=\"" + id + "\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"" + Num(s.paint.y0) +
              "\" x2=\"0\" y2=\"" + Num(s.paint.y1) + "\">\n";
      for (const auto& [offset, c] : {std::pair{0, s.paint.top}, std::pair{1, s.paint.bottom}}) {
        defs += "      <stop offset=\"" + std::to_string(offset) + "\" stop-color=\"" + Hex(c.rgb) + "\"";
        if (c.alpha < 1) defs += " stop-opacity=\"" + Num(c.alpha) + "\"";
        defs += "/>\n";
      }
      defs += "    </linearGradient>\n";
      fill = "fill=\"url(#" + id + ")\"";
    } else {
      fill = "fill=\"" + Hex(s.paint.top.rgb) + "\"";
      if (s.paint.top.alpha < 1) fill += " fill-opacity=\"" + Num(s.paint.top.alpha) + "\"";
    }
    switch (s.kind) {
      case Shape::Kind::RoundRect:
        body += "  <rect x=\"" + Num(s.left) + "\" y=\"" + Num(s.top) + "\" width=\"" + Num(s.right - s.left) +
                "\" height=\"" + Num(s.bottom - s.top) + "\"";
        // With rx alone, SVG uses the same value for ry, giving round corners.
        if (s.radius > 0) body += " rx=\"" + Num(s.radius) + "\"";
        break;
      case Shape::Kind::Circle:
        body += "  <circle cx=\"" + Num(s.cx) + "\" cy=\"" + Num(s.cy) + "\" r=\"" + Num(s.radius) + "\"";
        break;
      case Shape::Kind::Polygon: {
        body += "  <polygon points=\"";
        for (size_t i = 0; i < s.points.size(); ++i)
          body += (i ? " " : "") + Num(s.points[i].x) + "," + Num(s.points[i].y);
        body += "\"";
        break;
      }
      case Shape::Kind::Sector: {
        auto at = [&](double r, double a) {
          return Num(s.cx + r * std::cos(a / kDegrees)) + "," + Num(s.cy + r * std::sin(a / kDegrees));
        };
        // SVG needs to be told which of two possible arcs is meant: 16 to 38 spans 22 degrees and
        // takes the small one. The sweep flag is 1 on the rim and 0 on the way back.
        const char* large = s.a1 - s.a0 > 180 ? "1" : "0";
        // Out along a0, clockwise round the rim to a1, in, and back round the hub.
        body += "  <path d=\"M" + at(s.inner, s.a0) + " L" + at(s.radius, s.a0) + " A" + Num(s.radius) + "," +
                Num(s.radius) + " 0 " + large + " 1 " + at(s.radius, s.a1) + " L" + at(s.inner, s.a1) + " A" +
                Num(s.inner) + "," + Num(s.inner) + " 0 " + large + " 0 " + at(s.inner, s.a0) + " Z\"";
        break;
      }
    }
    body += " " + fill + "/>\n";
  }
  std::string n = std::to_string(size);
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + n + "\" height=\"" + n + "\" viewBox=\"0 0 " + n + " " + n +
         "\">\n  <title>tavro</title>\n  <defs>\n" + defs + "  </defs>\n" + body + "</svg>\n";
}

}  // namespace tavro::icon
