/*
 * Makes the AVI files that the video tests play, and reads a frame's number back from a drawn
 * picture. One writer drives FFmpeg's encoders and muxer; the other lays out the RIFF chunks byte
 * by byte. Both draw the block pattern given by BlockOn and take their sound from TestSoundSample,
 * so one reader and one sound formula serve the files of either. TestAviPath keeps the
 * encoder-made files on disk between runs under names built from their descriptions. Failed
 * encoder and muxer calls surface as std::runtime_error.
 */
#include "test_avi.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

namespace tavro::test {

namespace {

// A 4 x 4 grid: blocks 0 to 7 hold the number's bits, blocks 8 to 15 their complements,
// so that a garbled picture almost never reads as a number.
constexpr int kColumns = 4;
constexpr int kRows = 4;
// The grid must have exactly twice as many blocks as there are bits here: 4 x 4 = 16 for 8.
// Numbers repeat after 255, so frame 256 would carry the same pattern as frame 0.
constexpr int kNumberBits = 8;

// FFmpeg reports errors as negative values; zero and positive results pass. The text in what names
// the step that failed.
void Check(int r, const char* what) {
  if (r < 0) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(r, buf, sizeof buf);
    throw std::runtime_error(std::string(what) + ": " + buf);
  }
}

// For number 5 (binary 101) blocks 0 and 2 are light, and of the complements blocks 9 and 11 to
// 15. Any number lights exactly eight of the sixteen blocks, so a picture of one shade cannot pass
// for a number.
bool BlockOn(int number, int block) {
  if (block < kNumberBits) return (number >> block) & 1;
  return !((number >> (block - kNumberBits)) & 1);
}

struct Codec {
  AVCodecID id;
  AVPixelFormat pix;
};

// The second value is the layout the RGB picture is converted to before encoding, so it must be
// one that the encoder accepts.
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

// Owns what WriteTestAvi allocates, so that an exception from Check at any step still releases it.
// The free functions accept null, which lets a half-built set be destroyed. The two streams belong
// to fmt and are not freed on their own; the file must be closed before fmt goes, because
// avformat_free_context does not close it.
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

// Moves every packet the encoder has ready into the file. EAGAIN means it wants another frame
// first, EOF that a flush has finished; both end the loop normally. Times are converted because
// the muxer may have picked another time base for the stream when the header was written. The
// interleaving write takes over the packet's data and leaves the packet blank, so o.pkt can be
// used again at once.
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

// These names become part of the file names in TestAviPath, so two values with the same name would
// share one file.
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

const char* Name(PalettedCodec c) {
  switch (c) {
    case PalettedCodec::Raw: return "Raw8";
    case PalettedCodec::Rle8: return "MsRle8";
    case PalettedCodec::MsVideo1: return "MsVideo1_8";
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

// The wave starts at -12000, crosses zero after a quarter second, peaks at 12000 after half and
// falls back. At 11025 Hz it moves by about 4.35 per sample, so away from the turning points even
// a shift of one sample changes the value. The index i counts from zero.
int16_t TestSoundSample(int64_t i, int rate) {
  // A triangle of amplitude 12000 and a period of one second.
  const double phase = std::fmod(static_cast<double>(i) / rate, 1.0);
  const double tri = phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase;
  return static_cast<int16_t>(std::lround(12000 * tri));
}

// The order matters: encoders are opened and their parameters copied to the streams before the
// header is written, each picture's sound goes in before the picture, and both encoders are
// flushed before the trailer.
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
  // Both limits have the same value, so that key frames come at the regular distance the
  // description asks for.
  o.venc->gop_size = desc.gop;
  o.venc->keyint_min = desc.gop;
  o.venc->max_b_frames = desc.video == TestVideo::Mpeg4 ? desc.b_frames : 0;
  // A fixed quantiser instead of a bit rate: the quality does not depend on how much the pictures
  // change, which keeps the blocks readable.
  o.venc->flags |= AV_CODEC_FLAG_QSCALE;
  o.venc->global_quality = FF_QP2LAMBDA * 3;
  // Some containers want the codec's headers in the stream description instead of in the packets.
  // The encoder has to know this before it is opened.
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
    // The first format the encoder lists. The sample loop below fills either unsigned 8-bit or
    // signed 16-bit samples.
    o.aenc->sample_fmt = acodec->sample_fmts[0];
    av_channel_layout_default(&o.aenc->ch_layout, 1);
    o.aenc->time_base = AVRational{1, desc.sample_rate};
    Check(avcodec_open2(o.aenc, acodec, nullptr), "open audio encoder");
    o.ast = avformat_new_stream(o.fmt, nullptr);
    Check(avcodec_parameters_from_context(o.ast->codecpar, o.aenc), "audio parameters");
    o.ast->time_base = o.aenc->time_base;
    // PCM encoders have no frame size of their own and report 0; they get one picture's worth,
    // 11025 / 15 = 735 samples. ADPCM encoders dictate theirs.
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
  // Source and target have the same size, so only the pixel format changes and no filter blurs the
  // edges of the blocks.
  o.sws = sws_getContext(desc.width, desc.height, AV_PIX_FMT_RGB24, desc.width, desc.height, vc.pix, SWS_POINT,
                         nullptr, nullptr, nullptr);
  if (!o.sws) throw std::runtime_error("converter");
  o.pkt = av_packet_alloc();
  std::vector<uint8_t> rgb(static_cast<size_t>(desc.width) * desc.height * 3);

  // The multiplication is done in 64 bits. With the defaults 40 * 11025 / 15 gives 29400 samples.
  const int64_t total_samples = int64_t{desc.frames} * desc.sample_rate / desc.fps;
  int64_t sample = 0;
  // Encodes whole sound frames until at least the given sample is reached. With a fixed-size
  // encoder it may run past that point, and the next call then writes less or nothing.
  auto write_sound_until = [&](int64_t until) {
    while (o.aenc && sample < until && sample < total_samples) {
      // The encoder may still hold a reference to the buffer of the previous frame; this gives the
      // frame a buffer of its own before it is overwritten.
      Check(av_frame_make_writable(o.aframe), "writable");
      const int n = static_cast<int>(std::min<int64_t>(audio_frame, total_samples - sample));
      o.aframe->nb_samples = o.aenc->frame_size > 0 ? audio_frame : n;  // fixed-size encoders pad the last
      for (int k = 0; k < o.aframe->nb_samples; ++k) {
        const int16_t v = k < n ? TestSoundSample(sample + k, desc.sample_rate) : 0;
        // Unsigned 8-bit sound rests at 128: -12000 becomes -47 + 128 = 81, and 12000 becomes 46 +
        // 128 = 174.
        if (o.aenc->sample_fmt == AV_SAMPLE_FMT_U8)
          o.aframe->data[0][k] = static_cast<uint8_t>((v >> 8) + 128);
        else
          reinterpret_cast<int16_t*>(o.aframe->data[0])[k] = v;  // S16 or S16P, mono
      }
      o.aframe->pts = sample;
      Check(avcodec_send_frame(o.aenc, o.aframe), "encode sound");
      Drain(o, o.aenc, o.ast);
      // Counts only real samples, not the zeros that pad a last fixed-size frame.
      sample += n;
    }
  };

  // Width and height must be at least 4 here, since the block size is used as a divisor below.
  const int bw = desc.width / kColumns;
  const int bh = desc.height / kRows;
  for (int n = 0; n < desc.frames; ++n) {
    write_sound_until(int64_t{n + 1} * desc.sample_rate / desc.fps);
    for (int y = 0; y < desc.height; ++y) {
      for (int x = 0; x < desc.width; ++x) {
        // The clamp gives leftover pixels to the last column or row. At width 66 a block is 16
        // wide, and x = 65 would otherwise fall into a column 4 that does not exist.
        const int block = std::min(y / bh, kRows - 1) * kColumns + std::min(x / bw, kColumns - 1);
        // The two shades lie far to either side of the 128 that ReadFrameNumber compares with,
        // leaving room for coding losses.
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
    // Leaves the choice between key, predicted and B-frame to the encoder.
    o.frame->pict_type = AV_PICTURE_TYPE_NONE;
    Check(avcodec_send_frame(o.venc, o.frame), "encode picture");
    Drain(o, o.venc, o.vst);
  }
  write_sound_until(total_samples);
  // A null frame tells the encoder that no more input follows. Pictures held back for reordering,
  // as with B-frames, come out only now.
  Check(avcodec_send_frame(o.venc, nullptr), "flush video");
  Drain(o, o.venc, o.vst);
  if (o.aenc) {
    Check(avcodec_send_frame(o.aenc, nullptr), "flush sound");
    Drain(o, o.aenc, o.ast);
  }
  Check(av_write_trailer(o.fmt), "trailer");
}

namespace {

// Little-endian RIFF pieces.
struct Riff {
  // Everything is gathered in memory, so a size can be filled in after its contents are known.
  std::vector<uint8_t> b;
  void U8(uint32_t v) { b.push_back(static_cast<uint8_t>(v)); }
  void U16(uint32_t v) { U8(v & 0xFF); U8(v >> 8 & 0xFF); }
  void U32(uint32_t v) { U16(v & 0xFFFF); U16(v >> 16); }
  // Takes exactly four characters, so a shorter code needs its padding blanks, as in "AVI ".
  void Tag(const char* t) { b.insert(b.end(), t, t + 4); }
  // The result is an index and not a pointer, so it stays valid while the vector grows. Each one
  // must be passed to Close, inner chunks before the ones around them.
  size_t Open(const char* tag, const char* list_type = nullptr) {  // returns the size field's place
    Tag(tag);
    const size_t at = b.size();
    U32(0);
    if (list_type) Tag(list_type);
    return at;
  }
  // The size leaves out the tag and the size field itself but includes a list's type. An odd chunk
  // gets a padding byte that its own size does not count: 3 data bytes are stored with size 3 and
  // followed by one zero.
  void Close(size_t at) {
    const uint32_t size = static_cast<uint32_t>(b.size() - at - 4);
    for (int k = 0; k < 4; ++k) b[at + static_cast<size_t>(k)] = static_cast<uint8_t>(size >> (8 * k));
    if (size & 1) U8(0);
  }
};

}  // namespace

// Lays out the header list, then the chunks of sound, palette changes and pictures, then the
// optional index, and writes the finished buffer to disk in one go.
void WritePalettedAvi(const std::string& path, const PalettedAviDesc& desc) {
  const int w = desc.width, h = desc.height;
  // Rows of an uncompressed bitmap are padded to four bytes, and MsVideo1 codes 4 x 4 blocks; with
  // multiples of 4 neither needs any filling up.
  if (w % 4 != 0 || h % 4 != 0 || w < kColumns || h < kRows) throw std::runtime_error("picture size");
  const uint32_t image_size = static_cast<uint32_t>(w * h);
  const int bw = w / kColumns, bh = h / kRows;
  auto grey = [](bool on) -> uint32_t { return on ? 235u : 20u; };
  // The palette that shows frame n: in palette mode entry b is block b's shade; else entry 0
  // is dark and entry 1 light.
  auto palette = [&](int n, int entry) -> uint32_t {
    // In palette mode entries 16 and up are black and no pixel uses them. The result is one grey
    // repeated in three bytes: 20 gives 0x141414.
    const uint32_t g = desc.palette_per_frame ? (entry < kColumns * kRows ? grey(BlockOn(n, entry)) : 0u)
                                              : (entry == 1 ? grey(true) : grey(false));
    return g << 16 | g << 8 | g;
  };
  auto pixels = [&](int n) {
    std::vector<uint8_t> p(image_size);
    for (int y = 0; y < h; ++y) {
      const int top_y = h - 1 - y;  // rows stored bottom-up
      for (int x = 0; x < w; ++x) {
        const int block = std::min(top_y / bh, kRows - 1) * kColumns + std::min(x / bw, kColumns - 1);
        // In palette mode a pixel holds its block's number, 0 to 15, whatever n is; only the
        // palette then tells frames apart.
        p[static_cast<size_t>(y * w + x)] =
            static_cast<uint8_t>(desc.palette_per_frame ? block : (BlockOn(n, block) ? 1 : 0));
      }
    }
    return p;
  };
  // The frame as its codec stores it (every frame whole: a key frame).
  auto coded = [&](int n) {
    const std::vector<uint8_t> p = pixels(n);
    std::vector<uint8_t> c;
    switch (desc.codec) {
      case PalettedCodec::Raw: return p;
      case PalettedCodec::Rle8:
        // Runs of one index per row, each row closed, the picture closed.
        for (int y = 0; y < h; ++y) {
          // Each run is a count and an index. The count must fit a byte and never be 0, which
          // introduces an escape. In palette mode the first stored row of a 64-pixel picture is 16
          // 12, 16 13, 16 14, 16 15, then 0 0.
          for (int x = 0; x < w;) {
            int run = 1;
            while (x + run < w && run < 255 && p[static_cast<size_t>(y * w + x + run)] == p[static_cast<size_t>(y * w + x)]) ++run;
            c.push_back(static_cast<uint8_t>(run));
            c.push_back(p[static_cast<size_t>(y * w + x)]);
            x += run;
          }
          c.push_back(0);
          // 0 0 ends a row and 0 1 ends the picture, so the last row gets the second code in place
          // of the first.
          c.push_back(y + 1 < h ? 0 : 1);
        }
        return c;
      case PalettedCodec::MsVideo1:
        // 4 x 4 blocks of one index each (every block of the picture is one colour), the
        // bottom row of blocks first.
        for (int by = 0; by < h / 4; ++by)
          for (int bx = 0; bx < w / 4; ++bx) {
            // One corner pixel stands for all sixteen of the block; the byte after it marks the
            // block as filled with a single colour.
            c.push_back(p[static_cast<size_t>(by * 4 * w + bx * 4)]);
            c.push_back(0x80);
          }
        return c;
    }
    return p;
  };
  // AVI tells uncompressed pictures (db) from compressed ones (dc) by the chunk's name; 00 is the
  // stream's number.
  const char* picture_id = desc.codec == PalettedCodec::Raw ? "00db" : "00dc";
  const int rate = desc.sample_rate;
  const int64_t total_samples = int64_t{desc.frames} * rate / desc.fps;
  const int streams = desc.sound ? 2 : 1;

  Riff r;
  const size_t riff = r.Open("RIFF", "AVI ");
  const size_t hdrl = r.Open("LIST", "hdrl");
  const size_t avih = r.Open("avih");
  // Microseconds per frame, rounded down: 66666 at 15 frames per second.
  r.U32(static_cast<uint32_t>(1000000 / desc.fps));
  r.U32(0);
  r.U32(0);
  r.U32(desc.index ? 0x10 : 0);  // AVIF_HASINDEX
  r.U32(static_cast<uint32_t>(desc.frames));
  r.U32(0);
  r.U32(static_cast<uint32_t>(streams));
  r.U32(image_size);
  r.U32(static_cast<uint32_t>(w));
  r.U32(static_cast<uint32_t>(h));
  for (int k = 0; k < 4; ++k) r.U32(0);
  r.Close(avih);

  size_t strl = r.Open("LIST", "strl");
  size_t strh = r.Open("strh");
  r.Tag("vids");
  r.Tag(desc.codec == PalettedCodec::MsVideo1 ? "CRAM" : desc.codec == PalettedCodec::Rle8 ? "mrle" : "DIB ");
  r.U32(desc.palette_per_frame ? 0x00010000 : 0);  // AVISF_VIDEO_PALCHANGES
  r.U32(0);
  r.U32(0);
  // Scale and rate: rate / scale is the number of frames per second.
  r.U32(1);
  r.U32(static_cast<uint32_t>(desc.fps));
  r.U32(0);
  r.U32(static_cast<uint32_t>(desc.frames));
  r.U32(image_size);
  r.U32(0xFFFFFFFFu);
  r.U32(0);
  r.U16(0); r.U16(0); r.U16(static_cast<uint32_t>(w)); r.U16(static_cast<uint32_t>(h));
  r.Close(strh);
  size_t strf = r.Open("strf");
  r.U32(40);
  r.U32(static_cast<uint32_t>(w));
  r.U32(static_cast<uint32_t>(h));
  r.U16(1);
  r.U16(8);
  r.U32(desc.codec == PalettedCodec::Raw ? 0 : desc.codec == PalettedCodec::Rle8 ? 1 : 0x4D415243);  // BI_RGB, BI_RLE8, "CRAM"
  r.U32(image_size);
  r.U32(0);
  r.U32(0);
  // The number of palette entries, which must match the 256 written below. The 40 at the start of
  // this chunk covers the fixed header alone, without the palette.
  r.U32(256);
  r.U32(0);
  for (int e = 0; e < 256; ++e) r.U32(palette(0, e));  // B, G, R, 0
  r.Close(strf);
  r.Close(strl);

  if (desc.sound) {
    strl = r.Open("LIST", "strl");
    strh = r.Open("strh");
    r.Tag("auds");
    r.U32(0);
    r.U32(0);
    r.U32(0);
    r.U32(0);
    r.U32(2);  // scale: one block of 2 bytes
    // Rate divided by scale gives the samples per second, as one 2-byte block is one mono sample.
    r.U32(static_cast<uint32_t>(rate * 2));
    r.U32(0);
    r.U32(static_cast<uint32_t>(total_samples));
    r.U32(static_cast<uint32_t>(rate / 2));
    r.U32(0xFFFFFFFFu);
    r.U32(2);
    r.U16(0); r.U16(0); r.U16(0); r.U16(0);
    r.Close(strh);
    strf = r.Open("strf");
    r.U16(1);  // PCM
    r.U16(1);
    r.U32(static_cast<uint32_t>(rate));
    // Bytes per second, sample rate times the 2-byte block: 22050 at 11025 Hz. Rate, block size
    // and bits per sample have to agree with the data that sound_until stores.
    r.U32(static_cast<uint32_t>(rate * 2));
    r.U16(2);
    r.U16(16);
    r.U16(0);
    r.Close(strf);
    r.Close(strl);
  }
  r.Close(hdrl);

  struct Entry {
    // Only the pointer is kept, so chunk must be given string literals or other text that outlives
    // the index.
    const char* id;
    uint32_t flags, offset, size;
  };
  std::vector<Entry> index;
  const size_t movi = r.Open("LIST", "movi");
  // Index offsets count from the list's type code, which follows the 4-byte size field. The first
  // chunk therefore has offset 4.
  const size_t movi_tag = movi + 4;
  auto chunk = [&](const char* id, uint32_t flags, const std::vector<uint8_t>& data) {
    // Recorded before the chunk is opened, so that the offset points at its tag. The size is that
    // of the data without any padding byte.
    index.push_back({id, flags, static_cast<uint32_t>(r.b.size() - movi_tag), static_cast<uint32_t>(data.size())});
    const size_t at = r.Open(id);
    r.b.insert(r.b.end(), data.begin(), data.end());
    r.Close(at);
  };
  int64_t sample = 0;
  // Stores the samples up to the given one as a single chunk, and nothing when they are already
  // written. With a lead of 2 frames at 11025 Hz and 15 fps, 2205 samples precede frame 0, then
  // 735 come before each picture until the sound runs out, two frames before the end.
  auto sound_until = [&](int64_t until) {
    until = std::min(until, total_samples);
    if (!desc.sound || sample >= until) return;
    std::vector<uint8_t> data;
    for (; sample < until; ++sample) {
      const auto v = static_cast<uint16_t>(TestSoundSample(sample, rate));
      data.push_back(static_cast<uint8_t>(v & 0xFF));
      data.push_back(static_cast<uint8_t>(v >> 8));
    }
    chunk("01wb", 0x10, data);
  };
  for (int n = 0; n < desc.frames; ++n) {
    sound_until(int64_t{n + 1 + desc.sound_lead_frames} * rate / desc.fps);
    // The change has to stand before its picture to apply to it. It is written for an empty frame
    // as well.
    if (desc.palette_per_frame && n > 0) {
      // First entry, number of entries and two bytes of flags. The colours follow as red, green,
      // blue, 0, unlike the blue-first order of the header's palette.
      std::vector<uint8_t> change{0, kColumns * kRows, 0, 0};
      for (int e = 0; e < kColumns * kRows; ++e) {
        const uint32_t c = palette(n, e);
        change.insert(change.end(), {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                                     static_cast<uint8_t>(c), 0});
      }
      chunk("00pc", 0x100, change);  // AVIIF_NO_TIME
    }
    const bool empty = std::find(desc.empty.begin(), desc.empty.end(), n) != desc.empty.end();
    // An empty frame still gets a picture chunk, of size 0 and without the key frame flag, so it
    // takes up its place in the frame count.
    chunk(picture_id, empty ? 0 : 0x10, empty ? std::vector<uint8_t>{} : coded(n));
  }
  sound_until(total_samples);
  r.Close(movi);
  // The index lies beside the movi list, not inside it, so that list is closed first. The same
  // setting controls the flag in the main header, which keeps the two in agreement.
  if (desc.index) {
    const size_t idx1 = r.Open("idx1");
    for (const Entry& e : index) {
      r.Tag(e.id);
      r.U32(e.flags);
      r.U32(e.offset);
      r.U32(e.size);
    }
    r.Close(idx1);
  }
  r.Close(riff);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(r.b.data()), static_cast<std::streamsize>(r.b.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

// An existing file is returned as it is, without a look at its contents. If writing throws,
// nothing appears under the final name.
std::string TestAviPath(const TestAviDesc& desc) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(TAVRO_TEST_MEDIA_DIR);
  fs::create_directories(dir);
  // Every field of the description has to appear in the name, or two different descriptions would
  // share a file. When the output of WriteTestAvi changes, the prefix must change too, or files
  // already on disk stay in use.
  const std::string name = std::string("v2_") + Name(desc.video) + "_" + Name(desc.sound) + "_" +
                           std::to_string(desc.frames) + "f_" + std::to_string(desc.width) + "x" +
                           std::to_string(desc.height) + "_" + std::to_string(desc.fps) + "fps_g" +
                           std::to_string(desc.gop) + (desc.b_frames ? "_b" + std::to_string(desc.b_frames) : std::string()) + "_" +
                           std::to_string(desc.sample_rate) + ".avi";
  const fs::path path = dir / name;
  if (!fs::exists(path)) {
    // Tests run in parallel: write under a private name, then move into place.
    const fs::path tmp = dir / (name + "." + std::to_string(::getpid()) + ".tmp");
    WriteTestAvi(tmp.string(), desc);
    // The temporary file lies in the same folder, as a rename cannot cross file systems. If
    // another process was faster, its file is replaced by one made from the same description.
    fs::rename(tmp, path);
  }
  return path.string();
}

// Looks at one pixel in the middle of each block, away from the edges where scaling and lossy
// coding mix neighbouring shades.
int ReadFrameNumber(const platform::Surface& layer, const platform::TRect& place) {
  int number = 0;
  bool bits[kColumns * kRows] = {};
  for (int block = 0; block < kColumns * kRows; ++block) {
    const int col = block % kColumns;
    const int row = block / kColumns;
    // Centres lie at odd multiples of half a block: in a place 640 wide that starts at 0, the
    // columns are read at x = 80, 240, 400 and 560.
    const int x = place.Left + (2 * col + 1) * place.Width() / (2 * kColumns);
    const int y = place.Top + (2 * row + 1) * place.Height() / (2 * kRows);
    const uint32_t c = layer.At(x, y);
    const int luma = static_cast<int>(((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)) / 3;
    bits[block] = luma > 128;
  }
  for (int b = 0; b < kNumberBits; ++b) {
    // A bit and its complement must differ. In a black layer both are dark, so the very first pair
    // already gives -1.
    if (bits[b] == bits[b + kNumberBits]) return -1;
    if (bits[b]) number |= 1 << b;
  }
  return number;
}

}  // namespace tavro::test
