// `tavro --export-web DIR`: the folder a static web server serves as the browser edition.
// The title's files are copied as they are; its video is transcoded once to WebM.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tavro::platform {

struct WebmResult {
  int64_t frames = 0;        // video frames written
  int64_t last_frame = -1;   // the highest frame number written
  int rate_num = 0;          // frames per second, as a fraction
  int rate_den = 1;
  int64_t sound_samples = 0; // sample frames of sound written (48 kHz)
};

// Transcodes `in` to WebM at `out`: VP9 at the source's size with every frame kept at its
// time (frame n at n / rate) and a key frame every second, the sound as Opus. Fast
// encoder settings: the source is a 1990s video of small pictures. `progress` is told the
// frame number reached now and then. False with `error` set on failure.
bool TranscodeToWebm(const std::string& in, const std::string& out, WebmResult& result, std::string& error,
                     const std::function<void(int64_t frame)>& progress = {});

struct WebExport {
  std::string root;         // the title's folder
  std::string video;        // the title's video file; empty: the title has none to export
  std::string video_place;  // where the title looks for it, relative to root ("drives/d/intro.avi")
  std::string web_files;    // the browser build's folder: tavro.js, tavro.wasm, the page, the fonts
  std::string out;          // the folder to make
  // Files made for the site by the caller: name -> content (the font metrics).
  std::vector<std::pair<std::string, std::string>> generated;
};

// The browser build's files that the site needs.
const std::vector<std::string>& WebBuildFiles();

// Makes the site: the browser build's files, the title's files as they are, the video as
// WebM beside where the title looks for it, and title.json listing them for the page.
// Messages about progress go to `log`. False with `error` set on failure.
bool ExportWeb(const WebExport& request, std::string& error, const std::function<void(const std::string&)>& log = {});

}  // namespace tavro::platform
