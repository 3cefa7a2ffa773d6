// FFmpeg reads the title's video through this I/O context: the bytes of one extent, the
// whole file or a file's extent inside a disc image, read at positions from a regular file
// opened once, so that no protocol is ever opened.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "system/read_only_file.h"
#include "system/video_source.h"

namespace tavro::platform {

class ExtentIo {
 public:
  // The bytes of the file read, as [from, to) file positions in the order read.
  using Reads = std::vector<std::pair<uint64_t, uint64_t>>;
  // nullptr when the source's file is not a regular file that can be read. With `reads`,
  // every read is noted there.
  static std::unique_ptr<ExtentIo> Open(const VideoSource& source, Reads* reads = nullptr);
  ~ExtentIo();
  ExtentIo(const ExtentIo&) = delete;
  ExtentIo& operator=(const ExtentIo&) = delete;

  // Owned by this object: a format context using it must be closed first.
  AVIOContext* Context() const { return context_; }
  // Makes `format` read through this context (before avformat_open_input), and refuse
  // to open any other file or protocol.
  void Attach(AVFormatContext* format) const;

  // The file read, and where in it the reader is (the extent's offset added).
  const std::string& File() const { return path_; }
  uint64_t FilePos() const { return offset_ + pos_; }
  uint64_t FileEnd() const { return offset_ + length_; }
  // Where a read found bytes not there yet (in the browser, still to be fetched): the read
  // failed rather than give bytes that are not the file's.
  std::optional<uint64_t> Missing() const { return missing_; }

 private:
  ExtentIo() = default;
  static int Read(void* opaque, uint8_t* buf, int size);
  static int64_t Seek(void* opaque, int64_t offset, int whence);

  std::unique_ptr<ReadOnlyFile> file_;
  std::string path_;  // the file's name, as the browser's block reader knows it
  std::optional<uint64_t> missing_;
  Reads* reads_ = nullptr;
  uint64_t offset_ = 0;  // the extent's first byte in the image
  uint64_t length_ = 0;
  uint64_t pos_ = 0;     // the reading position within the extent
  AVIOContext* context_ = nullptr;
};

}  // namespace tavro::platform
