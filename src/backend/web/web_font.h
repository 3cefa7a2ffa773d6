// Text on the page's canvas, in DejaVu Sans as a web font ("TavroSans", which the page
// loads before the title starts), blended onto a Surface like the desktop's text.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "backend/font.h"

namespace tavro::platform::web {

// The desktop draws DejaVu Sans at a 13-pixel em with FreeType's hinting: every advance is
// a whole pixel, lines are 16 pixels apart with the baseline 13 pixels down. The canvas
// draws without hinting, so the page lays text out with the desktop's own advances, which
// the export writes beside it (font-metrics.json), and each glyph is drawn at its place.
inline constexpr int kFontPixelSize = 13;
inline constexpr int kLineHeight = 16;
inline constexpr int kAscent = 13;

class WebFont final : public Font {
 public:
  explicit WebFont(bool bold) : bold_(bold) {}

  int LineHeight() const override { return kLineHeight; }
  int MeasureText(std::string_view utf8) const override;
  void DrawText(Surface& target, int x, int y, std::string_view utf8, uint32_t color,
                const TRect& clip) const override;

 private:
  // A rendered string's coverage, one byte a pixel; its left edge lies `left` pixels left
  // of the pen's start (glyphs may reach before it).
  struct Mask {
    int width = 0;
    int height = 0;
    int left = 0;
    std::vector<uint8_t> alpha;
  };
  const Mask& Render(const std::string& text) const;

  bool bold_;
  mutable std::unordered_map<std::string, Mask> masks_;
  mutable size_t mask_bytes_ = 0;
  mutable std::unordered_map<std::string, int> widths_;
};

}  // namespace tavro::platform::web
