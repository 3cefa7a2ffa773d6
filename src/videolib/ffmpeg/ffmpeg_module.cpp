// The video library as a module of its own, loaded by the program once its window shows:
// FFmpeg's libraries and everything they pull in take longer to load than SDL takes to
// open the window, and the user should not look at nothing meanwhile.
#include "videolib/ffmpeg/ffmpeg_module.h"

#include <exception>

#include "videolib/ffmpeg/ffmpeg_check.h"
#include "videolib/ffmpeg/ffmpeg_video.h"
#include "videolib/ffmpeg/web_export.h"

extern "C" __attribute__((visibility("default"))) tavro::platform::FfmpegVideoLibrary* tavro_ffmpeg_create(
    tavro::platform::VideoHost* host) {
  try {
    return tavro::platform::CreateFfmpegVideoLibrary(*host).release();
  } catch (...) {
    return nullptr;
  }
}

extern "C" __attribute__((visibility("default"))) bool tavro_ffmpeg_export_web(
    const tavro::platform::WebExport* request, std::string* error,
    const std::function<void(const std::string&)>* log) {
  try {
    return tavro::platform::ExportWeb(*request, *error, *log);
  } catch (const std::exception& e) {
    *error = e.what();
    return false;
  }
}

extern "C" __attribute__((visibility("default"))) tavro::platform::VideoChecker* tavro_ffmpeg_create_checker() {
  try {
    return tavro::platform::CreateFfmpegVideoChecker().release();
  } catch (...) {
    return nullptr;
  }
}
