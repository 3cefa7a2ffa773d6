// The window as the video library's host: the video layer shown in place of the form while
// a segment plays, and the events a playing video sees.
#include "forms/application.h"

#include <utility>

#include "base/errors.h"

namespace tavro::platform {

void Application::BeginVideo() {
  video_active_ = true;
  // Black at the smallest whole fraction of the window: nothing to allocate or fill at the
  // window's size before the first picture comes.
  video_layer_ = Surface(kWindowWidth / kSmallestLayerZoom, kWindowHeight / kSmallestLayerZoom, kBlack);
  RefreshPointer();
  backend_.PresentWhole(video_layer_);
  last_present_us_ = backend_.NowUs();
}

Surface Application::PresentVideo(Surface layer) {
  if (LayerZoom(layer) == 0) return layer;
  // The layer is the whole window while a video plays, and each picture covers it anew: no
  // composing and no search for changes.
  std::swap(video_layer_, layer);
  backend_.PresentWhole(video_layer_);
  last_present_us_ = backend_.NowUs();
  return layer;
}

void Application::EndVideo() {
  video_active_ = false;
  video_layer_ = Surface();
  Present();
  RefreshPointer();
}

bool Application::WaitVideoEvent(Event& out, int64_t timeout_us) {
  const int64_t deadline = timeout_us < 0 ? -1 : backend_.NowUs() + timeout_us;
  for (;;) {
    std::optional<Event> e = Poll(LoopKind::Video);
    if (!e) {
      if (deadline >= 0 && backend_.NowUs() >= deadline) return false;
      e = Wait(LoopKind::Video, deadline);
      if (!e) return false;
    }
    switch (e->type) {
      case EventType::Key:
      case EventType::Quit:
        out = *e;
        return true;
      case EventType::Expose:
        if (form_) form_->InvalidateAll();
        Present();
        break;
      case EventType::MouseMove:
      case EventType::MouseDown:
      case EventType::MouseUp:
        // A click on the video means nothing; it must not act on the next screen either.
        if (form_) form_->TrackPointer({e->x, e->y});
        break;
      default:
        break;
    }
  }
}

std::unique_ptr<AudioDevice> Application::OpenVideoAudio(const AudioFormat& desc) {
  if (NoSoundDevice()) return nullptr;
  try {
    return backend_.OpenAudio(desc);
  } catch (const ENoAudioDevice& e) {
    NoteNoSoundDevice(e);
    return nullptr;
  } catch (const PlatformError&) {
    return nullptr;
  }
}

void Application::VideoPaused(bool paused) { trace_.Line(paused ? "pause" : "resume"); }

}  // namespace tavro::platform
