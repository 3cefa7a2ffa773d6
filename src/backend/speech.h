// Speech output: the machine's text-to-speech service, as the title's speech uses it. What
// is said is the title's business; this only speaks it.
#pragma once

#include <string>
#include <vector>

namespace tavro::platform {

class SpeechOutput {
 public:
  virtual ~SpeechOutput() = default;
  // Speaks UTF-8 text. With `interrupt`, whatever is being spoken or waits to be spoken is
  // dropped first; without, the text waits for what is already queued. Never blocks for
  // the speech service: a service that does not answer only loses the text.
  virtual void Say(const std::string& utf8, bool interrupt) = 0;
  // Stops speaking and drops what is queued.
  virtual void Stop() = 0;
};

// The test sink: keeps what it was asked to do, in order ("say TEXT", "queue TEXT", "stop").
class RecordingSpeech : public SpeechOutput {
 public:
  void Say(const std::string& utf8, bool interrupt) override {
    log.push_back((interrupt ? "say " : "queue ") + utf8);
  }
  void Stop() override { log.push_back("stop"); }
  std::vector<std::string> log;
};

}  // namespace tavro::platform
