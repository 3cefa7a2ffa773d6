#include "videolib/ffmpeg/picture_stage.h"

#include <chrono>


namespace tavro::platform {

namespace {

// Converted pictures kept ready; with the one being converted and the one on show, every
// layer there is. The decoder keeps its own few pictures ahead of these.
constexpr size_t kReady = 2;
constexpr size_t kLayers = kReady + 2;
// How long one wait for the decoder lasts before the stop flag is looked at again (the
// decoder's own stop ends the wait at once).
constexpr int64_t kDecoderWaitUs = 5'000;

}  // namespace

PictureStage::PictureStage(SegmentDecoder& decoder, PictureWriter& writer, std::vector<Surface>& kept)
    : decoder_(decoder), writer_(writer), kept_(kept) {
  for (Surface& layer : kept_) {
    if (spare_.size() == kLayers) break;
    spare_.push_back(std::move(layer));
  }
  kept_.clear();
  made_ = spare_.size();
  worker_ = std::make_unique<Worker>([this] { Run(); });
}

PictureStage::~PictureStage() { Stop(); }

void PictureStage::Stop() {
  {
    std::lock_guard lock(mutex_);
    abort_ = true;
  }
  changed_.NotifyAll();
  if (!worker_) return;
  worker_->Join();
  worker_.reset();
  std::lock_guard lock(mutex_);
  for (Surface& layer : spare_) kept_.push_back(std::move(layer));
  for (ReadyPicture& picture : ready_) kept_.push_back(std::move(picture.layer));
  spare_.clear();
  ready_.clear();
}

bool PictureStage::Aborted() {
  std::lock_guard lock(mutex_);
  return abort_;
}

PictureStage::Pop PictureStage::PopPicture(ReadyPicture& out, int64_t wait_us) {
  std::unique_lock lock(mutex_);
  changed_.WaitFor(lock, wait_us, [&] { return !ready_.empty() || finished_; });
  if (!ready_.empty()) {
    out = std::move(ready_.front());
    ready_.pop_front();
    lock.unlock();
    changed_.NotifyAll();
    return Pop::Picture;
  }
  return finished_ ? Pop::Finished : Pop::Empty;
}

bool PictureStage::NextPictureReady() {
  std::lock_guard lock(mutex_);
  return !ready_.empty();
}

void PictureStage::Recycle(Surface layer) {
  {
    std::lock_guard lock(mutex_);
    spare_.push_back(std::move(layer));
  }
  changed_.NotifyAll();
}

void PictureStage::Run() {
  DecodedPicture picture;
  for (;;) {
    Surface layer;
    {
      std::unique_lock lock(mutex_);
      changed_.Wait(lock, [&] { return abort_ || (ready_.size() < kReady && (!spare_.empty() || made_ < kLayers)); });
      if (abort_) return;
      if (!spare_.empty()) {
        layer = std::move(spare_.back());
        spare_.pop_back();
      } else {
        ++made_;
      }
    }
    SegmentDecoder::Pop pop;
    do {
      pop = decoder_.PopPicture(picture, kDecoderWaitUs);
    } while (pop == Pop::Empty && !Aborted());
    if (pop != Pop::Picture) {
      {
        std::lock_guard lock(mutex_);
        finished_ = true;
      }
      changed_.NotifyAll();
      return;
    }
    const auto from = std::chrono::steady_clock::now();
    const bool drawn = writer_.DrawZoomed(picture.frame.get(), layer);
    convert_us_ += std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - from).count();
    ++converted_;
    picture.frame.reset();  // the decoder's buffer back to its pool now
    {
      std::lock_guard lock(mutex_);
      ready_.push_back(ReadyPicture{std::move(layer), picture.number, drawn});
    }
    changed_.NotifyAll();
  }
}

}  // namespace tavro::platform
