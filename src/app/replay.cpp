#include "app/replay.h"

#include <cstdio>
#include <exception>

namespace tavro::app {

bool OpenTraceAndScript(const CommandLine& cl, platform::Trace& trace, std::unique_ptr<platform::ScriptPlayer>& script) {
  if (!cl.trace.empty() && !trace.Open(cl.trace)) {
    std::fprintf(stderr, "tavro: cannot write the trace to %s\n", cl.trace.c_str());
    return false;
  }
  if (!cl.script.empty()) {
    try {
      script = std::make_unique<platform::ScriptPlayer>(platform::ScriptPlayer::FromFile(cl.script));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "tavro: %s\n", e.what());
      return false;
    }
  }
  return true;
}

}  // namespace tavro::app
