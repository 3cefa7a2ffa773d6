/*
 * Examines a video file and collects its faults as phrases for the user. Check opens the file,
 * compares its frames with the last one needed, tries the sound and, for a full check, decodes
 * everything. The steps share one MediaFile, whose reading position and decoder state each step
 * changes, so each one seeks or rewinds for itself and those that decode also flush the decoders
 * first.
 */
#include "videolib/ffmpeg/ffmpeg_check.h"

#include <algorithm>
#include <cstdlib>

#include "videolib/ffmpeg/av_ptrs.h"
#include "videolib/ffmpeg/media_file.h"

namespace tavro::platform {
namespace {

// A sound stream that gives no samples in this many packets does not decode.
constexpr int kSoundPacketsTried = 64;
// Progress is reported every this many video frames.
constexpr int64_t kProgressEvery = 250;
// Frames that fail to decode are named up to this many; the rest are counted.
constexpr size_t kNamedBadFrames = 5;

std::string AvError(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, buf, sizeof buf);
  return buf;
}

// Prefers the presentation time and falls back to the decoding time; -1 means the packet carries
// neither.
int64_t PacketFrame(const MediaFile& m, const AVPacket* p) {
  const int64_t ts = p->pts != AV_NOPTS_VALUE ? p->pts : p->dts;
  return ts == AV_NOPTS_VALUE ? -1 : m.FrameOfPts(ts);
}

class Checker final : public VideoChecker {
 public:
  Checker() {
    // The log level is global to FFmpeg, so this silences its messages for the whole process
    // unless the variable is set.
    if (!std::getenv("TAVRO_FFMPEG_LOG")) av_log_set_level(AV_LOG_QUIET);
  }

  Findings Check(const VideoSource& video, int64_t last_needed, bool full, const Progress& progress) override {
    Findings findings;
    std::vector<std::string>& problems = findings.problems;
    auto media = MediaFile::Open(video);
    if (!media) {
      problems.push_back("does not open as a video the player can read (an AVI file with a picture stream)");
      return findings;
    }
    // INT64_MAX stands for an unknown frame count and becomes -1, which skips the comparison below
    // and goes straight to reading the file.
    const int64_t claimed = media->LastFrame() == INT64_MAX ? -1 : media->LastFrame();
    if (claimed >= 0 && claimed < last_needed)
      problems.push_back("holds " + std::to_string(claimed + 1) + " frames; the title plays frames up to " +
                         std::to_string(last_needed));
    else if (auto end = LastFrameReached(*media, last_needed); end < last_needed)
      problems.push_back("ends after frame " + std::to_string(end) + " (cut short?); the title plays frames up to " +
                         std::to_string(last_needed));
    // A video without any sound stream plays, silent; a sound stream that does not decode
    // is a fault of the file.
    if (!media->HasAudio() && av_find_best_stream(media->Format(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) < 0)
      findings.notes.push_back("has no sound stream (it plays without sound)");
    else if (auto sound = SoundProblem(*media))
      problems.push_back(*sound);
    // Frames count from 0, and the larger of the two numbers sets how many are expected; with an
    // unknown count that is the last one needed.
    if (full) DecodeAll(*media, std::max(claimed, last_needed), progress, problems);
    return findings;
  }

 private:
  // The highest frame the file really holds up to `wanted`: read from the key frame
  // before it (or from the start when the file cannot seek) until it comes.
  static int64_t LastFrameReached(MediaFile& m, int64_t wanted) {
    // Packets are read here but not decoded, so this shows that the frame is present, not that it
    // decodes.
    if (!m.SeekToFrame(wanted) && !m.Rewind()) return -1;
    auto packet = av::NewPacket();
    int64_t highest = -1;
    while (av_read_frame(m.Format(), packet.get()) >= 0) {
      // The maximum is kept because packets come in decoding order, where frame numbers can go
      // back.
      if (packet->stream_index == m.VideoIndex()) highest = std::max(highest, PacketFrame(m, packet.get()));
      av_packet_unref(packet.get());
      if (highest >= wanted) break;
    }
    return highest;
  }

  // Returns the fault as a phrase, or nullopt as soon as one decoded frame holds samples. A stream
  // for which the media file has no decoder is named by its codec.
  static std::optional<std::string> SoundProblem(MediaFile& m) {
    if (!m.HasAudio()) {
      const int any = av_find_best_stream(m.Format(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
      if (any < 0) return std::nullopt;  // no sound at all: Check notes it
      const AVCodecDescriptor* d = avcodec_descriptor_get(m.Format()->streams[any]->codecpar->codec_id);
      return std::string("has a sound stream (") + (d ? d->name : "unknown codec") + ") that cannot be decoded";
    }
    if (!m.Rewind()) return "cannot be read from its start again";
    m.FlushDecoders();
    auto packet = av::NewPacket();
    auto frame = av::NewFrame();
    int tried = 0, last_error = 0;
    while (tried < kSoundPacketsTried && av_read_frame(m.Format(), packet.get()) >= 0) {
      if (packet->stream_index == m.AudioIndex()) {
        // Counts sound packets alone, so video packets in between do not use up the 64 tries.
        ++tried;
        int r = avcodec_send_packet(m.AudioDecoder(), packet.get());
        if (r < 0) last_error = r;
        while (r >= 0 && (r = avcodec_receive_frame(m.AudioDecoder(), frame.get())) >= 0) {
          if (frame->nb_samples > 0) {
            av_packet_unref(packet.get());
            return std::nullopt;
          }
        }
        // EAGAIN means the decoder wants another packet and EOF that it is drained; neither is a
        // decoding fault.
        if (r < 0 && r != AVERROR(EAGAIN) && r != AVERROR_EOF) last_error = r;
      }
      av_packet_unref(packet.get());
    }
    if (tried == 0) return "has a sound stream without any sound in it";
    return "has a sound stream that does not decode" + (last_error ? ": " + AvError(last_error) : std::string());
  }

  // Decodes the file from start to end, counting pictures and gathering errors instead of stopping
  // at the first, then turns the totals into problems.
  static void DecodeAll(MediaFile& m, int64_t last, const Progress& progress, std::vector<std::string>& problems) {
    if (!m.Rewind()) {
      problems.push_back("cannot be read from its start again");
      return;
    }
    m.FlushDecoders();
    auto packet = av::NewPacket();
    auto frame = av::NewFrame();
    const int64_t total = last + 1;
    int64_t decoded = 0, sound_errors = 0, next_report = 0;
    std::vector<int64_t> bad;
    int first_error = 0;
    auto drain = [&](AVCodecContext* c, bool video, int64_t at) {
      int r;
      // Takes out every frame that is ready, since one packet can yield none or several and a
      // decoder left full refuses the next packet.
      while ((r = avcodec_receive_frame(c, frame.get())) >= 0) {
        if (video) ++decoded;
        av_frame_unref(frame.get());
      }
      if (r != AVERROR(EAGAIN) && r != AVERROR_EOF) {
        if (video) bad.push_back(at);
        else ++sound_errors;
        if (!first_error) first_error = r;
      }
    };
    auto send = [&](AVCodecContext* c, const AVPacket* p, bool video, int64_t at) {
      int r = avcodec_send_packet(c, p);
      if (r < 0 && r != AVERROR_EOF) {
        if (video) bad.push_back(at);
        else ++sound_errors;
        if (!first_error) first_error = r;
      }
      drain(c, video, at);
    };
    int64_t at = -1;
    int read;
    while ((read = av_read_frame(m.Format(), packet.get())) >= 0) {
      if (packet->stream_index == m.VideoIndex()) {
        at = PacketFrame(m, packet.get());
        // A packet without a usable time is named by the number of frames decoded so far.
        if (at < 0) at = decoded;
        send(m.VideoDecoder(), packet.get(), true, at);
        // The first report comes at once, the next when at least 250 more frames are decoded.
        if (progress && decoded >= next_report) {
          progress(std::min(decoded, total), total);
          next_report = decoded + kProgressEvery;
        }
      } else if (packet->stream_index == m.AudioIndex()) {
        send(m.AudioDecoder(), packet.get(), false, at);
      }
      av_packet_unref(packet.get());
    }
    // A null packet tells a decoder that the input has ended, so it gives out the frames it still
    // holds back; without this the last pictures would be missing from the count. A drained
    // decoder must be flushed before it is used again.
    send(m.VideoDecoder(), nullptr, true, at);
    if (m.HasAudio()) send(m.AudioDecoder(), nullptr, false, at);
    // The file may hold more frames than expected, so the reported number is capped at the total.
    if (progress) progress(std::min(decoded, total), total);
    // The loop ends on any negative result; one other than the end of the file means that reading
    // broke off.
    if (read != AVERROR_EOF) problems.push_back("reading stops after frame " + std::to_string(at) + ": " + AvError(read));
    if (!bad.empty()) {
      std::string names;
      // With 8 entries this lists the first five, and the next line adds " and 3 more".
      for (size_t i = 0; i < std::min(bad.size(), kNamedBadFrames); ++i) names += (i ? ", " : "") + std::to_string(bad[i]);
      if (bad.size() > kNamedBadFrames) names += " and " + std::to_string(bad.size() - kNamedBadFrames) + " more";
      problems.push_back(std::to_string(bad.size()) + " frames do not decode (" + names + "): " + AvError(first_error));
    }
    if (sound_errors > 0)
      problems.push_back("its sound does not decode in " + std::to_string(sound_errors) +
                         (sound_errors == 1 ? " place" : " places"));
    // Reported only when no frame was recorded as bad, because bad frames already account for a
    // shortfall.
    if (decoded < total && bad.empty())
      problems.push_back("only " + std::to_string(decoded) + " of " + std::to_string(total) + " frames decode");
  }
};

}  // namespace

std::unique_ptr<VideoChecker> CreateFfmpegVideoChecker() { return std::make_unique<Checker>(); }

}  // namespace tavro::platform
