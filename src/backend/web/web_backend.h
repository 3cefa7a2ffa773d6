// The browser backend: the window is a 640 x 480 canvas on the page, input comes from the
// page's pointer (mouse, fingers), keyboard and game controllers, time from the page's clock, sound from Web Audio and
// text from the canvas in the page's web font. The title's blocking loops wait without
// blocking the page (ASYNCIFY). This header stays free of emscripten so that the
// program's entry can include it.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "backend/backend.h"

namespace tavro::platform {

struct WebOptions {
  bool swap_ab = false;  // a game controller's A goes back and B activates
};

// Takes the page's canvas "#canvas" (the page sizes it on screen).
std::unique_ptr<Backend> CreateWebBackend(const WebOptions& options = {});

// The value of the page address's query parameter `name` (?name=value; "" for a bare
// ?name), nothing when it has none.
std::optional<std::string> PageParameter(const char* name);

// Tells the page that the title has ended (exit status).
void TellPageEnded(int status);

// Adds a played segment, as a JSON object, to the page's Module.tavroVideoLog (the tests
// read it; the last hundred are kept).
void TellPageSegment(const std::string& json);

}  // namespace tavro::platform
