#include <dlfcn.h>

#include "platform/ffmpeg/ffmpeg_module.h"
#include "platform/files.h"

namespace tavro::platform {

namespace {

constexpr const char* kModuleName = "libtavro_ffmpeg.so";

struct ModuleCloser {
  void operator()(void* module) const {
    if (module) dlclose(module);
  }
};

}  // namespace

void ModuleLibraryDeleter::operator()(FfmpegVideoLibrary* library) const {
  delete library;
  ModuleCloser{}(module);
}

ModuleVideoLibrary LoadFfmpegVideoLibrary(const std::string& dir, VideoHost& host, std::string& error) {
  const std::string path = JoinPath(dir, kModuleName);
  // Never unloaded: FFmpeg's libraries are not made to go away before the process does
  // (their memory would turn into leaks of an unknown module).
  std::unique_ptr<void, ModuleCloser> module(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE));
  if (!module) {
    const char* why = dlerror();
    error = "cannot load the video library " + path + (why ? std::string(": ") + why : std::string());
    return nullptr;
  }
  using Create = FfmpegVideoLibrary* (*)(VideoHost*);
  const auto create = reinterpret_cast<Create>(dlsym(module.get(), "tavro_ffmpeg_create"));
  FfmpegVideoLibrary* library = create ? create(&host) : nullptr;
  if (!library) {
    error = "the video library " + path + " did not start";
    return nullptr;
  }
  return ModuleVideoLibrary(library, ModuleLibraryDeleter{module.release()});
}

}  // namespace tavro::platform
