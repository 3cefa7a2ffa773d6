#include "platform/ffmpeg/picture.h"

#include <algorithm>
#include <cstring>

#include "platform/ffmpeg/av_ptrs.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace tavro::platform {

TRect FitRect(int width, int height, int sar_num, int sar_den, int layer_width, int layer_height) {
  if (width <= 0 || height <= 0) return TRect{};
  if (sar_num <= 0 || sar_den <= 0) sar_num = sar_den = 1;
  // Displayed width : height = width * sar : height, compared in 64-bit integers.
  const int64_t dw = int64_t{width} * sar_num;
  const int64_t dh = int64_t{height} * sar_den;
  int64_t w = layer_width;
  int64_t h = (layer_width * dh + dw / 2) / dw;
  if (h > layer_height) {
    h = layer_height;
    w = (layer_height * dw + dh / 2) / dh;
  }
  w = std::clamp<int64_t>(w, 1, layer_width);
  h = std::clamp<int64_t>(h, 1, layer_height);
  const int left = static_cast<int>((layer_width - w) / 2);
  const int top = static_cast<int>((layer_height - h) / 2);
  return TRect{left, top, left + static_cast<int>(w), top + static_cast<int>(h)};
}

namespace {

// The full-range ("J") formats are the plain ones with the range set apart.
AVPixelFormat PlainFormat(AVPixelFormat f, bool& full_range) {
  switch (f) {
    case AV_PIX_FMT_YUVJ420P: full_range = true; return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P: full_range = true; return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P: full_range = true; return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P: full_range = true; return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P: full_range = true; return AV_PIX_FMT_YUV411P;
    default: return f;
  }
}

}  // namespace

PictureWriter::~PictureWriter() { sws_freeContext(sws_); }

bool PictureWriter::Draw(const AVFrame* frame, Surface& layer) {
  if (!frame || frame->width <= 0 || frame->height <= 0 || frame->format < 0) return false;
  const TRect place = FitRect(frame->width, frame->height, frame->sample_aspect_ratio.num,
                              frame->sample_aspect_ratio.den, layer.Width(), layer.Height());
  if (place.Empty()) return false;
  const int space = frame->colorspace;
  if (!sws_ || frame->width != src_w_ || frame->height != src_h_ || frame->format != src_format_ ||
      frame->color_range != src_range_ || space != src_space_ || !(place == place_)) {
    sws_freeContext(sws_);
    sws_ = nullptr;
    bool full_range = frame->color_range == AVCOL_RANGE_JPEG;
    const AVPixelFormat src = PlainFormat(static_cast<AVPixelFormat>(frame->format), full_range);
    mid_w_ = std::min(frame->width, place.Width());
    mid_h_ = std::min(frame->height, place.Height());
    const int flags = (mid_w_ < frame->width || mid_h_ < frame->height) ? SWS_AREA : SWS_POINT;
    sws_ = sws_getContext(frame->width, frame->height, src, mid_w_, mid_h_, AV_PIX_FMT_BGR0, flags, nullptr,
                          nullptr, nullptr);
    if (!sws_) return false;
    const bool yuv = !(av_pix_fmt_desc_get(src)->flags & AV_PIX_FMT_FLAG_RGB);
    if (yuv) {
      const int cs = (space == AVCOL_SPC_BT709) ? SWS_CS_ITU709 : SWS_CS_ITU601;
      const int* coefficients = sws_getCoefficients(cs);
      sws_setColorspaceDetails(sws_, coefficients, full_range ? 1 : 0, coefficients, 1, 0, 1 << 16, 1 << 16);
    }
    src_w_ = frame->width;
    src_h_ = frame->height;
    src_format_ = frame->format;
    src_range_ = frame->color_range;
    src_space_ = space;
    // At twice the picture's size the converter writes every other row of the place, and a
    // row's doubling overwrites whatever the converter's vector code may put just past its
    // end; a width of whole blocks keeps that off the bars. (Written at its own size, the
    // last row would have nothing of ours after it.)
    direct_ = mid_w_ % 16 == 0 && place.Width() == 2 * mid_w_ && place.Height() == 2 * mid_h_;
    // The converter's vector code writes whole blocks of pixels, past a row's end when the
    // width is not a whole number of them: rows of whole blocks, and a block to spare.
    mid_stride_ = (mid_w_ + 15) / 16 * 16;
    mid_.assign(direct_ ? 0 : static_cast<size_t>(mid_stride_) * static_cast<size_t>(mid_h_ + 1), 0);
    column_.resize(static_cast<size_t>(place.Width()));
    for (int x = 0; x < place.Width(); ++x) column_[static_cast<size_t>(x)] = x * mid_w_ / place.Width();
    if (!(place == place_)) layer.Fill(kBlack);  // the bars around a new place
    place_ = place;
  }
  const int w = place.Width();
  const int stride = layer.Width();

  if (direct_) {
    // Converted rows land on every other row of the place; each is then widened in place
    // from its right end (so no pixel is overwritten before it is read) and copied to the
    // row beneath it.
    uint32_t* top = layer.Row(place.Top) + place.Left;
    uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(top), nullptr, nullptr, nullptr};
    int dst_stride[4] = {stride * 2 * 4, 0, 0, 0};
    if (sws_scale(sws_, frame->data, frame->linesize, 0, frame->height, dst, dst_stride) <= 0) return false;
    for (int y = 0; y < mid_h_; ++y) {
      uint32_t* row = top + static_cast<size_t>(y) * static_cast<size_t>(2 * stride);
      for (int x = mid_w_ - 1; x >= 0; --x) {
        const uint32_t c = row[x] & 0x00FFFFFFu;
        row[2 * x] = c;
        row[2 * x + 1] = c;
      }
      std::memcpy(row + stride, row, static_cast<size_t>(w) * sizeof(uint32_t));
    }
    return true;
  }

  uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(mid_.data()), nullptr, nullptr, nullptr};
  int dst_stride[4] = {mid_stride_ * 4, 0, 0, 0};
  if (sws_scale(sws_, frame->data, frame->linesize, 0, frame->height, dst, dst_stride) <= 0) return false;

  int prev_row = -1;
  for (int y = 0; y < place.Height(); ++y) {
    const int sy = y * mid_h_ / place.Height();
    uint32_t* out = layer.Row(place.Top + y) + place.Left;
    if (sy == prev_row) {
      std::memcpy(out, out - stride, static_cast<size_t>(w) * sizeof(uint32_t));
      continue;
    }
    prev_row = sy;
    const uint32_t* in = mid_.data() + static_cast<size_t>(sy) * static_cast<size_t>(mid_stride_);
    if (w == mid_w_) {
      for (int x = 0; x < w; ++x) out[x] = in[x] & 0x00FFFFFFu;
    } else {
      const int* col = column_.data();
      for (int x = 0; x < w; ++x) out[x] = in[col[x]] & 0x00FFFFFFu;
    }
  }
  return true;
}

}  // namespace tavro::platform
