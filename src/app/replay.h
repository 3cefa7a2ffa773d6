// The trace and the script that the command line asks for, shared by the desktop and
// the browser entries.
#pragma once

#include <memory>

#include "app/options.h"
#include "replay/script.h"
#include "replay/trace.h"

namespace tavro::app {

// Opens the trace and reads the script named by `cl` (either may be absent). On a failure,
// says why on standard error and returns false: the program then ends with status 2.
bool OpenTraceAndScript(const CommandLine& cl, platform::Trace& trace, std::unique_ptr<platform::ScriptPlayer>& script);

}  // namespace tavro::app
