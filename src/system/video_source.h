// Where the title's video is read from: a file of its own, or a stretch of a disc image
// that holds it (read without mounting the image).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tavro::platform {

struct VideoSource {
  // The file read: the video itself, or the disc image that holds it.
  std::string file;
  // Where the video's bytes start in `file`, and how many there are. No length: the whole
  // file is the video.
  uint64_t offset = 0;
  std::optional<uint64_t> length;
  // How the user is told about it: the video's path, or the image followed by the name
  // the image gives the file ("velmor.iso:/INTRO.AVI;1").
  std::string name;

  bool InImage() const { return length.has_value(); }

  static VideoSource File(const std::string& path) { return VideoSource{path, 0, std::nullopt, path}; }
};

}  // namespace tavro::platform
