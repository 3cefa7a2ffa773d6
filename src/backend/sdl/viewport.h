// Where the 640 x 480 frame lies in the real window, and the mapping of pointer positions
// both ways. Free of SDL so that the arithmetic can be checked on its own.
#pragma once

#include <algorithm>
#include <cstdint>

#include "base/geometry.h"

namespace tavro::platform::sdl {

class Viewport {
 public:
  Viewport() = default;

  // win_w x win_h: the window in the units of pointer events; out_w x out_h: what the
  // window's framebuffer holds, in pixels (larger than the window on a high-density display). The
  // frame takes the largest whole scale that fits (at least 1) and is centred.
  static Viewport Fit(int win_w, int win_h, int out_w, int out_h) {
    Viewport v;
    v.win_w_ = std::max(win_w, 1);
    v.win_h_ = std::max(win_h, 1);
    v.out_w_ = std::max(out_w, 1);
    v.out_h_ = std::max(out_h, 1);
    v.scale_ = std::max(1, std::min(v.out_w_ / kWindowWidth, v.out_h_ / kWindowHeight));
    v.left_ = (v.out_w_ - kWindowWidth * v.scale_) / 2;
    v.top_ = (v.out_h_ - kWindowHeight * v.scale_) / 2;
    return v;
  }

  int Scale() const { return scale_; }
  // The frame's place in the framebuffer, in pixels.
  TRect Dest() const { return TRect{left_, top_, left_ + kWindowWidth * scale_, top_ + kWindowHeight * scale_}; }

  // The frame fills the framebuffer: there is no border to paint.
  bool CoversOutput() const {
    return left_ == 0 && top_ == 0 && out_w_ == kWindowWidth * scale_ && out_h_ == kWindowHeight * scale_;
  }

  // A pointer position in the window to the frame pixel under it. Positions on the black
  // border are clamped to the frame's edge; `inside` tells whether the point was on the frame.
  TPoint ToFrame(int32_t wx, int32_t wy, bool* inside = nullptr) const {
    const int64_t px = FloorDiv(int64_t{wx} * out_w_, win_w_) - left_;
    const int64_t py = FloorDiv(int64_t{wy} * out_h_, win_h_) - top_;
    const int64_t fx = FloorDiv(px, scale_);
    const int64_t fy = FloorDiv(py, scale_);
    if (inside) *inside = fx >= 0 && fx < kWindowWidth && fy >= 0 && fy < kWindowHeight;
    return TPoint{static_cast<int32_t>(std::clamp<int64_t>(fx, 0, kWindowWidth - 1)),
                  static_cast<int32_t>(std::clamp<int64_t>(fy, 0, kWindowHeight - 1))};
  }

  // The window position at the middle of frame pixel p, so that ToFrame gives p back.
  TPoint ToWindow(TPoint p) const {
    const int64_t px = left_ + int64_t{p.x} * scale_ + scale_ / 2;
    const int64_t py = top_ + int64_t{p.y} * scale_ + scale_ / 2;
    // The centre of output pixel px, carried back to window units.
    return TPoint{static_cast<int32_t>(FloorDiv((2 * px + 1) * win_w_, 2 * int64_t{out_w_})),
                  static_cast<int32_t>(FloorDiv((2 * py + 1) * win_h_, 2 * int64_t{out_h_}))};
  }

 private:
  static int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

  int win_w_ = kWindowWidth;
  int win_h_ = kWindowHeight;
  int out_w_ = kWindowWidth;
  int out_h_ = kWindowHeight;
  int scale_ = 1;
  int left_ = 0;
  int top_ = 0;
};

}  // namespace tavro::platform::sdl
