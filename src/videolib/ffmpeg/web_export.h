// `tavro --export-web DIR`: the folder a static web server serves as the browser edition.
// The title's files are copied as they are, its video too.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tavro::platform {

struct WebExport {
  std::string root;         // the title's folder
  std::string video;        // the title's video file; empty: the title has none to export
  std::string video_place;  // where the title looks for it, relative to root ("drives/d/intro.avi")
  std::string web_files;    // the browser build's folder: tavro.js, tavro.wasm, the page, the fonts
  std::string out;          // the folder to make
  std::string disc;         // the disc's folder, which the site must not lie in (empty: none)
  bool force = false;       // write into a folder holding other files (see web_site.h)
  // Files made for the site by the caller: name -> content (the font metrics).
  std::vector<std::pair<std::string, std::string>> generated;
};

// The browser build's files that the site needs.
const std::vector<std::string>& WebBuildFiles();

// Makes the site: the browser build's files, the title's files as they are (the video
// where the title looks for it), and title.json listing them for the page. The folder and
// every file go through the site's writer (web_site.h): a folder inside the title or the
// disc, or one holding other files, is refused; no link is written through. Messages about
// progress, and at the end what was written, go to `log`. False with `error` set on failure.
bool ExportWeb(const WebExport& request, std::string& error, const std::function<void(const std::string&)>& log = {});

}  // namespace tavro::platform
