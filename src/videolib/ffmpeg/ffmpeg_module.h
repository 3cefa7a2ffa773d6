// Loading the video library from its module, libtavro_ffmpeg.so beside the program. This
// header and the loader stay free of FFmpeg: only the module links it.
#pragma once

#include <memory>
#include <string>

#include <functional>

#include "videolib/ffmpeg/ffmpeg_video.h"
#include "videolib/ffmpeg/web_export.h"
#include "videolib/video_check.h"

// The module's entries. A new library for the host and a new checker (nullptr on failure),
// owned by the caller, to be deleted before the module is closed; and ExportWeb
// (web_export.h).
extern "C" tavro::platform::FfmpegVideoLibrary* tavro_ffmpeg_create(tavro::platform::VideoHost* host);
extern "C" tavro::platform::VideoChecker* tavro_ffmpeg_create_checker();
extern "C" bool tavro_ffmpeg_export_web(const tavro::platform::WebExport* request, std::string* error,
                                        const std::function<void(const std::string&)>* log);

namespace tavro::platform {

void CloseModule(void* module);

// Deletes the object, then closes the module that holds its code.
template <class T>
struct ModuleObjectDeleter {
  void* module = nullptr;
  void operator()(T* object) const {
    delete object;
    CloseModule(module);
  }
};
using ModuleVideoLibrary = std::unique_ptr<FfmpegVideoLibrary, ModuleObjectDeleter<FfmpegVideoLibrary>>;
using ModuleVideoChecker = std::unique_ptr<VideoChecker, ModuleObjectDeleter<VideoChecker>>;

// Loads the module from `dir` and creates the library; empty, with `error` set, when either
// fails.
ModuleVideoLibrary LoadFfmpegVideoLibrary(const std::string& dir, VideoHost& host, std::string& error);

// The checker of --check, from the module in `dir`.
ModuleVideoChecker LoadFfmpegVideoChecker(const std::string& dir, std::string& error);

// ExportWeb, run by the module in `dir`; false with `error` set when the module does not load.
bool ExportWebThroughModule(const std::string& dir, const WebExport& request, std::string& error,
                            const std::function<void(const std::string&)>& log);

}  // namespace tavro::platform
