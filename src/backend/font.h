// Text drawing for the controls the platform layer draws itself (text rows, message boxes).
#pragma once

#include <string_view>

#include "base/geometry.h"
#include "base/surface.h"

namespace tavro::platform {

class Font {
 public:
  virtual ~Font() = default;
  // Height of one line of text in pixels.
  virtual int LineHeight() const = 0;
  // Width in pixels of a UTF-8 string drawn on one line.
  virtual int MeasureText(std::string_view utf8) const = 0;
  // Draws a UTF-8 string with its top-left corner at (x, y), clipped to `clip`.
  virtual void DrawText(Surface& target, int x, int y, std::string_view utf8, uint32_t color,
                        const TRect& clip) const = 0;
};

}  // namespace tavro::platform
