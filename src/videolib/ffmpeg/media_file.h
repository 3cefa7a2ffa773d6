// The open video file: its container, the video stream with its decoder and, when there is
// one the decoder accepts, the sound stream with its decoder. Positions are frame numbers of
// the video stream from 0; media time is microseconds from frame 0.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "system/video_source.h"
#include "videolib/ffmpeg/av_ptrs.h"
#include "videolib/ffmpeg/extent_io.h"

namespace tavro::platform {

class MediaFile {
 public:
  // nullptr when the file cannot be opened, is no regular file, is no AVI or has no video
  // stream the decoder accepts. Nothing but this file is read, also when it is opened
  // again (Rewind).
  static std::unique_ptr<MediaFile> Open(const std::string& path);
  // The same for a video that may lie inside a disc image.
  static std::unique_ptr<MediaFile> Open(const VideoSource& source);

  // The parts of the file that an open reads, merged and in file order, each widened to
  // whole pieces of `piece` bytes: the browser's page fetches them before the open asks
  // for them, in one request. Empty when the file cannot be opened.
  static ExtentIo::Reads OpenReads(const std::string& path, uint64_t piece);

  // In the browser the file's bytes come as they are read: waits until the bytes of frames
  // first.. are there for a start (the sound's preroll and the key frame before included)
  // and has the page read on to the end of `last`. True at once elsewhere.
  bool PrepareFrames(int64_t first, int64_t last) const;
  // True when the reader's next bytes are there (the page is asked for them otherwise).
  bool NextBytesReady() const;

  AVFormatContext* Format() const { return format_.get(); }
  int VideoIndex() const { return video_index_; }
  int AudioIndex() const { return audio_index_; }  // -1: no sound
  AVCodecContext* VideoDecoder() const { return video_decoder_.get(); }
  AVCodecContext* AudioDecoder() const { return audio_decoder_.get(); }
  bool HasAudio() const { return audio_index_ >= 0; }
  int AudioRate() const;
  int AudioChannels() const;

  // The palette of an 8-bit video stream's header (AVPALETTE_SIZE bytes of 0xAARRGGBB
  // entries, as the decoders take it); empty for other streams.
  const std::vector<uint8_t>& HeaderPalette() const { return header_palette_; }

  // The highest frame number the file claims (its index, else its header); INT64_MAX when
  // it says nothing.
  int64_t LastFrame() const { return last_frame_; }

  // The timestamp the video stream's index gives the packet stored at file position `pos`
  // (its place among the stream's chunks, empty ones included); AV_NOPTS_VALUE when the
  // index has no such packet, or when the stream stores its pictures out of showing order
  // (B-frames), where a packet's place is not its picture's.
  int64_t IndexTimestampAt(int64_t pos) const;

  int64_t FrameOfPts(int64_t pts) const;
  int64_t UsOfFrame(int64_t frame) const;
  // The frame on screen at media time us.
  int64_t FrameAtUs(int64_t us) const;
  // Media time of a timestamp of the given stream.
  int64_t UsOfPts(int64_t pts, int stream_index) const;

  // Puts the reading position on the key frame at or before `frame`. False when the
  // container cannot seek there.
  bool SeekToFrame(int64_t frame);
  // Back to the first packet: a seek to the start, or the file opened again when the
  // container cannot seek at all. ignore_index: opened again, reading the container
  // front to back without its index (an index that leads nowhere).
  bool Rewind(bool ignore_index = false);
  bool IgnoresIndex() const { return ignore_index_; }
  // Empties both decoders after a change of reading position.
  void FlushDecoders();

  // While set, blocking reads give up (the decode thread is being stopped).
  void SetAbortFlag(const std::atomic<bool>* flag) { abort_ = flag; }

 private:
  MediaFile() = default;
  static std::unique_ptr<MediaFile> OpenOnce(const VideoSource& source, std::optional<uint64_t>& missing,
                                             ExtentIo::Reads* reads = nullptr);
  // The file position of the index entry for the frame (before it with `before`); -1 without.
  int64_t IndexPosOfFrame(int64_t frame, bool before) const;
  bool OpenContainer();
  // The timestamp of the first picture the decoder shows from the start of the file.
  bool FindFirstPictureTime(int64_t& pts);
  static int InterruptCallback(void* opaque);

  std::string path_;
  VideoSource source_;
  std::unique_ptr<ExtentIo> io_;  // outlives format_, which reads through it
  ExtentIo::Reads* reads_ = nullptr;  // where the reads are noted (OpenReads)
  av::FormatPtr format_;
  av::CodecPtr video_decoder_;
  av::CodecPtr audio_decoder_;
  int video_index_ = -1;
  int audio_index_ = -1;
  AVRational frame_rate_{0, 1};  // frames per second of the video stream
  int64_t zero_pts_ = 0;         // video timestamp of frame 0
  bool reorders_ = false;        // pictures stored out of showing order
  int64_t last_frame_ = INT64_MAX;
  bool ignore_index_ = false;
  std::vector<uint8_t> header_palette_;
  const std::atomic<bool>* abort_ = nullptr;
};

}  // namespace tavro::platform
