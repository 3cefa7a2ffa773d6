#include "videolib/ffmpeg/media_file.h"

#include <algorithm>
#include <cstring>
#include <thread>

extern "C" {
#include <libavutil/intreadwrite.h>
}

#include "system/files.h"

namespace tavro::platform {

namespace {

av::CodecPtr OpenDecoder(const AVStream* st, bool threads) {
  const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
  if (!codec) return nullptr;
  av::CodecPtr ctx(avcodec_alloc_context3(codec));
  if (!ctx || avcodec_parameters_to_context(ctx.get(), st->codecpar) < 0) return nullptr;
  ctx->pkt_timebase = st->time_base;
  // The same pictures on every machine, the page's included (FFmpeg built without its
  // processor-specific code): the decoders' exact paths and the plain inverse DCT, which
  // the vector versions of some processors round differently.
  ctx->flags |= AV_CODEC_FLAG_BITEXACT;
  ctx->idct_algo = FF_IDCT_SIMPLE;
  if (threads) {
    // Codecs that can use more than one thread get two: the title's thread and the decode
    // thread already share a two-core machine.
    ctx->thread_count = static_cast<int>(std::min(2u, std::max(1u, std::thread::hardware_concurrency())));
    ctx->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
  }
  if (avcodec_open2(ctx.get(), codec, nullptr) < 0) return nullptr;
  return ctx;
}

bool ValidRate(AVRational r) { return r.num > 0 && r.den > 0; }

// The colour table that follows an 8-bit picture's header in the stream format, which
// the container keeps as the stream's extra data (before a "BottomUp" mark it may add).
std::vector<uint8_t> PaletteOfHeader(const AVCodecParameters* par) {
  if (par->bits_per_coded_sample <= 0 || par->bits_per_coded_sample > 8 || !par->extradata) return {};
  int size = par->extradata_size;
  static constexpr char kMark[] = "BottomUp";
  if (size >= 9 && std::memcmp(par->extradata + size - 9, kMark, 9) == 0) size -= 9;
  const int entries = std::min(1 << par->bits_per_coded_sample, size / 4);
  if (entries <= 0) return {};
  const uint8_t* table = par->extradata + size - 4 * entries;
  std::vector<uint8_t> palette(AVPALETTE_SIZE, 0);
  for (int i = 0; i < entries; ++i) {
    const uint32_t bgr = AV_RL32(table + 4 * i);  // blue, green, red, unused
    const uint32_t argb = 0xFF000000u | (bgr & 0x00FFFFFFu);
    std::memcpy(palette.data() + 4 * i, &argb, 4);
  }
  return palette;
}

// Opens the title's video as an AVI and nothing else: FFmpeg's AVI demuxer only, and of
// its protocols only "file", for the input and for anything a demuxer would open from it.
// So a disc file that is really a playlist or a concat script naming other files (outside
// the title, by absolute path, by URL) is refused, as any unreadable video is, and no other
// file is ever read. With `pb` (the caller's own reading, e.g. from inside an image), no
// protocol is opened at all and `url` only names the input. *ctx is freed on failure, as
// avformat_open_input does.
int OpenAviInput(AVFormatContext** ctx, const std::string& url, AVIOContext* pb) {
  const AVInputFormat* avi = av_find_input_format("avi");
  if (!avi) {
    avformat_free_context(*ctx);
    *ctx = nullptr;
    return AVERROR_DEMUXER_NOT_FOUND;
  }
  if (pb) {
    (*ctx)->pb = pb;
    (*ctx)->flags |= AVFMT_FLAG_CUSTOM_IO;
  }
  AVDictionary* options = nullptr;
  av_dict_set(&options, "format_whitelist", "avi", 0);
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  // "file:" in front: a name such as "concat:a|b" or "http:x" is a file name too.
  const std::string name = pb ? url : "file:" + url;
  const int r = avformat_open_input(ctx, name.c_str(), avi, &options);
  av_dict_free(&options);
  return r;
}

}  // namespace

int MediaFile::InterruptCallback(void* opaque) {
  const auto* self = static_cast<const MediaFile*>(opaque);
  return self->abort_ && self->abort_->load() ? 1 : 0;
}

bool MediaFile::OpenContainer() {
  format_.reset();
  // The file (or its extent inside an image) is read through our own I/O context over a
  // descriptor of a regular file: a FIFO never blocks the open, a device is never read,
  // and no protocol is opened at all.
  io_ = ExtentIo::Open(source_, reads_);
  if (!io_) return false;
  AVFormatContext* raw = avformat_alloc_context();
  if (!raw) return false;
  if (ignore_index_) raw->flags |= AVFMT_FLAG_IGNIDX;
  raw->interrupt_callback.callback = &MediaFile::InterruptCallback;
  raw->interrupt_callback.opaque = this;
  io_->Attach(raw);
  if (OpenAviInput(&raw, source_.name, io_->Context()) < 0) return false;  // frees raw
  format_.reset(raw);
  if (avformat_find_stream_info(raw, nullptr) < 0) return false;
  return true;
}

std::unique_ptr<MediaFile> MediaFile::Open(const std::string& path) {
  // Discs copied from the title's platform may spell the name in another case.
  auto real = FindPathNoCase(path);
  return Open(VideoSource::File(real ? *real : path));
}

namespace {

// What the page fetches at least for a read that missed bytes, and how many such misses an
// open may have (its header, its index at the end, the first chunks: a few).
constexpr uint64_t kFetchBlock = uint64_t{1} << 20;
constexpr int kMaxOpenMisses = 64;
// How far past the reader's position the bytes must be there before the next read.
constexpr uint64_t kReadAhead = uint64_t{256} << 10;

}  // namespace

std::unique_ptr<MediaFile> MediaFile::Open(const VideoSource& source) {
  // In the browser the video (or the disc image) may still be on its way.
  if (!PrepareFile(source.file)) return nullptr;
  // A large file comes in blocks as it is read: an open that ran into bytes not there yet
  // is made again once the page has fetched them, also one that went on without them (the
  // container takes a missing index for none).
  for (int miss = 0;; ++miss) {
    std::optional<uint64_t> missing;
    auto m = OpenOnce(source, missing);
    if (!missing || miss == kMaxOpenMisses) return m;
    if (!PrepareBytes(source.file, *missing, *missing + kFetchBlock, *missing + kFetchBlock)) return nullptr;
  }
}

ExtentIo::Reads MediaFile::OpenReads(const std::string& path, uint64_t piece) {
  auto real = FindPathNoCase(path);
  const VideoSource source = VideoSource::File(real ? *real : path);
  ExtentIo::Reads reads;
  std::optional<uint64_t> missing;
  if (!OpenOnce(source, missing, &reads) || piece == 0) return {};
  for (auto& [from, to] : reads) {
    from -= from % piece;
    to += (piece - to % piece) % piece;
  }
  std::sort(reads.begin(), reads.end());
  ExtentIo::Reads merged;
  for (const auto& r : reads) {
    if (!merged.empty() && r.first <= merged.back().second) merged.back().second = std::max(merged.back().second, r.second);
    else merged.push_back(r);
  }
  return merged;
}

std::unique_ptr<MediaFile> MediaFile::OpenOnce(const VideoSource& source, std::optional<uint64_t>& missing,
                                               ExtentIo::Reads* reads) {
  std::unique_ptr<MediaFile> m(new MediaFile());
  m->reads_ = reads;
  m->source_ = source;
  m->path_ = source.file;
  struct NoteMissing {
    MediaFile* file;
    std::optional<uint64_t>& missing;
    ~NoteMissing() {
      if (file->io_) missing = file->io_->Missing();
    }
  } note{m.get(), missing};
  if (!m->OpenContainer()) return nullptr;
  AVFormatContext* fmt = m->format_.get();

  m->video_index_ = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (m->video_index_ < 0) return nullptr;
  AVStream* vs = fmt->streams[m->video_index_];
  m->video_decoder_ = OpenDecoder(vs, true);
  if (!m->video_decoder_) return nullptr;

  m->frame_rate_ = vs->avg_frame_rate;
  if (!ValidRate(m->frame_rate_)) m->frame_rate_ = vs->r_frame_rate;
  if (!ValidRate(m->frame_rate_)) m->frame_rate_ = av_inv_q(vs->time_base);
  if (!ValidRate(m->frame_rate_)) return nullptr;
  m->header_palette_ = PaletteOfHeader(vs->codecpar);
  m->zero_pts_ = vs->start_time == AV_NOPTS_VALUE ? 0 : vs->start_time;
  // With B-frames the container's timestamps count chunks in storing order, and the
  // decoder shows the first picture a chunk or more in: frame 0 is that first picture.
  m->reorders_ = vs->codecpar->video_delay > 0;
  if (m->reorders_) {
    int64_t first = 0;
    if (m->FindFirstPictureTime(first)) m->zero_pts_ = first;
    m->FlushDecoders();
    if (!m->Rewind()) return nullptr;
    // The rewind may have opened the container anew: its streams are new ones.
    fmt = m->format_.get();
    vs = fmt->streams[m->video_index_];
  }

  // The last frame by the header's count or the container's index, whichever says more:
  // a file without an index has only the few entries read so far, and a frame that turns
  // out to be missing only costs a read to the end of the file.
  int64_t last = -1;
  if (vs->nb_frames > 0) last = vs->nb_frames - 1;
  if (vs->duration > 0 && vs->duration != AV_NOPTS_VALUE)
    last = std::max(last, m->FrameOfPts(m->zero_pts_ + vs->duration) - 1);
  const int entries = avformat_index_get_entries_count(vs);
  if (entries > 0) last = std::max(last, m->FrameOfPts(avformat_index_get_entry(vs, entries - 1)->timestamp));
  if (last >= 0) m->last_frame_ = last;

  // Sound is optional: a file whose sound cannot be decoded still plays its pictures.
  int ai = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, m->video_index_, nullptr, 0);
  if (ai >= 0) {
    m->audio_decoder_ = OpenDecoder(fmt->streams[ai], false);
    if (m->audio_decoder_ && m->audio_decoder_->sample_rate > 0 && m->audio_decoder_->ch_layout.nb_channels > 0)
      m->audio_index_ = ai;
    else
      m->audio_decoder_.reset();
  }
  return m;
}

int64_t MediaFile::IndexPosOfFrame(int64_t frame, bool before) const {
  AVStream* vs = format_->streams[video_index_];
  const AVRational tb = vs->time_base;
  const int64_t ts = zero_pts_ + av_rescale_q(std::max<int64_t>(frame, 0), av_inv_q(frame_rate_), tb);
  const int i = av_index_search_timestamp(vs, ts, before ? AVSEEK_FLAG_BACKWARD : 0);
  const AVIndexEntry* e = i < 0 ? nullptr : avformat_index_get_entry(vs, i);
  return e ? e->pos : -1;
}

bool MediaFile::PrepareFrames(int64_t first, int64_t last) const {
  if (!io_ || !format_) return true;
  const uint64_t base = source_.offset;  // the extent's start in the file
  // A second of sound before the first picture, and the key frame before that.
  const int64_t from_frame = first - std::max<int64_t>(1, av_q2d(frame_rate_) > 0 ? static_cast<int64_t>(av_q2d(frame_rate_)) : 1) - 1;
  const int64_t from = IndexPosOfFrame(from_frame, true);
  const int64_t to = IndexPosOfFrame(last + 1, false);
  const uint64_t start = base + static_cast<uint64_t>(std::max<int64_t>(from, 0));
  const uint64_t end = to < 0 ? io_->FileEnd() : std::min(io_->FileEnd(), base + static_cast<uint64_t>(to) + kFetchBlock);
  return PrepareBytes(io_->File(), start, std::min(end, start + 2 * kFetchBlock), end);
}

bool MediaFile::NextBytesReady() const {
  if (!io_) return true;
  const uint64_t at = io_->FilePos();
  return BytesReady(io_->File(), at, std::min(io_->FileEnd(), at + kReadAhead));
}

int MediaFile::AudioRate() const { return audio_decoder_ ? audio_decoder_->sample_rate : 0; }

int MediaFile::AudioChannels() const {
  return audio_decoder_ ? std::min(audio_decoder_->ch_layout.nb_channels, 2) : 0;
}

bool MediaFile::FindFirstPictureTime(int64_t& pts) {
  auto packet = av::NewPacket();
  auto frame = av::NewFrame();
  if (!packet || !frame) return false;
  AVCodecContext* dec = video_decoder_.get();
  auto received = [&] {
    if (avcodec_receive_frame(dec, frame.get()) < 0) return false;
    pts = frame->best_effort_timestamp;
    av_frame_unref(frame.get());
    return pts != AV_NOPTS_VALUE;
  };
  // A few dozen packets at most: the first picture comes after the first few chunks.
  for (int read = 0; read < 256 && av_read_frame(format_.get(), packet.get()) >= 0; ++read) {
    const bool video = packet->stream_index == video_index_ && packet->size > 0;
    const bool sent = video && avcodec_send_packet(dec, packet.get()) >= 0;
    av_packet_unref(packet.get());
    if (sent && received()) return true;
  }
  return avcodec_send_packet(dec, nullptr) >= 0 && received();
}

int64_t MediaFile::IndexTimestampAt(int64_t pos) const {
  if (reorders_ || pos < 0) return AV_NOPTS_VALUE;
  // The index gives where a chunk's header begins; the packet, where its data does.
  pos -= 8;
  AVStream* vs = format_->streams[video_index_];
  int lo = 0, hi = avformat_index_get_entries_count(vs) - 1;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    const AVIndexEntry* e = avformat_index_get_entry(vs, mid);
    if (!e) return AV_NOPTS_VALUE;
    if (e->pos == pos) return e->timestamp;
    if (e->pos < pos)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return AV_NOPTS_VALUE;
}

int64_t MediaFile::FrameOfPts(int64_t pts) const {
  const AVRational tb = format_->streams[video_index_]->time_base;
  return av_rescale_q_rnd(pts - zero_pts_, tb, av_inv_q(frame_rate_),
                          static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
}

int64_t MediaFile::UsOfFrame(int64_t frame) const {
  return av_rescale_q(frame, av_inv_q(frame_rate_), AVRational{1, 1000000});
}

int64_t MediaFile::FrameAtUs(int64_t us) const {
  return av_rescale_q_rnd(us, AVRational{1, 1000000}, av_inv_q(frame_rate_), AV_ROUND_DOWN);
}

int64_t MediaFile::UsOfPts(int64_t pts, int stream_index) const {
  const AVRational vtb = format_->streams[video_index_]->time_base;
  const AVRational tb = format_->streams[stream_index]->time_base;
  return av_rescale_q(pts, tb, AVRational{1, 1000000}) - av_rescale_q(zero_pts_, vtb, AVRational{1, 1000000});
}

bool MediaFile::SeekToFrame(int64_t frame) {
  const AVRational tb = format_->streams[video_index_]->time_base;
  const int64_t ts = zero_pts_ + av_rescale_q(frame, av_inv_q(frame_rate_), tb);
  return av_seek_frame(format_.get(), video_index_, ts, AVSEEK_FLAG_BACKWARD) >= 0;
}

bool MediaFile::Rewind(bool ignore_index) {
  if (!ignore_index && SeekToFrame(0)) return true;
  ignore_index_ = ignore_index_ || ignore_index;
  if (!OpenContainer()) return false;
  // The same file gives the same streams; anything else is not the file we opened.
  if (static_cast<int>(format_->nb_streams) <= std::max(video_index_, audio_index_)) return false;
  return true;
}

void MediaFile::FlushDecoders() {
  avcodec_flush_buffers(video_decoder_.get());
  if (audio_decoder_) avcodec_flush_buffers(audio_decoder_.get());
}

}  // namespace tavro::platform
