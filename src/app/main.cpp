// The program's entry: reads the command line, opens the window and the video library,
// creates the form and runs the message loop until the title ends.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "app/form1.h"
#include "app/options.h"
#include "platform/application.h"
#include "platform/ffmpeg/ffmpeg_video.h"
#include "platform/files.h"
#include "platform/script.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/trace.h"

#ifndef TAVRO_VERSION
#define TAVRO_VERSION "0"
#endif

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
    auto library = platform::CreateFfmpegVideoLibrary(application);
    app::TitleOptions options;
    options.root_dir = cl->root.empty() ? platform::ExecutableDir() : cl->root;
    options.cd_dir = cl->cd;
    {
      app::TForm1 form(application, *library, options);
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
