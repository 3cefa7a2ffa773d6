// The program's entry: reads the command line and the settings, finds the title, then
// checks it, maps it, or opens the window and the video library and runs the title
// until it ends.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/check.h"
#include "app/options.h"
#include "app/replay.h"
#include "app/settings.h"
#include "app/title_map.h"
#include "app/title_root.h"
#include "app/traced_video.h"
#include "app/video_shots.h"
#include "backend/sdl/sdl_backend.h"
#include "forms/application.h"
#include "replay/script.h"
#include "replay/trace.h"
#include "system/console.h"
#include "system/disc.h"
#include "system/files.h"
#include "system/user_dirs.h"
#include "title/form1.h"
#include "videolib/ffmpeg/ffmpeg_module.h"
#include "videolib/ffmpeg/web_export.h"

#ifndef TAVRO_VERSION
#define TAVRO_VERSION "0"
#endif

namespace {

using namespace tavro;

// A path saved for later runs must not depend on today's working folder.
std::string Absolute(const std::string& path) {
  // UTF-8 both ways, whatever the system's code page (Windows).
  std::error_code ec;
  auto abs = std::filesystem::absolute(std::filesystem::path(std::u8string(path.begin(), path.end())), ec);
  if (ec) return path;
  const std::u8string text = abs.lexically_normal().u8string();
  return std::string(text.begin(), text.end());
}

int WriteMap(const std::string& file) {
  app::TitleMap map = app::BuildTitleMap();
  std::ofstream to_file;
  if (file != "-") to_file.open(file, std::ios::trunc);
  std::ostream& out = file == "-" ? std::cout : to_file;  // "-": standard output, as for --trace
  out << map.dot;
  out.flush();
  if (!out) {
    std::fprintf(stderr, "tavro: cannot write the map to %s\n", file.c_str());
    return 1;
  }
  for (size_t i = 0; i < map.unreachable.size(); ++i)
    std::fprintf(stderr, "tavro: no screen, row or route reaches command %d (%s)\n", map.unreachable[i],
                 map.unreachable_names[i].c_str());
  return 0;
}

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

int ExportWeb(const tavro::app::CommandLine& cl, const tavro::app::TitleOptions& title) {
  using namespace tavro;
  platform::WebExport request;
  request.root = title.root_dir;
  request.out = cl.export_web;
  request.web_files = FindWebFiles();
  request.force = cl.force;
  const std::string drive = app::TForm1::ConfiguredDrive(request.root);
  // In the site the video lies where the title looks when no --cd is given.
  app::TitleOptions in_site;
  request.video_place = app::TForm1::VideoFileFor(in_site, drive);
  auto video = app::FindTitleVideo(title, drive);
  if (video && video->InImage()) {
    // A site without the video the user named would pass for a whole one.
    std::fprintf(stderr, "tavro: the video lies inside the disc image %s, which the export cannot read: copy %s out of "
                 "it and give its folder as --cd; no site is made\n", video->file.c_str(), video->name.c_str());
    return 1;
  }
  request.disc = video ? platform::DiscOf(*video) : title.cd_dir;
  if (video && !request.video_place.empty()) {
    request.video = video->file;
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

// Without a display SDL opens its window nowhere to be seen (or fails late), and the title
// would run unseen for good: say so instead. A video driver named in SDL_VIDEODRIVER is the
// user's own choice (offscreen, kmsdrm on a console) and is left to SDL.
bool NoDisplay(std::string& why) {
#ifdef _WIN32
  // Windows always has its desktop.
  (void)why;
  return false;
#else
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  if (set("SDL_VIDEODRIVER") || set("DISPLAY") || set("WAYLAND_DISPLAY")) return false;
  why = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set, so the window would show nowhere. "
        "Start tavro in a desktop session (or with ssh -X), or name a video driver in SDL_VIDEODRIVER";
  return true;
#endif
}

// tavro.ini: in %APPDATA%\tavro on Windows, else where the desktop's rules say.
std::string SettingsFile() {
  if (auto dir = tavro::platform::AppDataDir()) return tavro::platform::JoinPath(tavro::platform::JoinPath(*dir, "tavro"), "tavro.ini");
  return tavro::app::SettingsPath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

}  // namespace

int main(int argc, char** argv) {
  platform::UseParentConsole();
  std::string error;
  auto cl = app::ParseCommandLine(platform::CommandLineArguments(argc, argv), error);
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
  if (!cl->map.empty()) return WriteMap(cl->map);

  const std::string settings_path = SettingsFile();
  const char* home = std::getenv("HOME");
  std::vector<std::string> warnings;
  const app::Settings settings = app::ReadSettings(settings_path, warnings, home ? home : "");
  for (const std::string& w : warnings) std::fprintf(stderr, "tavro: %s\n", w.c_str());

  // The title's folder.
  app::RootSearch search;
  if (!cl->root.empty()) search.option = cl->root;
  search.settings = settings.root;
  search.demo = cl->demo;
  search.exe_dir = platform::ExecutableDir();
  std::vector<std::string> looked, notes;
  auto root = app::ChooseRoot(search, looked, notes);
  for (const std::string& n : notes) std::fprintf(stderr, "tavro: %s\n", n.c_str());
  if (!root) {
    std::fprintf(stderr, "tavro: no title found. Looked in:\n");
    for (const std::string& l : looked) std::fprintf(stderr, "  %s\n", l.c_str());
    std::fprintf(stderr, "Name your copy with --root DIR (and its disc with --cd DIR|IMAGE); see tavro --help.\n");
    return 2;
  }
  const bool demo = root->from == app::RootChoice::From::Demo;
  if (demo && !cl->demo)
    std::fprintf(stderr,
                 root->settings_root_unusable
                     ? "tavro: the demo title in %s is shown in its place.\n"
                     : "tavro: no copy of the title is set up, so the demo title in %s is shown.\n"
                       "  To use your copy: tavro --root /path/to/title --cd /path/to/disc-or-image.iso --save\n",
                 root->root.c_str());

  const std::string cd = app::ChooseCd(cl->cd, settings.cd, settings.root, *root);

  if (cl->save) {
    app::Settings given;
    if (!cl->root.empty()) given.root = Absolute(cl->root);
    if (!cl->cd.empty()) given.cd = Absolute(cl->cd);
    given.scale = cl->scale;
    given.fullscreen = cl->fullscreen;
    given.speech = cl->speech;
    std::vector<std::string> save_notes;
    if (!app::SaveSettings(settings_path, given, error, &save_notes, home ? home : "")) {
      std::fprintf(stderr, "tavro: the settings are not saved: %s\n", error.c_str());
      return 2;
    }
    for (const std::string& n : save_notes) std::fprintf(stderr, "tavro: %s\n", n.c_str());
    // Standard error, as every other word of ours: standard output may carry the trace.
    std::fprintf(stderr, "tavro: settings saved to %s\n", settings_path.c_str());
    std::fflush(stdout);
  }

  app::TitleOptions options;
  options.root_dir = root->root;
  options.cd_dir = cd;
  options.mount_table = platform::kSystemMountTable;
  options.speech = cl->speech.value_or(settings.speech.value_or(false));

  if (!cl->export_web.empty()) return ExportWeb(*cl, options);

  if (cl->check != app::CommandLine::Check::None) {
    app::CheckOptions check;
    check.title = options;
    check.full = cl->check == app::CommandLine::Check::Full;
    check.progress_bar = platform::StandardOutputIsTerminal();
    // The copy the user saved is not the one checked: that is a problem, not a pass.
    if (root->settings_root_unusable)
      check.setup_problems.push_back(settings_path + ": root=" + *root->settings_root_unusable + " is not a folder, so " +
                                     root->root + " is checked in its place");
    std::string load_error;
    auto checker = platform::LoadFfmpegVideoChecker(platform::ExecutableDir(), load_error);
    if (!checker) {
      std::fprintf(stderr, "tavro: %s\n", load_error.c_str());
      return 2;
    }
    const int problems = app::CheckTitle(check, *checker, stdout);
    std::printf("%s\n", app::CheckSummary(problems).c_str());
    return problems == 0 ? 0 : 1;
  }

  if (std::string why; NoDisplay(why)) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return 1;
  }

  platform::Trace trace;
  std::unique_ptr<platform::ScriptPlayer> script;
  if (!app::OpenTraceAndScript(*cl, trace, script)) return 2;

  try {
    const int scale = cl->scale.value_or(settings.scale.value_or(1));
    const bool fullscreen = cl->fullscreen.value_or(settings.fullscreen.value_or(false));
    const bool swap_ab = settings.controller_swap_ab.value_or(false);
    if (script) script->SetPadSwap(swap_ab);
    platform::SdlOptions window;
    window.scale = scale;
    window.fullscreen = fullscreen;
    window.swap_ab = swap_ab;
    window.note = [](const std::string& m) { std::fprintf(stderr, "tavro: %s\n", m.c_str()); };
    auto backend = platform::CreateSdlBackend(window);
    platform::Application application(*backend, trace, script.get());
    // Loaded once the window shows: see ffmpeg_module.cpp.
    std::string load_error;
    app::VideoShotHost shots(application, cl->video_shots);
    platform::VideoHost& host = cl->video_shots.empty() ? static_cast<platform::VideoHost&>(application) : shots;
    auto library = platform::LoadFfmpegVideoLibrary(platform::ExecutableDir(), host, load_error);
    if (!library) {
      std::fprintf(stderr, "tavro: %s\n", load_error.c_str());
      return 1;
    }
    app::TracedVideo traced(*library, trace, [&](int32_t, int32_t, int32_t, const platform::FfmpegPlayStats& s) {
      if (!cl->video_shots.empty()) shots.Save(s.first_frame, s.last_frame);
    });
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
