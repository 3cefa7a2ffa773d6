// The program's entry in the browser: the page passes the same command line as the
// desktop's (it mounts a hosted title at /title, the visitor's own copy under /own), and
// the title runs on the web backend and the desktop's video library (FFmpeg built for the
// page, reading the title's own video) until it ends.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/replay.h"
#include "app/settings.h"
#include "app/traced_video.h"
#include "app/video_shots.h"
#include "app/web_own_copy.h"
#include "backend/web/web_backend.h"
#include "forms/application.h"
#include "replay/script.h"
#include "replay/trace.h"
#include "title/form1.h"
#include "videolib/ffmpeg/ffmpeg_video.h"

namespace {

constexpr const char* kPageTitleDir = "/title";

// What a segment showed, for the page's tests: ended, when it played to its end.
void TellSegment(int32_t first, int32_t last, int32_t key, const tavro::platform::FfmpegPlayStats& s) {
  std::string pauses;
  for (const auto& p : s.pauses)
    pauses += (pauses.empty() ? "" : ",") + std::string("{\"at\":") + std::to_string(p.at) +
              ",\"next\":" + (p.next < 0 ? "null" : std::to_string(p.next)) + "}";
  tavro::platform::TellPageSegment(
      "{\"first\":" + std::to_string(first) + ",\"last\":" + std::to_string(last) +
      ",\"firstShown\":" + std::to_string(s.first_frame) + ",\"lastShown\":" + std::to_string(s.last_frame) +
      ",\"shown\":" + std::to_string(s.presented) + ",\"dropped\":" + std::to_string(s.dropped) +
      ",\"ended\":" + (key == 0 ? "true" : "false") + ",\"pauses\":[" + pauses + "]" +
      ",\"firstPresentMs\":" + std::to_string(s.first_present_us < 0 ? -1.0 : (s.call_us + s.first_present_us) / 1000.0) +
      ",\"decodeUs\":" + std::to_string(s.decode_us) + ",\"convertUs\":" + std::to_string(s.convert_us) +
      ",\"converted\":" + std::to_string(s.converted) + "}");
}

// --video-test FILE (the page's ?videotest=URL, for the browser's tests): plays the whole
// of FILE with the video library, without the title, and prints what it showed as the
// trace's "frames SHOWN DROPPED" line.
int RunVideoTest(const char* file) {
  using namespace tavro;
  platform::Trace trace;
  auto backend = platform::CreateWebBackend();
  platform::Application application(*backend, trace, nullptr);
  auto library = platform::CreateFfmpegVideoLibrary(application);
  if (!library->StartDuck(file, "", 0)) {
    std::printf("open failed\n");
    return 0;
  }
  library->PlayVideo(0, INT32_MAX, 0, "");
  const auto& s = library->LastPlayStats();
  std::printf("frames %lld %lld\n", static_cast<long long>(s.presented), static_cast<long long>(s.dropped));
  library->StopDuck();
  return 0;
}

int RunTitle(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--video-test") return RunVideoTest(argv[2]);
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
    // The page has no settings file: a controller's A and B are exchanged by the address's
    // ?controller_swap_ab=true, the settings' key and values.
    platform::WebOptions web;
    if (const auto swap = platform::PageParameter("controller_swap_ab"))
      web.swap_ab = app::ParseSwitch(*swap).value_or(false);
    if (script) script->SetPadSwap(web.swap_ab);
    auto backend = platform::CreateWebBackend(web);
    platform::Application application(*backend, trace, script.get());
    app::VideoShotHost shots(application, cl->video_shots);
    platform::VideoHost& host = cl->video_shots.empty() ? static_cast<platform::VideoHost&>(application) : shots;
    auto library = platform::CreateFfmpegVideoLibrary(host);
    app::TracedVideo traced(*library, trace,
                            [&](int32_t first, int32_t last, int32_t key, const platform::FfmpegPlayStats& s) {
                              if (!cl->video_shots.empty()) shots.Save(s.first_frame, s.last_frame);
                              TellSegment(first, last, key, s);
                            });
    app::TitleOptions options;
    options.root_dir = cl->root.empty() ? kPageTitleDir : cl->root;
    options.cd_dir = cl->cd;
    // The visitor's own copy in place of a hosted title: its disc images listed, its title
    // and disc found in what was given.
    if (app::OwnCopyGiven()) {
      std::string why;
      auto own = app::OpenOwnCopy(app::kVideoName, why);
      if (!own) {
        std::fprintf(stderr, "tavro: %s\n", why.c_str());
        return 2;
      }
      options.root_dir = own->root;
      if (options.cd_dir.empty()) options.cd_dir = own->cd;
    }
    // The page has no settings file: speech is on only by --speech (the page's ?speech).
    options.speech = cl->speech.value_or(false);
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

}  // namespace

int main(int argc, char** argv) {
  const int status = RunTitle(argc, argv);
  std::fflush(stdout);
  tavro::platform::TellPageEnded(status);
  return status;
}
