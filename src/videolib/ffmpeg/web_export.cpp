#include "videolib/ffmpeg/web_export.h"

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "system/files.h"
#include "videolib/ffmpeg/media_file.h"
#include "videolib/ffmpeg/web_site.h"

namespace fs = std::filesystem;

namespace tavro::platform {
namespace {

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

const std::vector<std::string>& WebBuildFiles() {
  static const std::vector<std::string> files = {"index.html", "tavro-page.js", "tavro-speech.js", "tavro.js",
                                                 "tavro.wasm", "DejaVuSans.ttf", "DejaVuSans-Bold.ttf"};
  return files;
}

bool ExportWeb(const WebExport& r, std::string& error, const std::function<void(const std::string&)>& log) {
  auto say = [&](const std::string& m) {
    if (log) log(m);
  };
  std::error_code ec;
  // The browser build first: without it there is no site to make, and nothing is written.
  for (const std::string& f : WebBuildFiles()) {
    const fs::path from = fs::path(r.web_files) / f;
    if (!fs::is_regular_file(from, ec)) {
      error = "the browser build has no " + from.string() + " (build it with: scripts/tavro web)";
      return false;
    }
  }
  std::unique_ptr<WriteFolder> site = OpenSite({r.out, {r.root, r.disc}, r.force}, error, log);
  if (!site) return false;
  for (const std::string& f : WebBuildFiles())
    if (!site->Copy(f, (fs::path(r.web_files) / f).string(), error)) return false;
  for (const auto& [name, content] : r.generated)
    if (!site->Write(name, content, error)) return false;

  // The title's files, under the names they have (the title looks them up without regard
  // to case, in the browser as on the desktop). Only regular files reached without a
  // symbolic link are published: a link could name any file the user can read, and a
  // name made from its target could lie outside the site.
  const fs::path root = fs::path(r.root).lexically_normal();
  std::vector<std::string> listed;
  // The name under the title's folder, from the path as found (no link resolved); empty
  // when it is not inside the folder or a link lies on the way.
  auto site_name = [&](const std::string& found) -> std::string {
    const fs::path rel = fs::path(found).lexically_normal().lexically_relative(root);
    if (rel.empty() || rel.is_absolute()) return {};
    fs::path at = root;
    for (const fs::path& part : rel) {
      if (part == ".." || part == "." || part.empty()) return {};
      at /= part;
      if (fs::is_symlink(fs::symlink_status(at, ec))) {
        say("skipping " + at.string() + ": a symbolic link");
        return {};
      }
    }
    return rel.generic_string();
  };
  auto copy_title_file = [&](const std::string& rel) {
    auto real = FindPathNoCase(JoinPath(r.root, rel));
    if (!real) return true;  // the title reports what it misses
    const std::string name = site_name(*real);
    if (name.empty() || !fs::is_regular_file(fs::symlink_status(*real, ec))) return true;
    if (!site->Copy(name, *real, error)) return false;
    listed.push_back(name);
    return true;
  };
  for (const char* folder : {"finl_ims", "txtfiles"}) {
    auto real = FindPathNoCase(JoinPath(r.root, folder));
    if (!real || !fs::is_directory(*real, ec)) continue;
    const std::string dir = site_name(*real);
    if (dir.empty()) continue;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(*real, ec)) {
      if (e.is_symlink(ec)) say("skipping " + e.path().string() + ": a symbolic link");
      else if (e.is_regular_file(ec)) names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    for (const auto& n : names)
      if (!copy_title_file(dir + "/" + n)) return false;
  }
  if (!copy_title_file("audio/click.wav") || !copy_title_file("velmor.INI")) return false;
  say("copied " + std::to_string(listed.size()) + " files of the title");

  // The video as it is, where the title looks for it: the page plays it with the desktop's
  // own video library. Only an AVI the library opens goes (the title opens nothing else):
  // a playlist in its place could name any file the user can read.
  if (!r.video.empty()) {
    if (!MediaFile::Open(r.video)) {
      error = r.video + " is no video the title can play: the site is not made with it";
      return false;
    }
    const std::string place = fs::path(r.video_place).lexically_normal().generic_string();
    say("copying the video " + r.video + " to " + r.out + "/" + place);
    if (!site->Copy(place, r.video, error)) return false;
    listed.push_back(place);
  }

  std::ostringstream json;
  json << "{\"files\": [";
  for (size_t i = 0; i < listed.size(); ++i) json << (i ? ",\n  " : "\n  ") << JsonString(listed[i]);
  json << "]\n}\n";
  if (!site->Write("title.json", json.str(), error)) return false;
  say(SiteSummary(*site));
  return true;
}

}  // namespace tavro::platform
