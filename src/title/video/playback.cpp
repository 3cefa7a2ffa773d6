/*
 * Plays a stretch of the video over a blackened screen and turns the key that ended it into the
 * next command. PlayClip repeats PlayOne for as long as it returns true, which happens when N was
 * pressed under command 19 and a further question exists; the next positions then come from the
 * question table. Otherwise, once the video has played and the click player is open again, PlayOne
 * hands a command to the dispatcher and the loop ends.
 */
#include "title/video/playback.h"

#include <algorithm>
#include <array>
#include <string>

#include "forms/application.h"
#include "forms/form.h"
#include "forms/media_player.h"
#include "title/nav/dispatcher.h"
#include "title/screen/screen.h"
#include "videolib/video_library.h"

namespace tavro::video {
namespace {

// SequenceEnd searches this list linearly, so its order carries no meaning. Leaving a command out
// makes N run on to the following command number.
constexpr std::array<int32_t, 42> kSequenceEnd{161, 162, 166, 169, 170, 172, 173, 174, 177, 179, 180, 182, 183, 185,
                                               186, 187, 194, 196, 197, 198, 199, 200, 204, 205, 207, 209, 210, 211,
                                               212, 213, 217, 218, 220, 222, 223, 234, 235, 237, 242, 243, 244, 252};

constexpr int32_t kQuestionPlayer = 19;
constexpr int32_t kQuestionsScreen = 18;
constexpr int32_t kTitleVideo = 8;
constexpr int32_t kIndexScreen = 10;
constexpr int32_t kMainMenu = 3;
constexpr int32_t kExit = 157;
constexpr platform::TPoint kPointerAfterVideo{315, 268};

}  // namespace

// For example, 163 is not in kSequenceEnd and gives 164, while 162 is and gives 10. A number past
// the last command also falls back to 10.
int32_t CommandAfterN(int32_t Command, uint8_t ReturnCommand) {
  if (Command == kTitleVideo) return ReturnCommand;
  const int32_t end = SequenceEnd(Command);
  const int32_t next = end == -1 ? Command + 1 : end;
  return next > nav::kLastCommand ? kIndexScreen : next;
}

int32_t SequenceEnd(int32_t Command) {
  return std::find(kSequenceEnd.begin(), kSequenceEnd.end(), Command) != kSequenceEnd.end() ? kIndexScreen : -1;
}

const char* AllowedKeysFor(int32_t StartPos) { return StartPos == 38342 || StartPos == 37358 ? "QM" : "QIMN"; }

Playback::Playback(platform::Application& app, platform::TForm& form, screen::Screen& screen,
                   nav::Dispatcher& dispatcher, platform::TMediaPlayer& click, platform::VideoLibrary& library,
                   const int32_t& VideoReady)
    : app_(app), form_(form), screen_(screen), dispatcher_(dispatcher), click_(click), library_(library),
      video_ready_(VideoReady) {}

void Playback::PlayClip(int32_t StartPos, int32_t EndPos, uint8_t ReturnCommand) {
  // Question mode steps through the questions in a loop rather than by recursion: each
  // pass has the effects, in the same order, that a nested call would have.
  while (PlayOne(StartPos, EndPos, ReturnCommand)) {
    StartPos = questions.QuestionStart;
    EndPos = questions.QuestionEnd;
    ReturnCommand = kQuestionsScreen;
  }
}

bool Playback::PlayOne(int32_t StartPos, int32_t EndPos, uint8_t ReturnCommand) {
  screen_.ResetScreen();
  form_.SetImageCursor(platform::crNone);
  screen_.LoadBackground(kVideoBackground);
  screen_.WipeDown();
  // Without a ready video the black picture stays up, LastKey keeps its earlier value and no
  // command runs.
  if (video_ready_ <= 0) return false;

  LastKey = 0;
  const std::string keys = AllowedKeysFor(StartPos);  // a NUL-terminated copy for the call
  form_.SetImageCursor(platform::crNone);
  // Closed while the video plays and opened again before the routing, so a command run from here
  // finds it open.
  click_.Close();
  app_.GetTrace().Line("play " + std::to_string(StartPos) + " " + std::to_string(EndPos) + " " + keys);
  LastKey = library_.PlayVideo(StartPos, EndPos, 0, keys.c_str());
  app_.GetTrace().Line("key " + std::to_string(LastKey));
  form_.SetCursorPos(kPointerAfterVideo);
  click_.Open();  // a failure here leaves before the routing: no command runs

  switch (LastKey) {
    case kKeyQ:
      dispatcher_.RunCommand(kExit);
      return false;
    case kKeyM:
      dispatcher_.RunCommand(kMainMenu);
      return false;
    case kKeyI:
      dispatcher_.RunCommand(ReturnCommand == kQuestionsScreen ? kQuestionsScreen : kIndexScreen);
      return false;
    case kKeyN:
      break;
    default:
      dispatcher_.RunCommand(ReturnCommand);
      return false;
  }

  // The N rule, by the command that played the segment.
  int32_t& current = dispatcher_.CurrentCommand;
  if (current == kQuestionPlayer) {
    // With question 4 just played, this looks up 5. When it is found, the lookup has set
    // QuestionStart and QuestionEnd, which PlayClip reads after the true result.
    questions.QuestionIndex += 1;
    if (questions.LookupQuestion(questions.QuestionIndex) == kEndOfQuestions) {
      dispatcher_.RunCommand(kQuestionsScreen);
      return false;
    }
    return true;
  }
  // Assigned through the reference, so the dispatcher's CurrentCommand already holds the new
  // number when RunCommand starts.
  current = CommandAfterN(current, ReturnCommand);
  dispatcher_.RunCommand(current);
  return false;
}

void Playback::PlayQuestion(int32_t selection) {
  // An index without a question plays nothing and runs no command, yet the lookup has already
  // stored it in QuestionIndex.
  if (questions.LookupQuestion(selection) != kEndOfQuestions)
    PlayClip(questions.QuestionStart, questions.QuestionEnd, kQuestionsScreen);
}

}  // namespace tavro::video
