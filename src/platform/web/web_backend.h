// The browser backend: the window is a 640 x 480 canvas on the page, input comes from the
// page's mouse and keyboard events, time from the page's clock, sound from Web Audio and
// text from the canvas in the page's web font. The title's blocking loops wait without
// blocking the page (ASYNCIFY). This header stays free of emscripten so that the
// program's entry can include it.
#pragma once

#include <memory>

#include "platform/backend.h"
#include "platform/video_host.h"
#include "platform/video_library.h"

namespace tavro::platform {

// Takes the page's canvas "#canvas" (the page sizes it on screen).
std::unique_ptr<Backend> CreateWebBackend();

// The video library on the page's video element. StartDuck's path names the title's video
// as the page placed it in the file system: a small description of the exported WebM
// (see web_video.cpp). The host must outlive the library.
std::unique_ptr<VideoLibrary> CreateWebVideoLibrary(VideoHost& host);

// Tells the page that the title has ended (exit status).
void TellPageEnded(int status);

}  // namespace tavro::platform
