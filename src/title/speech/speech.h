// The title's voice: whether it speaks, and the one way to the machine's speech output,
// opened when speech is first asked for. Every utterance is traced as "say TEXT".
#pragma once

#include <memory>
#include <string>

#include "backend/backend.h"
#include "replay/trace.h"

namespace tavro::speech {

class Speech {
 public:
  Speech(platform::Backend& backend, platform::Trace& trace) : backend_(backend), trace_(trace) {}

  bool On() const { return on_; }
  // Turns speech on or off without a word (the start-up's choice).
  void SetOn(bool on);
  // F2: turns speech on or off and says so.
  void Toggle();

  // Speaks, dropping whatever is being said.
  void Say(const std::string& utf8);
  // Speaks once what is being said has been said.
  void Queue(const std::string& utf8);
  // Ctrl, or Escape where it means nothing else: silence.
  void Stop();

 private:
  void Utter(const std::string& utf8, bool interrupt);

  platform::Backend& backend_;
  platform::Trace& trace_;
  bool on_ = false;
  bool opened_ = false;
  std::unique_ptr<platform::SpeechOutput> output_;
};

}  // namespace tavro::speech
