// The browser's speech output: the page's speech (page/tavro-speech.js) speaks each
// utterance through the Web Speech API and writes it into a live region that screen
// readers read.
#pragma once

#include <memory>

#include "backend/speech.h"

namespace tavro::platform {

// Null, after a line on standard error, when the page has no speech output.
std::unique_ptr<SpeechOutput> OpenWebSpeech();

}  // namespace tavro::platform
