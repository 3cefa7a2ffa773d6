// What the boxes drawn inside the window share (the message boxes, the search box): the face
// colour of the time, the caption bar, raised and sunken edges.
#pragma once

#include <cstdint>

#include <string>

#include "backend/font.h"
#include "base/surface.h"

namespace tavro::platform {

inline constexpr uint32_t kBoxFace = 0xC0C0C0;
inline constexpr uint32_t kBoxCaptionBar = 0x000080;
inline constexpr uint32_t kBoxShadow = 0x808080;
inline constexpr int kBoxCaptionHeight = 20;

// A one-pixel edge round r: light above and left when raised, below and right when sunken.
inline void Bevel(Surface& s, const TRect& r, bool raised) {
  const uint32_t hi = raised ? kWhite : kBoxShadow, lo = raised ? kBoxShadow : kWhite;
  s.FillRect({r.Left, r.Top, r.Right, r.Top + 1}, hi);
  s.FillRect({r.Left, r.Top, r.Left + 1, r.Bottom}, hi);
  s.FillRect({r.Left, r.Bottom - 1, r.Right, r.Bottom}, lo);
  s.FillRect({r.Right - 1, r.Top, r.Right, r.Bottom}, lo);
}

// A box's face, its raised edge and its caption bar with the caption in `bold`; the bar's
// rectangle, below which the box's own contents go.
inline TRect DrawBoxFrame(Surface& out, const TRect& box, const Font& bold, const std::string& caption) {
  out.FillRect(box, kBoxFace);
  Bevel(out, box, true);
  const TRect bar{box.Left + 3, box.Top + 3, box.Right - 3, box.Top + 3 + kBoxCaptionHeight};
  out.FillRect(bar, kBoxCaptionBar);
  bold.DrawText(out, bar.Left + 6, bar.Top + (kBoxCaptionHeight - bold.LineHeight()) / 2, caption, kWhite, bar);
  return bar;
}

}  // namespace tavro::platform
