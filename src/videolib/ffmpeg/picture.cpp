#include "videolib/ffmpeg/picture.h"

#include <algorithm>
#include <cstring>

#include "videolib/ffmpeg/av_ptrs.h"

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

bool PictureWriter::DrawZoomed(const AVFrame* frame, Surface& layer) {
  if (!frame || frame->width <= 0 || frame->height <= 0) return false;
  // The largest k that divides the window and the picture's place in it exactly k times
  // the picture's size: the picture then goes into the layer pixel for pixel, and the
  // window shows exactly what a window-sized layer would. Any other picture keeps the
  // window's size.
  const TRect place =
      FitRect(frame->width, frame->height, frame->sample_aspect_ratio.num, frame->sample_aspect_ratio.den);
  for (int k = kSmallestLayerZoom; k >= 2; --k) {
    if (kWindowWidth % k == 0 && kWindowHeight % k == 0 && place.Left % k == 0 && place.Top % k == 0 &&
        place.Width() == k * frame->width && place.Height() == k * frame->height)
      return DrawAt(frame, layer, k);
  }
  return DrawAt(frame, layer, 1);
}

bool PictureWriter::DrawAt(const AVFrame* frame, Surface& layer, int zoom) {
  if (!frame || frame->width <= 0 || frame->height <= 0 || frame->format < 0 || zoom < 1) return false;
  const int layer_w = kWindowWidth / zoom;
  const int layer_h = kWindowHeight / zoom;
  if (layer.Width() != layer_w || layer.Height() != layer_h) layer = Surface(layer_w, layer_h, kBlack);
  const TRect place = FitRect(frame->width, frame->height, frame->sample_aspect_ratio.num,
                              frame->sample_aspect_ratio.den, layer_w, layer_h);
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
    // Exact rounding and no processor-specific shortcuts: the same pixels on every machine,
    // the page's included.
    const int flags = ((mid_w_ < frame->width || mid_h_ < frame->height) ? SWS_AREA : SWS_POINT) | SWS_ACCURATE_RND |
                      SWS_BITEXACT;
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
    // The converter's vector code writes whole blocks of pixels, past a row's end when the
    // width is not a whole number of them: rows of whole blocks, and a block to spare.
    mid_stride_ = (mid_w_ + 15) / 16 * 16;
    mid_.assign(static_cast<size_t>(mid_stride_) * static_cast<size_t>(mid_h_ + 1), 0);
    column_.resize(static_cast<size_t>(place.Width()));
    for (int x = 0; x < place.Width(); ++x) column_[static_cast<size_t>(x)] = x * mid_w_ / place.Width();
    row_.resize(static_cast<size_t>(place.Width()));
    place_ = place;
  }
  const TRect whole = layer.Bounds();
  auto fill_bars = [&] {
    // Every time: the layers take turns, and a layer may last have held a picture of another
    // size (or, below, the converter's spill past a row's end).
    layer.FillRect(TRect{whole.Left, whole.Top, whole.Right, place.Top}, kBlack);
    layer.FillRect(TRect{whole.Left, place.Bottom, whole.Right, whole.Bottom}, kBlack);
    layer.FillRect(TRect{whole.Left, place.Top, place.Left, place.Bottom}, kBlack);
    layer.FillRect(TRect{place.Right, place.Top, whole.Right, place.Bottom}, kBlack);
  };
  const int w = place.Width();

  // The picture at its own size (the title's case, in a layer as small as the picture): the
  // converter writes straight into the layer. Rows of whole blocks of pixels, so that its
  // vector code writes nothing past a row's end.
  if (w == mid_w_ && place.Height() == mid_h_ && mid_w_ % 16 == 0) {
    uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(layer.Row(place.Top) + place.Left), nullptr, nullptr, nullptr};
    int dst_stride[4] = {layer.Width() * 4, 0, 0, 0};
    if (sws_scale(sws_, frame->data, frame->linesize, 0, frame->height, dst, dst_stride) <= 0) return false;
    fill_bars();
    // The converter sets the fourth byte; the layer's pixels have none. In blocks of 16 so
    // that the compiler's vector code needs no remainder loop (w is a whole number of them).
    for (int y = place.Top; y < place.Bottom; ++y) {
      uint32_t* row = layer.Row(y) + place.Left;
      for (int x = 0; x < w; x += 16)
        for (int k = 0; k < 16; ++k) row[x + k] &= 0x00FFFFFFu;
    }
    return true;
  }

  uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(mid_.data()), nullptr, nullptr, nullptr};
  int dst_stride[4] = {mid_stride_ * 4, 0, 0, 0};
  if (sws_scale(sws_, frame->data, frame->linesize, 0, frame->height, dst, dst_stride) <= 0) return false;
  fill_bars();

  // Each row of the place is made once in a buffer of ours and copied into the layer as
  // often as it repeats.
  uint32_t* __restrict row = row_.data();
  int prev_row = -1;
  for (int y = 0; y < place.Height(); ++y) {
    const int sy = y * mid_h_ / place.Height();
    if (sy != prev_row) {
      prev_row = sy;
      const uint32_t* __restrict in = mid_.data() + static_cast<size_t>(sy) * static_cast<size_t>(mid_stride_);
      if (w == mid_w_) {
        for (int x = 0; x < w; ++x) row[x] = in[x] & 0x00FFFFFFu;
      } else if (w == 2 * mid_w_) {
        for (int x = 0; x < mid_w_; ++x) row[2 * x] = row[2 * x + 1] = in[x] & 0x00FFFFFFu;
      } else {
        const int* col = column_.data();
        for (int x = 0; x < w; ++x) row[x] = in[col[x]] & 0x00FFFFFFu;
      }
    }
    std::memcpy(layer.Row(place.Top + y) + place.Left, row, static_cast<size_t>(w) * sizeof(uint32_t));
  }
  return true;
}

}  // namespace tavro::platform
