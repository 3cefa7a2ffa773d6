// Draws decoded pictures into the 640 x 480 video layer: scaled to fit keeping the
// picture's shape, centred on black.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/geometry.h"
#include "platform/surface.h"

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

  // False when the picture cannot be converted (the layer then keeps what it showed).
  bool Draw(const AVFrame* frame, Surface& layer);

 private:
  // The converter makes 0x00RRGGBB pixels at the picture's own size, shrunk where the
  // place is smaller; growing to the place is done here by repeating pixels, which is
  // several times cheaper than the converter's scaling and keeps the pixels crisp. At half the
  // place's size (the title's case) the converter writes straight into the layer, and the
  // doubling is done there in place.
  SwsContext* sws_ = nullptr;
  int src_w_ = 0, src_h_ = 0, src_format_ = -1, src_range_ = -1, src_space_ = -1;
  int mid_w_ = 0, mid_h_ = 0, mid_stride_ = 0;
  TRect place_{};
  bool direct_ = false;  // the converter writes into the layer, at half the place's size
  std::vector<uint32_t> mid_;
  std::vector<int> column_;  // layer column in the place -> column of the intermediate picture
};

}  // namespace tavro::platform
