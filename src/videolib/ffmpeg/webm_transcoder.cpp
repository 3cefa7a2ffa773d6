// The title's video as WebM for the browser edition's <video> element.
#include "videolib/ffmpeg/webm_transcoder.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "videolib/ffmpeg/av_ptrs.h"
#include "videolib/ffmpeg/media_file.h"

namespace tavro::platform {
namespace {


// The encoders' settings. VP9 in libvpx's real-time mode at its fastest setting: the
// pictures are small (320 x 240 on the title's disc) and the transcode runs once, but a
// 45-minute video must not take an hour. Opus at 48 kHz, the rate it works at.
constexpr int64_t kVideoBitRate = 320'000;
constexpr const char* kVp9Speed = "8";
constexpr int kEncoderThreads = 4;
constexpr int kOpusRate = 48000;
constexpr int64_t kOpusBitRate = 48'000;
constexpr int64_t kProgressEveryFrames = 2000;

std::string AvError(int e) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(e, buf, sizeof buf);
  return buf;
}

// The file is closed first, since its handle lives in the context being freed. The handle is null
// when opening stopped before avio_open.
struct OutputFreer {
  void operator()(AVFormatContext* c) const {
    if (c && c->pb && !(c->oformat->flags & AVFMT_NOFILE)) avio_closep(&c->pb);
    avformat_free_context(c);
  }
};
struct FifoFreer {
  void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};

// One object serves one run, as frame numbers and the sound's clock carry on from call to call.
// The input opens first because the encoders take size, rate and channels from its decoders.
// Packets then go through decoder, converter, encoder and muxer, and at the end the stages are
// emptied in that same order.
class Transcoder {
 public:
  Transcoder(WebmResult& result, std::string& error, const std::function<void(int64_t)>& progress)
      : result_(result), error_(error), progress_(progress) {}

  bool Run(const std::string& in, const std::string& out) {
    return OpenInput(in) && OpenOutput(out) && Pump() && Finish();
  }

 private:
  // Returns false in every case, so a caller can report and leave in one statement; with e at 0 no
  // library text is added.
  bool Fail(const std::string& what, int e = 0) {
    error_ = e ? what + ": " + AvError(e) : what;
    return false;
  }

  bool OpenInput(const std::string& path) {
    // The title's own way of opening its video: an AVI, this file and no other. A disc
    // file that is really a playlist naming other files is refused, not transcoded.
    media_ = MediaFile::Open(path);
    if (!media_) return Fail("cannot open " + path + " as an AVI video");
    in_ = media_->Format();
    vi_ = media_->VideoIndex();
    const AVStream* vs = in_->streams[vi_];
    // The average rate is preferred; the stream's r_frame_rate stands in when it is unset. All
    // frame numbers are derived from this rate, so without one the run ends.
    rate_ = vs->avg_frame_rate.num > 0 && vs->avg_frame_rate.den > 0 ? vs->avg_frame_rate : vs->r_frame_rate;
    if (rate_.num <= 0 || rate_.den <= 0) return Fail(path + " does not say its frame rate");
    vdec_ = media_->VideoDecoder();
    ai_ = media_->AudioIndex();  // -1: no sound, or none a decoder reads: the pictures alone
    adec_ = media_->AudioDecoder();
    for (unsigned i = 0; i < in_->nb_streams; ++i)
      in_->streams[i]->discard = (static_cast<int>(i) == vi_ || static_cast<int>(i) == ai_) ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    return true;
  }

  // The order matters: each encoder is opened before its stream copies the parameters, and both
  // streams exist before the header is written.
  bool OpenOutput(const std::string& path) {
    AVFormatContext* raw = nullptr;
    if (int e = avformat_alloc_output_context2(&raw, nullptr, "webm", path.c_str()); e < 0 || !raw)
      return Fail("cannot make " + path, e);
    // out_ owns the context from here on; raw stays as a plain alias.
    out_.reset(raw);

    const AVCodec* vp9 = avcodec_find_encoder_by_name("libvpx-vp9");
    if (!vp9) return Fail("this FFmpeg has no VP9 encoder (libvpx-vp9)");
    venc_.reset(avcodec_alloc_context3(vp9));
    venc_->width = vdec_->width;
    venc_->height = vdec_->height;
    venc_->sample_aspect_ratio = vdec_->sample_aspect_ratio;
    venc_->pix_fmt = AV_PIX_FMT_YUV420P;
    venc_->color_range = AVCOL_RANGE_MPEG;
    // One tick is one frame, so a picture's pts is simply its number: at 25 frames a second, pts
    // 50 is second 2.
    venc_->time_base = AVRational{rate_.den, rate_.num};
    venc_->framerate = rate_;
    // One second in whole frames: 30000/1001 gives 30. The floor of 1 covers rates below half a
    // frame a second.
    key_every_ = std::max<int64_t>(1, std::llround(av_q2d(rate_)));
    venc_->gop_size = static_cast<int>(key_every_);
    venc_->keyint_min = static_cast<int>(key_every_);
    venc_->bit_rate = kVideoBitRate;
    venc_->thread_count = kEncoderThreads;
    // Must be set before the encoder opens, which is when it makes the header data the muxer
    // stores.
    if (out_->oformat->flags & AVFMT_GLOBALHEADER) venc_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(venc_->priv_data, "deadline", "realtime", 0);
    av_opt_set(venc_->priv_data, "cpu-used", kVp9Speed, 0);
    av_opt_set_int(venc_->priv_data, "row-mt", 1, 0);
    // Every frame is encoded and shown: no hidden reference frames, none dropped.
    av_opt_set_int(venc_->priv_data, "lag-in-frames", 0, 0);
    av_opt_set_int(venc_->priv_data, "auto-alt-ref", 0, 0);
    if (int e = avcodec_open2(venc_.get(), vp9, nullptr); e < 0) return Fail("cannot start the VP9 encoder", e);
    vst_ = avformat_new_stream(raw, nullptr);
    avcodec_parameters_from_context(vst_->codecpar, venc_.get());
    // Only a wish: avformat_write_header may choose another time base, which is why WritePackets
    // rescales each packet.
    vst_->time_base = venc_->time_base;
    vst_->avg_frame_rate = rate_;

    if (ai_ >= 0) {
      const AVCodec* opus = avcodec_find_encoder_by_name("libopus");
      if (!opus) return Fail("this FFmpeg has no Opus encoder (libopus)");
      aenc_.reset(avcodec_alloc_context3(opus));
      // Mono stays mono, and more than two channels are mixed down to stereo.
      const int channels = std::min(adec_->ch_layout.nb_channels, 2);
      av_channel_layout_default(&aenc_->ch_layout, std::max(channels, 1));
      aenc_->sample_rate = kOpusRate;
      // Interleaved samples lie in a single plane, so Resample and EncodeSound can pass one buffer
      // pointer. A planar format would need one per channel.
      aenc_->sample_fmt = AV_SAMPLE_FMT_FLT;
      aenc_->bit_rate = kOpusBitRate;
      aenc_->time_base = AVRational{1, kOpusRate};
      if (out_->oformat->flags & AVFMT_GLOBALHEADER) aenc_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
      if (int e = avcodec_open2(aenc_.get(), opus, nullptr); e < 0) return Fail("cannot start the Opus encoder", e);
      ast_ = avformat_new_stream(raw, nullptr);
      avcodec_parameters_from_context(ast_->codecpar, aenc_.get());
      ast_->time_base = aenc_->time_base;
      SwrContext* swr = nullptr;
      // swr_ takes the converter over only once it is initialised; until then a failure has to
      // free it here.
      if (swr_alloc_set_opts2(&swr, &aenc_->ch_layout, aenc_->sample_fmt, kOpusRate, &adec_->ch_layout,
                              adec_->sample_fmt, adec_->sample_rate, 0, nullptr) < 0 ||
          swr_init(swr) < 0) {
        swr_free(&swr);
        return Fail("cannot convert the video's sound");
      }
      swr_.reset(swr);
      // Room for one second to begin with; av_audio_fifo_write enlarges it when needed.
      fifo_.reset(av_audio_fifo_alloc(aenc_->sample_fmt, aenc_->ch_layout.nb_channels, kOpusRate));
      afr_ = av::NewFrame();
    }

    // Opened only after the encoders have started, so a missing encoder does not cost an existing
    // file its contents.
    if (int e = avio_open(&raw->pb, path.c_str(), AVIO_FLAG_WRITE); e < 0) return Fail("cannot write " + path, e);
    if (int e = avformat_write_header(raw, nullptr); e < 0) return Fail("cannot write " + path, e);
    return true;
  }

  bool Pump() {
    av::PacketPtr pkt = av::NewPacket();
    av::FramePtr frame = av::NewFrame();
    for (;;) {
      int e = av_read_frame(in_, pkt.get());
      if (e == AVERROR_EOF) break;
      if (e < 0) return Fail("cannot read the video", e);
      if (pkt->stream_index == vi_) {
        // A packet the decoder rejects is passed over and the run goes on. After an accepted one
        // the decoder is drained at once, so it has room for the next.
        if (avcodec_send_packet(vdec_, pkt.get()) >= 0 && !DrainVideo(frame.get())) return false;
      } else if (pkt->stream_index == ai_) {
        if (avcodec_send_packet(adec_, pkt.get()) >= 0 && !DrainAudio(frame.get())) return false;
      }
      av_packet_unref(pkt.get());
    }
    // A null packet marks the end of the input and makes the decoder give out the frames it still
    // holds.
    avcodec_send_packet(vdec_, nullptr);
    if (!DrainVideo(frame.get())) return false;
    if (adec_) {
      avcodec_send_packet(adec_, nullptr);
      if (!DrainAudio(frame.get())) return false;
    }
    return true;
  }

  // Takes frames until the decoder has none ready, and turns each timestamp into a frame number
  // counted from the first picture.
  bool DrainVideo(AVFrame* frame) {
    while (avcodec_receive_frame(vdec_, frame) >= 0) {
      int64_t ts = frame->best_effort_timestamp;
      if (ts == AV_NOPTS_VALUE) ts = next_guess_;
      if (zero_ts_ == AV_NOPTS_VALUE) zero_ts_ = ts;
      const AVRational tb = in_->streams[vi_]->time_base;
      // Where the next picture should lie if it has no timestamp: at 25 frames a second and a time
      // base of 1/1000, 40 further on. At least 1, so that the guess advances even in a coarse
      // time base.
      next_guess_ = ts + std::max<int64_t>(1, av_rescale_q(1, AVRational{rate_.den, rate_.num}, tb));
      // The frame's number: its time in frames from the first. A frame on the same number
      // as the one before (a duplicate timestamp) is not a frame of its own.
      const int64_t n = av_rescale_q_rnd(ts - zero_ts_, tb, AVRational{rate_.den, rate_.num}, AV_ROUND_NEAR_INF);
      // last_frame starts at -1, so picture 0 passes. At 25 frames a second, times of 0, 40, 41
      // and 120 ms give 0, 1, 1 and 3: the third picture is dropped and number 2 stays a gap. The
      // encoder thus gets strictly rising pts.
      if (n <= result_.last_frame) {
        av_frame_unref(frame);
        continue;
      }
      if (!EncodePicture(frame, n)) return false;
      av_frame_unref(frame);
    }
    return true;
  }

  bool EncodePicture(const AVFrame* in, int64_t n) {
    if (!yuv_) {
      yuv_ = av::NewFrame();
      yuv_->format = AV_PIX_FMT_YUV420P;
      yuv_->width = venc_->width;
      yuv_->height = venc_->height;
      if (av_frame_get_buffer(yuv_.get(), 0) < 0) return Fail("out of memory");
    }
    // The encoder may still hold a reference to the last picture's buffer; this gives yuv_ a
    // buffer of its own before it is drawn over.
    if (av_frame_make_writable(yuv_.get()) < 0) return Fail("out of memory");
    auto src = static_cast<AVPixelFormat>(in->format);
    // Motion JPEG pictures are full range; the WebM carries the usual limited range.
    const bool full = in->color_range == AVCOL_RANGE_JPEG || src == AV_PIX_FMT_YUVJ420P ||
                      src == AV_PIX_FMT_YUVJ422P || src == AV_PIX_FMT_YUVJ444P;
    // The range is given to the scaler below; the J formats only said it again.
    if (src == AV_PIX_FMT_YUVJ420P) src = AV_PIX_FMT_YUV420P;
    else if (src == AV_PIX_FMT_YUVJ422P) src = AV_PIX_FMT_YUV422P;
    else if (src == AV_PIX_FMT_YUVJ444P) src = AV_PIX_FMT_YUV444P;
    // The scaler is kept from picture to picture and rebuilt when the source's size or format
    // changes. Its output keeps the encoder's size, which is fixed once opened.
    if (!sws_ || in->width != sws_w_ || in->height != sws_h_ || src != sws_fmt_) {
      sws_.reset(sws_getContext(in->width, in->height, src, venc_->width, venc_->height, AV_PIX_FMT_YUV420P,
                                SWS_BICUBIC, nullptr, nullptr, nullptr));
      if (!sws_) return Fail("cannot convert the video's pictures");
      const int* coefficients = sws_getCoefficients(in->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_ITU601);
      // Both sides use the same coefficients, so the colour matrix is kept and the range alone may
      // change. Brightness 0 and 1 << 16 for contrast and saturation (1.0 in 16.16 fixed point)
      // leave the picture as it is.
      sws_setColorspaceDetails(sws_.get(), coefficients, full ? 1 : 0, coefficients, 0, 0, 1 << 16, 1 << 16);
      sws_w_ = in->width;
      sws_h_ = in->height;
      sws_fmt_ = src;
    }
    sws_scale(sws_.get(), in->data, in->linesize, 0, in->height, yuv_->data, yuv_->linesize);
    yuv_->pts = n;
    // A key frame at least every second of the video's time, gaps in the frames included.
    if (n >= next_key_) {
      yuv_->pict_type = AV_PICTURE_TYPE_I;
      // Counted from the key frame just made: with 25 frames a second and pictures 0, 24 and 30,
      // the keys are 0 and 30, and the next is due at 55.
      next_key_ = n + key_every_;
    } else {
      // yuv_ is reused, so a key frame's mark would otherwise stay on the pictures after it.
      yuv_->pict_type = AV_PICTURE_TYPE_NONE;
    }
    if (int e = avcodec_send_frame(venc_.get(), yuv_.get()); e < 0) return Fail("cannot encode frame " + std::to_string(n), e);
    // DrainVideo compares the next number with this one, so it moves only once the encoder has
    // taken the picture.
    result_.last_frame = n;
    ++result_.frames;
    if (progress_ && result_.frames % kProgressEveryFrames == 0) progress_(n);
    return WritePackets(venc_.get(), vst_);
  }

  bool DrainAudio(AVFrame* frame) {
    while (avcodec_receive_frame(adec_, frame) >= 0) {
      // Timestamps set the start alone; from then on the clock counts the samples encoded.
      if (audio_next_pts_ == AV_NOPTS_VALUE) {
        // The sound starts where its first samples lie against the first picture.
        int64_t ts = frame->best_effort_timestamp;
        const AVRational vtb = in_->streams[vi_]->time_base;
        const int64_t zero = zero_ts_ == AV_NOPTS_VALUE ? 0 : av_rescale_q(zero_ts_, vtb, in_->streams[ai_]->time_base);
        // In 48 kHz samples: sound beginning half a second after the first picture starts at
        // 24000. Sound from before the picture is set to 0, as is sound without a timestamp.
        audio_next_pts_ = ts == AV_NOPTS_VALUE ? 0
                                               : std::max<int64_t>(0, av_rescale_q(ts - zero, in_->streams[ai_]->time_base,
                                                                                   AVRational{1, kOpusRate}));
      }
      if (!Resample(frame)) return false;
      av_frame_unref(frame);
      if (!EncodeSound(false)) return false;
    }
    return true;
  }

  // Converts one decoded frame and queues it in the FIFO; with null it fetches the samples the
  // resampler still holds back.
  bool Resample(const AVFrame* in) {
    // An upper limit that includes held-back samples: 1024 at 22050 Hz become about 2229. What
    // swr_convert returns is the real count, and only that many are queued.
    const int most = swr_get_out_samples(swr_.get(), in ? in->nb_samples : 0);
    if (most <= 0) return true;
    uint8_t* buf = nullptr;
    if (av_samples_alloc(&buf, nullptr, aenc_->ch_layout.nb_channels, most, aenc_->sample_fmt, 0) < 0)
      return Fail("out of memory");
    const int got = swr_convert(swr_.get(), &buf, most, in ? const_cast<const uint8_t**>(in->extended_data) : nullptr,
                                in ? in->nb_samples : 0);
    if (got > 0) av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(&buf), got);
    av_freep(&buf);
    return true;
  }

  // The encoder wants frames of a fixed size, whatever the decoder delivers. With 2229 samples
  // queued and a size of 960, two frames go out and 309 samples wait for more; with flush they go
  // out as a short frame, which is allowed only at the end.
  bool EncodeSound(bool flush) {
    const int size = aenc_->frame_size > 0 ? aenc_->frame_size : 960;
    while (av_audio_fifo_size(fifo_.get()) >= size || (flush && av_audio_fifo_size(fifo_.get()) > 0)) {
      const int n = std::min(size, av_audio_fifo_size(fifo_.get()));
      // The encoder may keep the previous buffer, so each round drops this reference and allocates
      // anew. The unref also clears the fields, which is why they are all set again.
      av_frame_unref(afr_.get());
      afr_->nb_samples = n;
      afr_->format = aenc_->sample_fmt;
      afr_->sample_rate = kOpusRate;
      av_channel_layout_copy(&afr_->ch_layout, &aenc_->ch_layout);
      if (av_frame_get_buffer(afr_.get(), 0) < 0) return Fail("out of memory");
      av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(afr_->data), n);
      afr_->pts = audio_next_pts_;
      audio_next_pts_ += n;
      result_.sound_samples += n;
      if (int e = avcodec_send_frame(aenc_.get(), afr_.get()); e < 0) return Fail("cannot encode the sound", e);
      if (!WritePackets(aenc_.get(), ast_)) return false;
    }
    return true;
  }

  // Runs after each frame sent, until the encoder asks for more input (EAGAIN) or is fully flushed
  // (EOF); both count as success.
  bool WritePackets(AVCodecContext* enc, AVStream* st) {
    av::PacketPtr pkt = av::NewPacket();
    for (;;) {
      int e = avcodec_receive_packet(enc, pkt.get());
      if (e == AVERROR(EAGAIN) || e == AVERROR_EOF) return true;
      if (e < 0) return Fail("cannot encode", e);
      // From the encoder's ticks to the stream's: frame 50 at 1/25 becomes 2000 in a time base of
      // 1/1000.
      av_packet_rescale_ts(pkt.get(), enc->time_base, st->time_base);
      pkt->stream_index = st->index;
      // The muxer holds packets back to order sound and pictures by time. It takes over the
      // packet's reference and leaves pkt blank for the next round.
      if (int w = av_interleaved_write_frame(out_.get(), pkt.get()); w < 0) return Fail("cannot write the WebM", w);
    }
  }

  bool Finish() {
    if (aenc_) {
      // The resampler's rest must reach the FIFO before the FIFO is emptied, and both come before
      // the encoder is told of the end, after which it takes no more frames.
      if (!Resample(nullptr) || !EncodeSound(true)) return false;
      avcodec_send_frame(aenc_.get(), nullptr);
      if (!WritePackets(aenc_.get(), ast_)) return false;
    }
    avcodec_send_frame(venc_.get(), nullptr);
    if (!WritePackets(venc_.get(), vst_)) return false;
    // Also writes out the packets still waiting to be interleaved, so both encoders must be
    // flushed by now.
    if (int e = av_write_trailer(out_.get()); e < 0) return Fail("cannot finish the WebM", e);
    if (result_.frames == 0) return Fail("the video has no pictures");
    result_.rate_num = rate_.num;
    result_.rate_den = rate_.den;
    return true;
  }

  // These three are the caller's and must outlive the object.
  WebmResult& result_;
  std::string& error_;
  const std::function<void(int64_t)>& progress_;
  std::unique_ptr<MediaFile> media_;
  AVFormatContext* in_ = nullptr;  // media_'s
  std::unique_ptr<AVFormatContext, OutputFreer> out_;
  int vi_ = -1, ai_ = -1;
  AVRational rate_{0, 1};
  AVCodecContext* vdec_ = nullptr;  // media_'s
  AVCodecContext* adec_ = nullptr;
  av::CodecPtr venc_, aenc_;
  AVStream* vst_ = nullptr;
  AVStream* ast_ = nullptr;
  av::SwsPtr sws_;
  int sws_w_ = 0, sws_h_ = 0;
  AVPixelFormat sws_fmt_ = AV_PIX_FMT_NONE;
  av::FramePtr yuv_, afr_;
  av::SwrPtr swr_;
  std::unique_ptr<AVAudioFifo, FifoFreer> fifo_;
  // The first picture's timestamp, in the video stream's time base like next_guess_; next_key_ and
  // key_every_ count frames, audio_next_pts_ counts 48 kHz samples.
  int64_t zero_ts_ = AV_NOPTS_VALUE;
  int64_t next_guess_ = 0;
  int64_t next_key_ = 0;
  int64_t key_every_ = 1;
  int64_t audio_next_pts_ = AV_NOPTS_VALUE;
};

}  // namespace

bool TranscodeToWebm(const std::string& in, const std::string& out, WebmResult& result, std::string& error,
                     const std::function<void(int64_t)>& progress) {
  // Errors are reported by what this returns; the libraries' own chatter only on request.
  if (!std::getenv("TAVRO_FFMPEG_LOG")) av_log_set_level(AV_LOG_QUIET);
  // Clears an earlier run's numbers; DrainVideo relies on last_frame being -1 at the start.
  result = WebmResult{};
  Transcoder t(result, error, progress);
  return t.Run(in, out);
}

}  // namespace tavro::platform
