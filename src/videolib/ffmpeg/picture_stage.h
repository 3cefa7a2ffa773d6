// Converts the decoder's pictures into layers on a thread of its own, ahead of the display,
// so that the display's thread only swaps a finished layer in and shows it: decoding,
// converting and showing overlap wherever there is more than one core. At most a few layers
// exist at once; the display gives each back once it is done with it.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "base/surface.h"
#include "videolib/ffmpeg/picture.h"
#include "videolib/ffmpeg/segment_decoder.h"

namespace tavro::platform {

struct ReadyPicture {
  Surface layer;
  int64_t number = 0;
  // False when the picture could not be converted: the layer holds nothing of it.
  bool drawn = false;
};

class PictureStage {
 public:
  // Layers drawn by `writer` (PictureWriter::DrawZoomed), which this stage's thread alone
  // uses until the stage is stopped. The stage starts with the layers in `kept` and leaves
  // its own there when it stops, for the next segment: a new layer costs its pages.
  PictureStage(SegmentDecoder& decoder, PictureWriter& writer, std::vector<Surface>& kept);
  ~PictureStage();
  PictureStage(const PictureStage&) = delete;
  PictureStage& operator=(const PictureStage&) = delete;

  using Pop = SegmentDecoder::Pop;
  // The next converted picture, waiting up to wait_us for one. Finished: none will come.
  Pop PopPicture(ReadyPicture& out, int64_t wait_us);
  // True when the picture after the one last popped is already converted.
  bool NextPictureReady();
  // A layer the display is done with, for a later picture (of any size: the writer makes
  // it anew when it must).
  void Recycle(Surface layer);
  // Stops the thread; safe to call twice. Prompt once the decoder has stopped.
  void Stop();
  // Pictures converted so far and the time that took (microseconds); read once stopped.
  int64_t Converted() const { return converted_; }
  int64_t ConvertUs() const { return convert_us_; }

 private:
  void Run();
  bool Aborted();

  SegmentDecoder& decoder_;
  PictureWriter& writer_;
  std::vector<Surface>& kept_;

  std::mutex mutex_;
  Signal changed_;
  std::deque<ReadyPicture> ready_;
  std::vector<Surface> spare_;
  size_t made_ = 0;  // layers made so far
  int64_t converted_ = 0;
  int64_t convert_us_ = 0;
  bool finished_ = false;
  bool abort_ = false;
  std::unique_ptr<Worker> worker_;
};

}  // namespace tavro::platform
