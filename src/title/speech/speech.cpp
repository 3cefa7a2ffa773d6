/*
 * Puts each utterance through Utter, which traces it and passes it to the output if there is one;
 * Say and Queue check on_ first, Utter does not.
 */
#include "title/speech/speech.h"

namespace tavro::speech {

void Speech::SetOn(bool on) {
  on_ = on;
  // opened_ rather than output_ is tested, so a backend that gave no output is asked just once.
  if (on_ && !opened_) {
    opened_ = true;
    output_ = backend_.OpenSpeech();
  }
}

void Speech::Toggle() {
  if (on_) {
    Utter("speech off", true);
    on_ = false;
  } else {
    SetOn(true);
    Utter("speech on", true);
  }
}

void Speech::Say(const std::string& utf8) {
  if (on_) Utter(utf8, true);
}

void Speech::Queue(const std::string& utf8) {
  if (on_) Utter(utf8, false);
}

void Speech::Stop() {
  if (on_ && output_) output_->Stop();
}

void Speech::Utter(const std::string& utf8, bool interrupt) {
  // One utterance is one line of the trace.
  std::string text = utf8;
  for (char& c : text)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  // Text that is blank once line breaks and tabs are spaces leaves no trace and interrupts
  // nothing.
  if (text.find_first_not_of(' ') == std::string::npos) return;
  trace_.Line("say " + text);
  if (output_) output_->Say(text, interrupt);
}

}  // namespace tavro::speech
