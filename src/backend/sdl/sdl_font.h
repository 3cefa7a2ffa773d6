// Text on SDL2_ttf (FreeType): anti-aliased strings blended onto a Surface.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "backend/font.h"
#include "backend/sdl/sdl_ptrs.h"

namespace tavro::platform::sdl {

// The title's font has a character height of 13 pixels: the em, without the leading
// above it. SDL_ttf sizes are points at 72 dpi, so 13 points give a 13-pixel em
// (DejaVu Sans then spaces lines about 15 pixels apart).
inline constexpr int kFontPointSize = 13;

class SdlFont final : public Font {
 public:
  // Opens DejaVu Sans (bold or regular) from the usual font folders; when the bold face is
  // missing, the regular face is emboldened. Throws EFOpenError when no face is found.
  // TTF_Init must have run, and TTF_Quit must wait until the font is gone.
  explicit SdlFont(bool bold);

  int LineHeight() const override;
  int MeasureText(std::string_view utf8) const override;
  void DrawText(Surface& target, int x, int y, std::string_view utf8, uint32_t color,
                const TRect& clip) const override;

 private:
  // A rendered string's coverage, one byte a pixel, independent of its colour.
  struct Mask {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> alpha;
  };
  const Mask& Render(const std::string& text) const;

  FontPtr font_;
  // Text panels redraw the same rows again and again; a full cache is simply dropped.
  mutable std::unordered_map<std::string, Mask> masks_;
  mutable size_t mask_bytes_ = 0;
  mutable std::unordered_map<std::string, int> widths_;
};

}  // namespace tavro::platform::sdl
