#include "test_avi.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

namespace tavro::test {

namespace {

// A 4 x 4 grid: blocks 0 to 7 hold the number's bits, blocks 8 to 15 their complements,
// so that a garbled picture almost never reads as a number.
constexpr int kColumns = 4;
constexpr int kRows = 4;
constexpr int kNumberBits = 8;

void Check(int r, const char* what) {
  if (r < 0) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(r, buf, sizeof buf);
    throw std::runtime_error(std::string(what) + ": " + buf);
  }
}

bool BlockOn(int number, int block) {
  if (block < kNumberBits) return (number >> block) & 1;
  return !((number >> (block - kNumberBits)) & 1);
}

struct Codec {
  AVCodecID id;
  AVPixelFormat pix;
};

Codec VideoCodec(TestVideo v) {
  switch (v) {
    case TestVideo::Cinepak: return {AV_CODEC_ID_CINEPAK, AV_PIX_FMT_RGB24};
    case TestVideo::MsVideo1: return {AV_CODEC_ID_MSVIDEO1, AV_PIX_FMT_RGB555LE};
    case TestVideo::Mjpeg: return {AV_CODEC_ID_MJPEG, AV_PIX_FMT_YUVJ420P};
    case TestVideo::Mpeg4: return {AV_CODEC_ID_MPEG4, AV_PIX_FMT_YUV420P};
    case TestVideo::Raw: return {AV_CODEC_ID_RAWVIDEO, AV_PIX_FMT_BGR24};
  }
  return {AV_CODEC_ID_NONE, AV_PIX_FMT_NONE};
}

AVCodecID SoundCodec(TestSound s) {
  switch (s) {
    case TestSound::None: return AV_CODEC_ID_NONE;
    case TestSound::Pcm8: return AV_CODEC_ID_PCM_U8;
    case TestSound::Pcm16: return AV_CODEC_ID_PCM_S16LE;
    case TestSound::ImaAdpcm: return AV_CODEC_ID_ADPCM_IMA_WAV;
    case TestSound::MsAdpcm: return AV_CODEC_ID_ADPCM_MS;
  }
  return AV_CODEC_ID_NONE;
}

struct Out {
  AVFormatContext* fmt = nullptr;
  AVCodecContext* venc = nullptr;
  AVCodecContext* aenc = nullptr;
  AVStream* vst = nullptr;
  AVStream* ast = nullptr;
  AVFrame* frame = nullptr;
  AVFrame* aframe = nullptr;
  AVPacket* pkt = nullptr;
  SwsContext* sws = nullptr;
  ~Out() {
    sws_freeContext(sws);
    av_packet_free(&pkt);
    av_frame_free(&frame);
    av_frame_free(&aframe);
    avcodec_free_context(&venc);
    avcodec_free_context(&aenc);
    if (fmt) {
      if (fmt->pb) avio_closep(&fmt->pb);
      avformat_free_context(fmt);
    }
  }
};

void Drain(Out& o, AVCodecContext* enc, AVStream* st) {
  for (;;) {
    int r = avcodec_receive_packet(enc, o.pkt);
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return;
    Check(r, "receive packet");
    av_packet_rescale_ts(o.pkt, enc->time_base, st->time_base);
    o.pkt->stream_index = st->index;
    Check(av_interleaved_write_frame(o.fmt, o.pkt), "write packet");
  }
}

}  // namespace

const char* Name(TestVideo v) {
  switch (v) {
    case TestVideo::Cinepak: return "Cinepak";
    case TestVideo::MsVideo1: return "MsVideo1";
    case TestVideo::Mjpeg: return "Mjpeg";
    case TestVideo::Mpeg4: return "Mpeg4";
    case TestVideo::Raw: return "Raw";
  }
  return "?";
}

const char* Name(TestSound s) {
  switch (s) {
    case TestSound::None: return "NoSound";
    case TestSound::Pcm8: return "Pcm8";
    case TestSound::Pcm16: return "Pcm16";
    case TestSound::ImaAdpcm: return "ImaAdpcm";
    case TestSound::MsAdpcm: return "MsAdpcm";
  }
  return "?";
}

int16_t TestSoundSample(int64_t i, int rate) {
  // A triangle of amplitude 12000 and a period of one second.
  const double phase = std::fmod(static_cast<double>(i) / rate, 1.0);
  const double tri = phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase;
  return static_cast<int16_t>(std::lround(12000 * tri));
}

void WriteTestAvi(const std::string& path, const TestAviDesc& desc) {
  Out o;
  Check(avformat_alloc_output_context2(&o.fmt, nullptr, "avi", path.c_str()), "output");
  const Codec vc = VideoCodec(desc.video);
  const AVCodec* vcodec = avcodec_find_encoder(vc.id);
  if (!vcodec) throw std::runtime_error("no video encoder");
  o.venc = avcodec_alloc_context3(vcodec);
  o.venc->width = desc.width;
  o.venc->height = desc.height;
  o.venc->pix_fmt = vc.pix;
  o.venc->time_base = AVRational{1, desc.fps};
  o.venc->framerate = AVRational{desc.fps, 1};
  o.venc->gop_size = desc.gop;
  o.venc->keyint_min = desc.gop;
  o.venc->max_b_frames = 0;
  o.venc->flags |= AV_CODEC_FLAG_QSCALE;
  o.venc->global_quality = FF_QP2LAMBDA * 3;
  if (o.fmt->oformat->flags & AVFMT_GLOBALHEADER) o.venc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  Check(avcodec_open2(o.venc, vcodec, nullptr), "open video encoder");
  o.vst = avformat_new_stream(o.fmt, nullptr);
  Check(avcodec_parameters_from_context(o.vst->codecpar, o.venc), "video parameters");
  o.vst->time_base = o.venc->time_base;

  const AVCodecID acid = SoundCodec(desc.sound);
  int audio_frame = 0;
  if (acid != AV_CODEC_ID_NONE) {
    const AVCodec* acodec = avcodec_find_encoder(acid);
    if (!acodec) throw std::runtime_error("no audio encoder");
    o.aenc = avcodec_alloc_context3(acodec);
    o.aenc->sample_rate = desc.sample_rate;
    o.aenc->sample_fmt = acodec->sample_fmts[0];
    av_channel_layout_default(&o.aenc->ch_layout, 1);
    o.aenc->time_base = AVRational{1, desc.sample_rate};
    Check(avcodec_open2(o.aenc, acodec, nullptr), "open audio encoder");
    o.ast = avformat_new_stream(o.fmt, nullptr);
    Check(avcodec_parameters_from_context(o.ast->codecpar, o.aenc), "audio parameters");
    o.ast->time_base = o.aenc->time_base;
    audio_frame = o.aenc->frame_size > 0 ? o.aenc->frame_size : desc.sample_rate / desc.fps;
    o.aframe = av_frame_alloc();
    o.aframe->format = o.aenc->sample_fmt;
    o.aframe->sample_rate = desc.sample_rate;
    av_channel_layout_copy(&o.aframe->ch_layout, &o.aenc->ch_layout);
    o.aframe->nb_samples = audio_frame;
    Check(av_frame_get_buffer(o.aframe, 0), "audio frame");
  }

  Check(avio_open(&o.fmt->pb, path.c_str(), AVIO_FLAG_WRITE), "open file");
  Check(avformat_write_header(o.fmt, nullptr), "header");

  o.frame = av_frame_alloc();
  o.frame->format = vc.pix;
  o.frame->width = desc.width;
  o.frame->height = desc.height;
  Check(av_frame_get_buffer(o.frame, 0), "video frame");
  o.sws = sws_getContext(desc.width, desc.height, AV_PIX_FMT_RGB24, desc.width, desc.height, vc.pix, SWS_POINT,
                         nullptr, nullptr, nullptr);
  if (!o.sws) throw std::runtime_error("converter");
  o.pkt = av_packet_alloc();
  std::vector<uint8_t> rgb(static_cast<size_t>(desc.width) * desc.height * 3);

  const int64_t total_samples = int64_t{desc.frames} * desc.sample_rate / desc.fps;
  int64_t sample = 0;
  auto write_sound_until = [&](int64_t until) {
    while (o.aenc && sample < until && sample < total_samples) {
      Check(av_frame_make_writable(o.aframe), "writable");
      const int n = static_cast<int>(std::min<int64_t>(audio_frame, total_samples - sample));
      o.aframe->nb_samples = o.aenc->frame_size > 0 ? audio_frame : n;  // fixed-size encoders pad the last
      for (int k = 0; k < o.aframe->nb_samples; ++k) {
        const int16_t v = k < n ? TestSoundSample(sample + k, desc.sample_rate) : 0;
        if (o.aenc->sample_fmt == AV_SAMPLE_FMT_U8)
          o.aframe->data[0][k] = static_cast<uint8_t>((v >> 8) + 128);
        else
          reinterpret_cast<int16_t*>(o.aframe->data[0])[k] = v;  // S16 or S16P, mono
      }
      o.aframe->pts = sample;
      Check(avcodec_send_frame(o.aenc, o.aframe), "encode sound");
      Drain(o, o.aenc, o.ast);
      sample += n;
    }
  };

  const int bw = desc.width / kColumns;
  const int bh = desc.height / kRows;
  for (int n = 0; n < desc.frames; ++n) {
    write_sound_until(int64_t{n + 1} * desc.sample_rate / desc.fps);
    for (int y = 0; y < desc.height; ++y) {
      for (int x = 0; x < desc.width; ++x) {
        const int block = std::min(y / bh, kRows - 1) * kColumns + std::min(x / bw, kColumns - 1);
        const uint8_t v = BlockOn(n, block) ? 235 : 20;
        uint8_t* p = &rgb[(static_cast<size_t>(y) * desc.width + x) * 3];
        p[0] = p[1] = p[2] = v;
      }
    }
    Check(av_frame_make_writable(o.frame), "writable");
    const uint8_t* src[1] = {rgb.data()};
    const int src_stride[1] = {desc.width * 3};
    sws_scale(o.sws, src, src_stride, 0, desc.height, o.frame->data, o.frame->linesize);
    o.frame->pts = n;
    o.frame->pict_type = AV_PICTURE_TYPE_NONE;
    Check(avcodec_send_frame(o.venc, o.frame), "encode picture");
    Drain(o, o.venc, o.vst);
  }
  write_sound_until(total_samples);
  Check(avcodec_send_frame(o.venc, nullptr), "flush video");
  Drain(o, o.venc, o.vst);
  if (o.aenc) {
    Check(avcodec_send_frame(o.aenc, nullptr), "flush sound");
    Drain(o, o.aenc, o.ast);
  }
  Check(av_write_trailer(o.fmt), "trailer");
}

std::string TestAviPath(const TestAviDesc& desc) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(TAVRO_TEST_MEDIA_DIR);
  fs::create_directories(dir);
  const std::string name = std::string("v2_") + Name(desc.video) + "_" + Name(desc.sound) + "_" +
                           std::to_string(desc.frames) + "f_" + std::to_string(desc.width) + "x" +
                           std::to_string(desc.height) + "_" + std::to_string(desc.fps) + "fps_g" +
                           std::to_string(desc.gop) + "_" + std::to_string(desc.sample_rate) + ".avi";
  const fs::path path = dir / name;
  if (!fs::exists(path)) {
    // Tests run in parallel: write under a private name, then move into place.
    const fs::path tmp = dir / (name + "." + std::to_string(::getpid()) + ".tmp");
    WriteTestAvi(tmp.string(), desc);
    fs::rename(tmp, path);
  }
  return path.string();
}

int ReadFrameNumber(const platform::Surface& layer, const platform::TRect& place) {
  int number = 0;
  bool bits[kColumns * kRows] = {};
  for (int block = 0; block < kColumns * kRows; ++block) {
    const int col = block % kColumns;
    const int row = block / kColumns;
    const int x = place.Left + (2 * col + 1) * place.Width() / (2 * kColumns);
    const int y = place.Top + (2 * row + 1) * place.Height() / (2 * kRows);
    const uint32_t c = layer.At(x, y);
    const int luma = static_cast<int>(((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)) / 3;
    bits[block] = luma > 128;
  }
  for (int b = 0; b < kNumberBits; ++b) {
    if (bits[b] == bits[b + kNumberBits]) return -1;
    if (bits[b]) number |= 1 << b;
  }
  return number;
}

}  // namespace tavro::test
