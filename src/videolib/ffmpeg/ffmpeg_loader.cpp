/*
 * Finds the video module on disk, loads it and looks up its entries by name, so that the program
 * itself needs no link to FFmpeg. The two loaders pass the open module on to the deleter of the
 * object they return, which keeps the object's code loaded for as long as the object lives. The
 * export needs the module for one call only and lets go of it on return.
 */
#include "system/files.h"
#include "system/module.h"
#include "videolib/ffmpeg/ffmpeg_module.h"

namespace tavro::platform {

namespace {

struct ModuleCloser {
  void operator()(void* module) const { ReleaseModule(module); }
};

using Module = std::unique_ptr<void, ModuleCloser>;

// Beside the program (a build, a copy), else where an install puts it. `path` receives the
// file that was loaded, or the first one tried.
Module OpenModule(const std::string& dir, std::string& path, std::string& error) {
  const std::string name = ModuleFileName("tavro_ffmpeg");
  const std::string beside = JoinPath(dir, name);
  // With `dir` "/opt/x/bin" this is "/opt/x/bin/../lib/tavro/video/" plus the module's file name.
  const std::string installed = JoinPath(JoinPath(JoinPath(dir, ".."), "lib/tavro/video"), name);
  path = FileExists(beside) || !FileExists(installed) ? beside : installed;
  // Never unloaded: FFmpeg's libraries are not made to go away before the process does
  // (their memory would turn into leaks of an unknown module).
  std::string why;
  Module module(LoadModule(path, why));
  if (!module) error = "cannot load the video library " + path + ": " + why;
  return module;
}

}  // namespace

// Lets the deleter template in the header release a module the same way as the handles here.
void CloseModule(void* module) { ModuleCloser{}(module); }

ModuleVideoLibrary LoadFfmpegVideoLibrary(const std::string& dir, VideoHost& host, std::string& error) {
  std::string path;
  Module module = OpenModule(dir, path, error);
  if (!module) return nullptr;
  using Create = FfmpegVideoLibrary* (*)(VideoHost*);
  // Nothing checks this cast: `Create` must match the signature of the module's extern "C"
  // function.
  const auto create = reinterpret_cast<Create>(ModuleEntry(module.get(), "tavro_ffmpeg_create"));
  FfmpegVideoLibrary* library = create ? create(&host) : nullptr;
  if (!library) {
    error = "the video library " + path + " did not start";
    return nullptr;
  }
  // release() hands the module to the deleter; otherwise `module` would close it on return, under
  // the live object.
  return ModuleVideoLibrary(library, ModuleObjectDeleter<FfmpegVideoLibrary>{module.release()});
}

ModuleVideoChecker LoadFfmpegVideoChecker(const std::string& dir, std::string& error) {
  std::string path;
  Module module = OpenModule(dir, path, error);
  if (!module) return nullptr;
  using Create = VideoChecker* (*)();
  const auto create = reinterpret_cast<Create>(ModuleEntry(module.get(), "tavro_ffmpeg_create_checker"));
  VideoChecker* checker = create ? create() : nullptr;
  if (!checker) {
    error = "the video library " + path + " cannot check the video";
    return nullptr;
  }
  return ModuleVideoChecker(checker, ModuleObjectDeleter<VideoChecker>{module.release()});
}

bool ExportWebThroughModule(const std::string& dir, const WebExport& request, std::string& error,
                            const std::function<void(const std::string&)>& log) {
  std::string path;
  Module module = OpenModule(dir, path, error);
  if (!module) return false;
  using Export = bool (*)(const WebExport*, std::string*, const std::function<void(const std::string&)>*);
  const auto run = reinterpret_cast<Export>(ModuleEntry(module.get(), "tavro_ffmpeg_export_web"));
  if (!run) {
    error = "the video library " + path + " cannot make the browser edition";
    return false;
  }
  // `module` is destroyed only after this call has returned, so the code stays loaded while it
  // runs.
  return run(&request, &error, &log);
}

}  // namespace tavro::platform
