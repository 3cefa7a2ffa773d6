/*
 * Gives FFmpeg a read-only view of one extent of a file through read and seek callbacks. Open
 * prepares the file and the I/O context, Attach connects them to a format context, and FFmpeg then
 * calls Read and Seek with the object as the opaque pointer. Both work on pos_, which counts from
 * the extent's start; offset_ is added where a file position is needed.
 */
#include "videolib/ffmpeg/extent_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "system/files.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

namespace tavro::platform {
namespace {

// FFmpeg's own buffer size for files.
constexpr int kBufferSize = 32768;

}  // namespace

std::unique_ptr<ExtentIo> ExtentIo::Open(const VideoSource& source, Reads* reads) {
  std::unique_ptr<ExtentIo> io(new ExtentIo());
  io->reads_ = reads;
  io->file_ = ReadOnlyFile::Open(source.file);
  if (!io->file_) return nullptr;
  io->path_ = source.file;
  io->offset_ = source.offset;
  io->length_ = source.InImage() ? *source.length : io->file_->Size();
  auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
  if (!buffer) return nullptr;
  io->context_ = avio_alloc_context(buffer, kBufferSize, 0, io.get(), &ExtentIo::Read, nullptr, &ExtentIo::Seek);
  if (!io->context_) {
    // The destructor reaches the buffer through the context, so without one it has to be freed
    // here.
    av_free(buffer);
    return nullptr;
  }
  return io;
}

namespace {

// Nothing inside the image names another file to open.
int RefuseOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

}  // namespace

void ExtentIo::Attach(AVFormatContext* format) const {
  format->pb = context_;
  format->flags |= AVFMT_FLAG_CUSTOM_IO;
  format->io_open = &RefuseOpen;
}

ExtentIo::~ExtentIo() {
  if (context_) {
    // The buffer is taken from the context because FFmpeg may have replaced the one allocated in
    // Open. avio_context_free does not free it.
    av_freep(&context_->buffer);
    avio_context_free(&context_);
  }
}

int ExtentIo::Read(void* opaque, uint8_t* buf, int size) {
  auto* self = static_cast<ExtentIo*>(opaque);
  if (size <= 0) return 0;
  if (self->pos_ >= self->length_) return AVERROR_EOF;
  // Keeps the read inside the extent: with length 100, position 90 and size 32, 10 bytes are
  // wanted.
  const uint64_t want = std::min<uint64_t>(static_cast<uint64_t>(size), self->length_ - self->pos_);
  if (!BytesReady(self->path_, self->FilePos(), self->FilePos() + want)) {
    // pos_ has not moved, so a repeated read asks for the same bytes.
    self->missing_ = self->FilePos();
    return AVERROR(EAGAIN);
  }
  int error = 0;
  const int64_t got = self->file_->ReadAt(self->offset_ + self->pos_, buf, static_cast<size_t>(want), error);
  if (got < 0) return AVERROR(error);
  if (got == 0) return AVERROR_EOF;  // the image is shorter than it said
  // Noted before pos_ advances, since FilePos() must still give the start: offset 1000, position
  // 90 and 10 bytes give [1090, 1100).
  if (self->reads_) self->reads_->emplace_back(self->FilePos(), self->FilePos() + static_cast<uint64_t>(got));
  self->pos_ += static_cast<uint64_t>(got);
  return static_cast<int>(got);
}

int64_t ExtentIo::Seek(void* opaque, int64_t offset, int whence) {
  auto* self = static_cast<ExtentIo*>(opaque);
  const auto length = static_cast<int64_t>(self->length_);
  int64_t target;
  // AVSEEK_FORCE is only a hint added to whence, so it is masked off. AVSEEK_SIZE asks for the
  // length and leaves the position alone.
  switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE: return length;
    case SEEK_SET: target = offset; break;
    case SEEK_CUR: target = static_cast<int64_t>(self->pos_) + offset; break;
    case SEEK_END: target = length + offset; break;
    default: return AVERROR(EINVAL);
  }
  // A target past the end is accepted; the next Read there reports the end of the file.
  if (target < 0) return AVERROR(EINVAL);
  self->pos_ = static_cast<uint64_t>(target);
  return target;
}

}  // namespace tavro::platform
