/*
 * Sits between the video library and the real host, holding on to a segment's first and latest
 * picture as they pass through, until Save writes both as PNG files and empties them.
 */
#include "app/video_shots.h"

#include <cstdio>
#include <utility>

#include "formats/image_file.h"
#include "system/files.h"

namespace tavro::app {

void VideoShotHost::BeginVideo() {
  first_ = platform::Surface();
  last_ = platform::Surface();
  host_.BeginVideo();
}

platform::Surface VideoShotHost::PresentVideo(platform::Surface layer) {
  // The first picture never goes into last_, so an empty last_ tells Save that only one was shown.
  if (first_.Empty()) first_ = layer;
  else last_ = layer;
  return host_.PresentVideo(std::move(layer));
}

void VideoShotHost::Save(int32_t first_frame, int32_t last_frame) {
  if (first_.Empty() || first_frame < 0) return;
  // A segment of one picture: that picture is its first and its last.
  const platform::Surface& last = last_.Empty() ? first_ : last_;
  // When both numbers are equal, say 7, frame-7.png is simply written twice.
  const std::pair<int32_t, const platform::Surface*> shots[] = {{first_frame, &first_}, {last_frame, &last}};
  for (const auto& [number, shot] : shots) {
    const std::string path = platform::JoinPath(dir_, "frame-" + std::to_string(number) + ".png");
    std::string why;
    if (!platform::SaveImageFile(*shot, path, why))
      std::fprintf(stderr, "tavro: cannot write %s: %s\n", path.c_str(), why.c_str());
  }
  first_ = platform::Surface();
  last_ = platform::Surface();
}

}  // namespace tavro::app
