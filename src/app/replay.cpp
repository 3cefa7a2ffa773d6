#include "app/replay.h"

#include <cstdio>
#include <exception>

#include "system/files.h"

namespace tavro::app {
namespace {

// Scripts are a few hundred lines; this is far more than any needs.
constexpr size_t kMaxScriptBytes = platform::kMaxTextBytes;

}  // namespace

bool OpenTraceAndScript(const CommandLine& cl, platform::Trace& trace, std::unique_ptr<platform::ScriptPlayer>& script) {
  if (!cl.trace.empty() && !trace.Open(cl.trace)) {
    std::fprintf(stderr, "tavro: cannot write the trace to %s\n", cl.trace.c_str());
    return false;
  }
  if (!cl.script.empty()) {
    try {
      // Read as the title's own files are: a regular file within a bound, so that a device
      // (/dev/zero) or a FIFO named by mistake is refused rather than read for ever.
      const std::vector<uint8_t> bytes = platform::ReadFileBytes(cl.script, kMaxScriptBytes);
      script = std::make_unique<platform::ScriptPlayer>(
          platform::ScriptPlayer::Parse(std::string(bytes.begin(), bytes.end())));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "tavro: %s\n", e.what());
      return false;
    }
  }
  return true;
}

}  // namespace tavro::app
