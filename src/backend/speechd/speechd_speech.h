// Speech through speech-dispatcher (libspeechd), for the desktop. The library is loaded and
// the server connected on a thread of this output's own, when the first text is spoken:
// the program starts and runs without either, and a server that does not answer never
// holds up the title's thread.
#pragma once

#include <memory>

#include "backend/speech.h"

namespace tavro::platform {

// A speech output that speaks through speech-dispatcher. When the library is missing or
// the server cannot be reached (or stops answering), it says so once on standard error and
// stays silent from then on.
std::unique_ptr<SpeechOutput> OpenSpeechd();

}  // namespace tavro::platform
