#include "videolib/ffmpeg/web_export.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "system/files.h"
#include "videolib/ffmpeg/webm_transcoder.h"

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

bool CopyFile(const fs::path& from, const fs::path& to, std::string& error) {
  std::error_code ec;
  fs::create_directories(to.parent_path(), ec);
  // Removed first: mingw-w64's copy_file refuses to overwrite ("File exists") whatever the
  // options say.
  fs::remove(to, ec);
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    error = "cannot copy " + from.string() + " to " + to.string() + ": " + ec.message();
    return false;
  }
  return true;
}

// What the last export of the video recorded: reused when the source is the same file.
struct VideoStamp {
  uintmax_t size = 0;
  int64_t mtime = 0;
  WebmResult webm;
};

std::string StampText(const VideoStamp& s) {
  std::ostringstream o;
  o << "source " << s.size << " " << s.mtime << "\nrate " << s.webm.rate_num << " " << s.webm.rate_den << "\nframes "
    << s.webm.last_frame + 1 << "\n";
  return o.str();
}

bool ReadStamp(const fs::path& p, VideoStamp& s) {
  std::ifstream in(p);
  std::string word;
  bool source = false, rate = false, frames = false;
  while (in >> word) {
    if (word == "source") source = static_cast<bool>(in >> s.size >> s.mtime);
    else if (word == "rate") rate = static_cast<bool>(in >> s.webm.rate_num >> s.webm.rate_den);
    else if (word == "frames") {
      int64_t n = 0;
      frames = static_cast<bool>(in >> n);
      s.webm.last_frame = n - 1;
    }
  }
  return source && rate && frames && s.webm.rate_num > 0 && s.webm.rate_den > 0 && s.webm.last_frame >= 0;
}

}  // namespace

const std::vector<std::string>& WebBuildFiles() {
  static const std::vector<std::string> files = {"index.html", "tavro-page.js", "tavro.js", "tavro.wasm",
                                                 "DejaVuSans.ttf", "DejaVuSans-Bold.ttf"};
  return files;
}

bool ExportWeb(const WebExport& r, std::string& error, const std::function<void(const std::string&)>& log) {
  auto say = [&](const std::string& m) {
    if (log) log(m);
  };
  const fs::path out(r.out);
  std::error_code ec;
  fs::create_directories(out, ec);
  if (ec) {
    error = "cannot make " + r.out + ": " + ec.message();
    return false;
  }
  for (const std::string& f : WebBuildFiles()) {
    const fs::path from = fs::path(r.web_files) / f;
    if (!fs::is_regular_file(from, ec)) {
      error = "the browser build has no " + from.string() + " (build it with: scripts/tavro web)";
      return false;
    }
    if (!CopyFile(from, out / f, error)) return false;
  }

  for (const auto& [name, content] : r.generated) {
    std::ofstream f(out / name, std::ios::binary);
    f << content;
    if (!f) {
      error = "cannot write " + (out / name).string();
      return false;
    }
  }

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
    if (!CopyFile(*real, out / name, error)) return false;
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

  std::string video_json;
  if (!r.video.empty()) {
    const fs::path place(r.video_place);
    const std::string webm_rel = fs::path(place).replace_extension(".webm").generic_string();
    const fs::path webm = out / webm_rel;
    const fs::path stamp_path = out / (webm_rel + ".source");
    VideoStamp stamp;
    stamp.size = fs::file_size(r.video, ec);
    stamp.mtime = static_cast<int64_t>(fs::last_write_time(r.video, ec).time_since_epoch().count());
    VideoStamp old;
    if (ReadStamp(stamp_path, old) && old.size == stamp.size && old.mtime == stamp.mtime && fs::is_regular_file(webm, ec)) {
      stamp.webm = old.webm;
      say("the WebM of " + r.video + " is up to date");
    } else {
      fs::create_directories(webm.parent_path(), ec);
      fs::remove(stamp_path, ec);
      say("transcoding " + r.video + " to " + webm.string());
      if (!TranscodeToWebm(r.video, webm.string(), stamp.webm, error,
                           [&](int64_t n) { say("  frame " + std::to_string(n)); }))
        return false;
      std::ofstream(stamp_path) << StampText(stamp);
      say("wrote " + std::to_string(stamp.webm.frames) + " frames");
    }
    video_json = ",\n \"video\": {\"path\": " + JsonString(place.generic_string()) + ", \"webm\": " +
                 JsonString(webm_rel) + ", \"rate\": [" + std::to_string(stamp.webm.rate_num) + ", " +
                 std::to_string(stamp.webm.rate_den) + "], \"frames\": " + std::to_string(stamp.webm.last_frame + 1) +
                 "}";
  }

  std::ostringstream json;
  json << "{\"files\": [";
  for (size_t i = 0; i < listed.size(); ++i) json << (i ? ",\n  " : "\n  ") << JsonString(listed[i]);
  json << "]" << video_json << "\n}\n";
  std::ofstream manifest(out / "title.json", std::ios::binary);
  manifest << json.str();
  if (!manifest) {
    error = "cannot write " + (out / "title.json").string();
    return false;
  }
  return true;
}

}  // namespace tavro::platform
