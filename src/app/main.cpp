// The program's entry: reads the command line, opens the window and the video library,
// creates the form and runs the message loop until the title ends.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "app/form1.h"
#include "app/options.h"
#include "platform/application.h"
#include "platform/ffmpeg/ffmpeg_module.h"
#include "platform/ffmpeg/web_export.h"
#include "platform/files.h"
#include "platform/script.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/trace.h"

#ifndef TAVRO_VERSION
#define TAVRO_VERSION "0"
#endif

namespace {

// The video library as the title sees it, noting in the trace after every segment how many
// pictures it showed and how many it dropped for being late ("frames SHOWN DROPPED").
class TracedVideo final : public tavro::platform::VideoLibrary {
 public:
  TracedVideo(tavro::platform::FfmpegVideoLibrary& library, tavro::platform::Trace& trace)
      : library_(library), trace_(trace) {}
  int32_t StartDuck(const char* VideoPath, const char* Unused, int32_t Zero) override {
    return library_.StartDuck(VideoPath, Unused, Zero);
  }
  int32_t PlayVideo(int32_t StartPos, int32_t EndPos, int32_t Zero, const char* AllowedKeys) override {
    const int32_t key = library_.PlayVideo(StartPos, EndPos, Zero, AllowedKeys);
    const auto& s = library_.LastPlayStats();
    trace_.Line("frames " + std::to_string(s.presented) + " " + std::to_string(s.dropped));
    return key;
  }
  int32_t StopDuck() override { return library_.StopDuck(); }

 private:
  tavro::platform::FfmpegVideoLibrary& library_;
  tavro::platform::Trace& trace_;
};

// The browser build's files: where TAVRO_WEB_FILES says, else beside this program, else in
// build-web/ beside its build folder (scripts/tavro web builds it there).
std::string FindWebFiles() {
  using tavro::platform::JoinPath;
  if (const char* env = std::getenv("TAVRO_WEB_FILES"); env && *env) return env;
  const std::string exe = tavro::platform::ExecutableDir();
  for (const std::string& dir : {JoinPath(exe, "web"), JoinPath(exe, "../build-web/web")})
    if (tavro::platform::FileExists(JoinPath(dir, "tavro.wasm"))) return dir;
  return JoinPath(exe, "web");
}

int ExportWeb(const tavro::app::CommandLine& cl) {
  using namespace tavro;
  platform::WebExport request;
  request.root = cl.root.empty() ? platform::ExecutableDir() : cl.root;
  request.out = cl.export_web;
  request.web_files = FindWebFiles();
  app::TitleOptions title{request.root, cl.cd};
  const std::string drive = app::TForm1::ConfiguredDrive(request.root);
  // In the site the video lies where the title looks when no --cd is given.
  request.video_place = app::TForm1::VideoFileFor(app::TitleOptions{"", ""}, drive);
  if (auto video = platform::FindPathNoCase(app::TForm1::VideoFileFor(title, drive)); video && !request.video_place.empty()) {
    request.video = *video;
  } else {
    std::fprintf(stderr, "tavro: no video found for drive %s: the site is made without it\n", drive.c_str());
  }
  // The desktop's text metrics, so that the page lays text out as the desktop does.
  try {
    request.generated.emplace_back("font-metrics.json", platform::SdlFontMetricsJson());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tavro: %s: the page measures text itself\n", e.what());
  }
  std::string error;
  if (!platform::ExportWebThroughModule(platform::ExecutableDir(), request, error,
                                        [](const std::string& m) { std::fprintf(stderr, "tavro: %s\n", m.c_str()); })) {
    std::fprintf(stderr, "tavro: %s\n", error.c_str());
    return 1;
  }
  std::fprintf(stderr, "tavro: the browser edition is in %s (serve it with any static web server)\n", request.out.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tavro;
  std::string error;
  auto cl = app::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!cl) {
    std::fprintf(stderr, "tavro: %s\n%s", error.c_str(), app::kUsage);
    return 2;
  }
  if (cl->help) {
    std::fputs(app::kUsage, stdout);
    return 0;
  }
  if (cl->version) {
    std::printf("tavro %s\n", TAVRO_VERSION);
    return 0;
  }

  if (!cl->export_web.empty()) return ExportWeb(*cl);

  platform::Trace trace;
  if (!cl->trace.empty() && !trace.Open(cl->trace)) {
    std::fprintf(stderr, "tavro: cannot write the trace to %s\n", cl->trace.c_str());
    return 2;
  }
  std::unique_ptr<platform::ScriptPlayer> script;
  if (!cl->script.empty()) {
    try {
      script = std::make_unique<platform::ScriptPlayer>(platform::ScriptPlayer::FromFile(cl->script));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "tavro: %s\n", e.what());
      return 2;
    }
  }

  try {
    auto backend = platform::CreateSdlBackend({cl->scale, cl->fullscreen});
    platform::Application application(*backend, trace, script.get());
    // Loaded once the window shows: see ffmpeg_module.cpp.
    std::string load_error;
    auto library = platform::LoadFfmpegVideoLibrary(platform::ExecutableDir(), application, load_error);
    if (!library) {
      std::fprintf(stderr, "tavro: %s\n", load_error.c_str());
      return 1;
    }
    TracedVideo traced(*library, trace);
    app::TitleOptions options;
    options.root_dir = cl->root.empty() ? platform::ExecutableDir() : cl->root;
    options.cd_dir = cl->cd;
    {
      app::TForm1 form(application, traced, options);
      application.SetMainForm(&form);
      application.Run();
      application.SetMainForm(nullptr);
    }
    library.reset();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tavro: %s\n", e.what());
    return 1;
  }
  return 0;
}
