// The program's entry in the browser: the page passes the same command line as the
// desktop's (it mounts the title at /title), and the title runs on the web backend and the
// page's video library until it ends.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/replay.h"
#include "backend/web/web_backend.h"
#include "forms/application.h"
#include "replay/script.h"
#include "replay/trace.h"
#include "title/form1.h"
#include "videolib/web/web_video.h"

namespace {

constexpr const char* kPageTitleDir = "/title";

int RunTitle(int argc, char** argv) {
  using namespace tavro;
  std::string error;
  auto cl = app::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!cl) {
    std::fprintf(stderr, "tavro: %s\n", error.c_str());
    return 2;
  }
  platform::Trace trace;
  std::unique_ptr<platform::ScriptPlayer> script;
  if (!app::OpenTraceAndScript(*cl, trace, script)) return 2;
  try {
    auto backend = platform::CreateWebBackend();
    platform::Application application(*backend, trace, script.get());
    auto library = platform::CreateWebVideoLibrary(application);
    app::TitleOptions options;
    options.root_dir = cl->root.empty() ? kPageTitleDir : cl->root;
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

}  // namespace

int main(int argc, char** argv) {
  const int status = RunTitle(argc, argv);
  std::fflush(stdout);
  tavro::platform::TellPageEnded(status);
  return status;
}
