// The title's video commands as data: each plays one stretch of the one video file.
#pragma once

#include <cstdint>
#include <span>

namespace tavro::video {

struct ClipEntry {
  int32_t Command;
  int32_t StartPos;
  int32_t EndPos;
  uint8_t ReturnCommand;  // the screen shown when the segment ends by any other key
};

// All 95 video commands, in command order: 2, 8, 9, 21, then 161 to 252 without 212.
std::span<const ClipEntry> ClipCatalogue();

// The entry of a command, or nullptr when the command is not a video command.
const ClipEntry* FindClip(int32_t command);

}  // namespace tavro::video
