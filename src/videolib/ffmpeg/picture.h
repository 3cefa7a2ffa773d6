// Draws decoded pictures into the 640 x 480 video layer: scaled to fit keeping the
// picture's shape, centred on black.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry.h"
#include "base/surface.h"

struct AVFrame;
struct SwsContext;

namespace tavro::platform {

// The place of a width x height picture (pixel shape sar_num:sar_den, 0 for square) in the
// layer: as large as fits, centred.
TRect FitRect(int width, int height, int sar_num, int sar_den, int layer_width = kWindowWidth,
              int layer_height = kWindowHeight);

class PictureWriter {
 public:
  PictureWriter() = default;
  ~PictureWriter();
  PictureWriter(const PictureWriter&) = delete;
  PictureWriter& operator=(const PictureWriter&) = delete;

  // The picture at its place in a 640 x 480 layer, black around it. False when the picture
  // cannot be converted (the layer then keeps what it held).
  bool Draw(const AVFrame* frame, Surface& layer) { return DrawAt(frame, layer, 1); }
  // The same in the smallest layer that shows the same, a whole fraction of the window
  // (LayerZoom), where the picture's place is a whole multiple of its size: a 320 x 240
  // picture in a 320 x 240 layer, which the window's own scaling enlarges, instead of being
  // widened here into a layer four times its size. The layer is made anew when its size
  // must change.
  bool DrawZoomed(const AVFrame* frame, Surface& layer);

 private:
  bool DrawAt(const AVFrame* frame, Surface& layer, int zoom);

  // The converter makes 0x00RRGGBB pixels at the picture's own size, shrunk where the
  // place is smaller; growing to the place is done here by repeating pixels, which is
  // several times cheaper than the converter's scaling and keeps the pixels crisp.
  SwsContext* sws_ = nullptr;
  int src_w_ = 0, src_h_ = 0, src_format_ = -1, src_range_ = -1, src_space_ = -1;
  int mid_w_ = 0, mid_h_ = 0, mid_stride_ = 0;
  TRect place_{};  // in the layer
  std::vector<uint32_t> mid_;
  std::vector<int> column_;  // layer column in the place -> column of the intermediate picture
  std::vector<uint32_t> row_;  // one row of the place
};

}  // namespace tavro::platform
