// Speech in the browser: each call goes straight to the page's speech output, which queues
// or interrupts as the Web Speech API does; nothing here waits for it.
#include "backend/web/web_speech.h"

#include <emscripten.h>

#include <cstdio>
#include <string>

EM_JS(int, tavro_speech_present, (), {
  return Module.tavroSpeech ? 1 : 0;
});

EM_JS(void, tavro_speech_say, (const char* utf8, int interrupt), {
  Module.tavroSpeech.say(UTF8ToString(utf8), interrupt !== 0);
});

EM_JS(void, tavro_speech_stop, (), {
  Module.tavroSpeech.stop();
});

namespace tavro::platform {
namespace {

class WebSpeech final : public SpeechOutput {
 public:
  void Say(const std::string& utf8, bool interrupt) override { tavro_speech_say(utf8.c_str(), interrupt ? 1 : 0); }
  void Stop() override { tavro_speech_stop(); }
};

}  // namespace

std::unique_ptr<SpeechOutput> OpenWebSpeech() {
  if (!tavro_speech_present()) {
    std::fprintf(stderr, "tavro: no speech: the page has no speech output (tavro-speech.js)\n");
    return nullptr;
  }
  return std::make_unique<WebSpeech>();
}

}  // namespace tavro::platform
