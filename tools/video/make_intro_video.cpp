// Writes the demo title's video, intro.avi: one picture per position of the title's clip
// table, 0 to 40036 at 15 frames per second, each showing its frame number and naming the
// segments it belongs to, with a tone for each segment and a tick every second.
//
// Codec: Motion JPEG at 320 x 240 with IMA ADPCM sound. Both are of the era's AVI files
// (capture boards wrote Motion JPEG, CD-ROM titles used IMA ADPCM); every frame is a key
// frame, so a seek costs one decode, and FFmpeg decodes it at thousands of frames a second
// and encodes it fast enough to write the whole file at build time. (Cinepak, the CD-ROM
// codec of the time, encodes at a few frames a second in FFmpeg; Microsoft Video 1 at about
// a hundred.)
//
// Usage: tavro_make_intro OUTPUT.avi FONT.ttf
#include <SDL.h>
#include <SDL_ttf.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "title/video/clip_table.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kFps = 15;
constexpr int kFrames = 40037;
constexpr int kRate = 22050;
constexpr int kSamplesPerFrame = kRate / kFps;  // 1470: sound and pictures never drift
constexpr double kPi = 3.14159265358979323846;
// JPEG quantiser scale: flat backgrounds and big text stay clean at a third of the size of
// the default.
constexpr int kQuality = FF_QP2LAMBDA * 12;

void Check(int r, const char* what) {
  if (r < 0) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(r, buf, sizeof buf);
    throw std::runtime_error(std::string(what) + ": " + buf);
  }
}

struct Segment {
  int32_t start, end;
  std::vector<int32_t> commands;
};

// The distinct stretches of the clip table with the commands that play each.
std::vector<Segment> Segments() {
  std::map<std::pair<int32_t, int32_t>, std::vector<int32_t>> by_pair;
  for (const auto& e : tavro::video::ClipCatalogue()) by_pair[{e.StartPos, e.EndPos}].push_back(e.Command);
  std::vector<Segment> v;
  for (auto& [pair, commands] : by_pair) v.push_back({pair.first, pair.second, commands});
  return v;  // ordered by StartPos
}

// An 8-bit coverage bitmap of rendered text.
struct Glyphs {
  int w = 0, h = 0;
  std::vector<uint8_t> alpha;
};

Glyphs Render(TTF_Font* font, const std::string& text) {
  Glyphs g;
  SDL_Color white{255, 255, 255, 255};
  SDL_Surface* s = TTF_RenderUTF8_Blended(font, text.c_str(), white);
  if (!s) return g;
  SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(s);
  if (!c) return g;
  g.w = c->w;
  g.h = c->h;
  g.alpha.resize(static_cast<size_t>(g.w) * g.h);
  for (int y = 0; y < g.h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(c->pixels) + y * c->pitch);
    for (int x = 0; x < g.w; ++x) g.alpha[static_cast<size_t>(y) * g.w + x] = static_cast<uint8_t>(row[x] >> 24);
  }
  SDL_FreeSurface(c);
  return g;
}

// Words laid into lines no wider than `width`.
std::vector<std::string> Wrap(TTF_Font* font, const std::string& text, int width) {
  std::vector<std::string> lines;
  std::string line;
  size_t i = 0;
  while (i < text.size()) {
    size_t j = text.find(' ', i);
    if (j == std::string::npos) j = text.size();
    const std::string word = text.substr(i, j - i);
    const std::string candidate = line.empty() ? word : line + " " + word;
    int w = 0, h = 0;
    TTF_SizeUTF8(font, candidate.c_str(), &w, &h);
    if (w > width && !line.empty()) {
      lines.push_back(line);
      line = word;
    } else {
      line = candidate;
    }
    i = j + 1;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

struct Rgb {
  uint8_t r, g, b;
};

class Canvas {
 public:
  Canvas() : px_(static_cast<size_t>(kWidth) * kHeight * 3) {}
  void Fill(Rgb c) {
    for (size_t i = 0; i < px_.size(); i += 3) {
      px_[i] = c.r;
      px_[i + 1] = c.g;
      px_[i + 2] = c.b;
    }
  }
  void Blend(const Glyphs& g, int x0, int y0, Rgb c) {
    for (int y = 0; y < g.h; ++y) {
      const int py = y0 + y;
      if (py < 0 || py >= kHeight) continue;
      for (int x = 0; x < g.w; ++x) {
        const int px = x0 + x;
        if (px < 0 || px >= kWidth) continue;
        const int a = g.alpha[static_cast<size_t>(y) * g.w + x];
        if (!a) continue;
        uint8_t* p = &px_[(static_cast<size_t>(py) * kWidth + px) * 3];
        p[0] = static_cast<uint8_t>((c.r * a + p[0] * (255 - a)) / 255);
        p[1] = static_cast<uint8_t>((c.g * a + p[1] * (255 - a)) / 255);
        p[2] = static_cast<uint8_t>((c.b * a + p[2] * (255 - a)) / 255);
      }
    }
  }
  const uint8_t* Data() const { return px_.data(); }

 private:
  std::vector<uint8_t> px_;
};

Rgb Background(int segment) {
  if (segment < 0) return {24, 24, 24};
  // Hues spread around the wheel, dark enough for white text.
  const double h = std::fmod(segment * 0.381966, 1.0) * 6;
  const int i = static_cast<int>(h);
  const double f = h - i;
  const double v = 0.45, s = 0.7;
  const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  double r = v, g = t, b = p;
  switch (i % 6) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    default: r = v, g = p, b = q; break;
  }
  return {static_cast<uint8_t>(r * 255), static_cast<uint8_t>(g * 255), static_cast<uint8_t>(b * 255)};
}

struct Writer {
  AVFormatContext* fmt = nullptr;
  AVCodecContext* venc = nullptr;
  AVCodecContext* aenc = nullptr;
  AVStream* vst = nullptr;
  AVStream* ast = nullptr;
  AVPacket* pkt = nullptr;
  ~Writer() {
    av_packet_free(&pkt);
    avcodec_free_context(&venc);
    avcodec_free_context(&aenc);
    if (fmt) {
      if (fmt->pb) avio_closep(&fmt->pb);
      avformat_free_context(fmt);
    }
  }
  void Drain(AVCodecContext* enc, AVStream* st) {
    for (;;) {
      const int r = avcodec_receive_packet(enc, pkt);
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return;
      Check(r, "encode");
      av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
      pkt->stream_index = st->index;
      Check(av_interleaved_write_frame(fmt, pkt), "write");
    }
  }
};

void Generate(const std::string& out_path, const std::string& font_path) {
  av_log_set_level(AV_LOG_ERROR);
  if (TTF_Init() != 0) throw std::runtime_error(std::string("TTF_Init: ") + TTF_GetError());
  struct TtfQuit {
    ~TtfQuit() { TTF_Quit(); }
  } ttf_quit;
  TTF_Font* big = TTF_OpenFont(font_path.c_str(), 88);
  TTF_Font* small = TTF_OpenFont(font_path.c_str(), 13);
  if (!big || !small) throw std::runtime_error("cannot open the font " + font_path);
  struct FontClose {
    TTF_Font* a;
    TTF_Font* b;
    ~FontClose() {
      TTF_CloseFont(a);
      TTF_CloseFont(b);
    }
  } font_close{big, small};

  const std::vector<Segment> segments = Segments();
  // For each frame: the segments that contain it, innermost (shortest) first.
  auto containing = [&](int frame) {
    std::vector<int> v;
    for (size_t k = 0; k < segments.size(); ++k)
      if (frame >= segments[k].start && frame <= segments[k].end) v.push_back(static_cast<int>(k));
    std::sort(v.begin(), v.end(), [&](int a, int b) {
      return segments[a].end - segments[a].start < segments[b].end - segments[b].start;
    });
    return v;
  };
  // Captions, rendered once for each set of segments.
  std::map<std::vector<int>, std::vector<Glyphs>> captions;
  auto caption = [&](const std::vector<int>& set) -> const std::vector<Glyphs>& {
    auto it = captions.find(set);
    if (it != captions.end()) return it->second;
    std::vector<Glyphs> lines;
    if (set.empty()) {
      lines.push_back(Render(small, "No segment"));
    } else {
      for (int k : set) {
        const Segment& s = segments[static_cast<size_t>(k)];
        std::string text = "Segment " + std::to_string(s.start) + "-" + std::to_string(s.end) + ": command";
        if (s.commands.size() > 1) text += "s";
        for (int32_t c : s.commands) text += " " + std::to_string(c);
        for (const auto& line : Wrap(small, text, kWidth - 16)) lines.push_back(Render(small, line));
      }
    }
    return captions.emplace(set, std::move(lines)).first->second;
  };
  Glyphs digits[10];
  for (int d = 0; d < 10; ++d) digits[d] = Render(big, std::string(1, static_cast<char>('0' + d)));

  Writer w;
  Check(avformat_alloc_output_context2(&w.fmt, nullptr, "avi", out_path.c_str()), "output");
  const AVCodec* vcodec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
  const AVCodec* acodec = avcodec_find_encoder(AV_CODEC_ID_ADPCM_IMA_WAV);
  if (!vcodec || !acodec) throw std::runtime_error("encoder missing");
  w.venc = avcodec_alloc_context3(vcodec);
  w.venc->width = kWidth;
  w.venc->height = kHeight;
  w.venc->pix_fmt = AV_PIX_FMT_YUVJ420P;
  w.venc->time_base = AVRational{1, kFps};
  w.venc->framerate = AVRational{kFps, 1};
  w.venc->flags |= AV_CODEC_FLAG_QSCALE;
  w.venc->global_quality = kQuality;
  w.venc->thread_count = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  w.venc->thread_type = FF_THREAD_FRAME;
  Check(avcodec_open2(w.venc, vcodec, nullptr), "open video encoder");
  w.vst = avformat_new_stream(w.fmt, nullptr);
  Check(avcodec_parameters_from_context(w.vst->codecpar, w.venc), "video parameters");
  w.vst->time_base = w.venc->time_base;

  w.aenc = avcodec_alloc_context3(acodec);
  w.aenc->sample_rate = kRate;
  w.aenc->sample_fmt = acodec->sample_fmts[0];
  av_channel_layout_default(&w.aenc->ch_layout, 1);
  w.aenc->time_base = AVRational{1, kRate};
  Check(avcodec_open2(w.aenc, acodec, nullptr), "open audio encoder");
  w.ast = avformat_new_stream(w.fmt, nullptr);
  Check(avcodec_parameters_from_context(w.ast->codecpar, w.aenc), "audio parameters");
  w.ast->time_base = w.aenc->time_base;

  Check(avio_open(&w.fmt->pb, out_path.c_str(), AVIO_FLAG_WRITE), "open file");
  Check(avformat_write_header(w.fmt, nullptr), "header");
  w.pkt = av_packet_alloc();

  AVFrame* frame = av_frame_alloc();
  frame->format = w.venc->pix_fmt;
  frame->width = kWidth;
  frame->height = kHeight;
  Check(av_frame_get_buffer(frame, 0), "frame");
  AVFrame* aframe = av_frame_alloc();
  aframe->format = w.aenc->sample_fmt;
  aframe->sample_rate = kRate;
  av_channel_layout_copy(&aframe->ch_layout, &w.aenc->ch_layout);
  aframe->nb_samples = w.aenc->frame_size;
  Check(av_frame_get_buffer(aframe, 0), "audio frame");
  struct FramesFree {
    AVFrame** a;
    AVFrame** b;
    ~FramesFree() {
      av_frame_free(a);
      av_frame_free(b);
    }
  } frames_free{&frame, &aframe};
  SwsContext* sws = sws_getContext(kWidth, kHeight, AV_PIX_FMT_RGB24, kWidth, kHeight, AV_PIX_FMT_YUVJ420P,
                                   SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!sws) throw std::runtime_error("converter");
  struct SwsFree {
    SwsContext* s;
    ~SwsFree() { sws_freeContext(s); }
  } sws_free{sws};

  // The sound: the innermost segment's note (a semitone apart from one segment to the next
  // by start), silence outside every segment, a short tick at each whole second.
  std::vector<int16_t> pending;  // samples waiting for a whole ADPCM block
  int64_t sound_pts = 0;
  double phase = 0;
  auto encode_sound = [&](bool flush) {
    const int block = w.aenc->frame_size;
    while (static_cast<int>(pending.size()) >= block || (flush && !pending.empty())) {
      Check(av_frame_make_writable(aframe), "writable");
      const int n = std::min<int>(block, static_cast<int>(pending.size()));
      auto* dst = reinterpret_cast<int16_t*>(aframe->data[0]);
      std::copy(pending.begin(), pending.begin() + n, dst);
      std::fill(dst + n, dst + block, int16_t{0});
      aframe->pts = sound_pts;
      sound_pts += block;
      Check(avcodec_send_frame(w.aenc, aframe), "encode sound");
      w.Drain(w.aenc, w.ast);
      pending.erase(pending.begin(), pending.begin() + n);
    }
  };

  Canvas canvas;
  for (int f = 0; f < kFrames; ++f) {
    const std::vector<int> set = containing(f);
    const int inner = set.empty() ? -1 : set.front();
    canvas.Fill(Background(inner));
    // The frame number, large, in the upper half.
    const std::string number = std::to_string(f);
    int total = 0;
    for (char c : number) total += digits[c - '0'].w;
    int x = (kWidth - total) / 2;
    for (char c : number) {
      canvas.Blend(digits[c - '0'], x, 24, Rgb{255, 255, 255});
      x += digits[c - '0'].w;
    }
    // The caption, from the bottom up.
    const auto& lines = caption(set);
    int y = kHeight - 8 - static_cast<int>(lines.size()) * 15;
    for (const auto& line : lines) {
      canvas.Blend(line, (kWidth - line.w) / 2, y, Rgb{255, 240, 160});
      y += 15;
    }
    Check(av_frame_make_writable(frame), "writable");
    const uint8_t* src[1] = {canvas.Data()};
    const int stride[1] = {kWidth * 3};
    sws_scale(sws, src, stride, 0, kHeight, frame->data, frame->linesize);
    frame->pts = f;
    frame->quality = kQuality;
    Check(avcodec_send_frame(w.venc, frame), "encode picture");
    w.Drain(w.venc, w.vst);

    const double freq = inner < 0 ? 0 : 220.0 * std::pow(2.0, inner / 12.0);
    for (int i = 0; i < kSamplesPerFrame; ++i) {
      const int in_second = (f % kFps) * kSamplesPerFrame + i;
      double v = freq > 0 ? 0.25 * std::sin(phase) : 0;
      phase += 2 * kPi * freq / kRate;
      if (phase > 2 * kPi) phase -= 2 * kPi;
      if (in_second < kRate / 50) v += 0.3 * std::sin(2 * kPi * 1760.0 * in_second / kRate);
      pending.push_back(static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32000)));
    }
    encode_sound(false);
  }
  encode_sound(true);
  Check(avcodec_send_frame(w.venc, nullptr), "flush video");
  w.Drain(w.venc, w.vst);
  Check(avcodec_send_frame(w.aenc, nullptr), "flush sound");
  w.Drain(w.aenc, w.ast);
  Check(av_write_trailer(w.fmt), "trailer");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s OUTPUT.avi FONT.ttf\n", argv[0]);
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path out(argv[1]);
  const fs::path tmp = out.string() + ".part";
  try {
    fs::create_directories(out.parent_path());
    Generate(tmp.string(), argv[2]);
    fs::rename(tmp, out);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tavro_make_intro: %s\n", e.what());
    std::error_code ec;
    fs::remove(tmp, ec);
    return 1;
  }
  return 0;
}
