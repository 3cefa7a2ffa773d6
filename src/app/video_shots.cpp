#include "app/video_shots.h"

#include <cstdio>
#include <utility>

#include "formats/image_file.h"
#include "system/files.h"

namespace tavro::app {

void VideoShotHost::BeginVideo() {
  ++segment_;
  first_ = platform::Surface();
  last_ = platform::Surface();
  host_.BeginVideo();
}

platform::Surface VideoShotHost::PresentVideo(platform::Surface layer) {
  if (first_.Empty()) first_ = layer;
  else last_ = layer;
  return host_.PresentVideo(std::move(layer));
}

void VideoShotHost::EndVideo() {
  host_.EndVideo();
  const std::string base = platform::JoinPath(dir_, "segment-" + std::to_string(segment_));
  // A segment of one picture: that picture is its first and its last.
  const platform::Surface& last = last_.Empty() ? first_ : last_;
  if (first_.Empty()) return;
  const std::pair<const char*, const platform::Surface*> shots[] = {{"-first.png", &first_}, {"-last.png", &last}};
  for (const auto& [name, shot] : shots)
    if (!platform::SaveImageFile(*shot, base + name)) std::fprintf(stderr, "tavro: cannot write %s%s\n", base.c_str(), name);
}

}  // namespace tavro::app
