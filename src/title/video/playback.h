// Playing one segment of the title's video on a black screen, and routing on by the key
// that ended it: Q leaves, M goes to the main menu, I to the index (or back to the
// questions), N on to the next segment; anything else to the segment's return page.
#pragma once

#include <cstdint>
#include <functional>

#include "title/video/questions.h"

namespace tavro::video {
// The picture wiped down before every segment.
inline constexpr const char* kVideoBackground = "black";
}  // namespace tavro::video

namespace tavro::platform {
class Application;
class TForm;
class TMediaPlayer;
class VideoLibrary;
}  // namespace tavro::platform

namespace tavro::nav {
class Dispatcher;
}

namespace tavro::screen {
class Screen;
}

namespace tavro::video {

inline constexpr int32_t kKeyQ = 81, kKeyM = 77, kKeyI = 73, kKeyN = 78;

// 10 for the commands after which N leads to the index screen, -1 for every other.
int32_t SequenceEnd(int32_t Command);

// The command N runs after the segment of `Command` (not in question mode): its return
// command after command 8, else the next command or, at the end of a sequence, 10.
int32_t CommandAfterN(int32_t Command, uint8_t ReturnCommand);

// "QM" for the segments that start at 38342 or 37358, "QIMN" for every other.
const char* AllowedKeysFor(int32_t StartPos);

class Playback {
 public:
  Playback(platform::Application& app, platform::TForm& form, screen::Screen& screen, nav::Dispatcher& dispatcher,
           platform::TMediaPlayer& click, platform::VideoLibrary& library, const int32_t& VideoReady);

  void PlayClip(int32_t StartPos, int32_t EndPos, uint8_t ReturnCommand);
  // Command 19: plays the selected question's segment.
  void PlayQuestion(int32_t selection);

  int32_t LastKey = 0;
  QuestionTable questions;

 private:
  // Steps 1 to 12 for one segment; returns whether the N rule's question mode asks for
  // the next question's segment (which the caller then plays in the same way).
  bool PlayOne(int32_t StartPos, int32_t EndPos, uint8_t ReturnCommand);

  platform::Application& app_;
  platform::TForm& form_;
  screen::Screen& screen_;
  nav::Dispatcher& dispatcher_;
  platform::TMediaPlayer& click_;
  platform::VideoLibrary& library_;
  const int32_t& video_ready_;
};

}  // namespace tavro::video
