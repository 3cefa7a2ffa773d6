#include "videolib/ffmpeg/web_export.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/sha.h>
}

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

// The SHA-256 of a file, in hex (the page keys its cache by it); empty when unreadable.
std::string Sha256Hex(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::unique_ptr<AVSHA, void (*)(void*)> sha(av_sha_alloc(), &av_free);
  if (!sha || av_sha_init(sha.get(), 256) < 0) return {};
  std::vector<char> buf(1 << 20);
  while (in) {
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    if (in.gcount() > 0)
      av_sha_update(sha.get(), reinterpret_cast<const uint8_t*>(buf.data()), static_cast<size_t>(in.gcount()));
  }
  if (in.bad()) return {};
  uint8_t digest[32];
  av_sha_final(sha.get(), digest);
  std::string hex;
  for (uint8_t b : digest) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", b);
    hex += two;
  }
  return hex;
}

}  // namespace

const std::vector<std::string>& WebBuildFiles() {
  static const std::vector<std::string> files = {"index.html",     "tavro-files.js", "tavro-local.js",     "tavro-page.js",
                                                 "tavro-speech.js", "tavro.js",      "tavro.wasm",         "DejaVuSans.ttf",
                                                 "DejaVuSans-Bold.ttf"};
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
  std::vector<std::string> sources;  // where each listed file was copied from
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
    sources.push_back(*real);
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
    sources.push_back(r.video);
  }

  // The manifest: every file of the title with its size and hash (of the file copied; the
  // site's copy is never read back through a path a link could take over). The page fetches
  // a file when the title first opens it, and keeps it in the browser's cache under its hash.
  std::ostringstream json;
  json << "{\"files\": [";
  for (size_t i = 0; i < listed.size(); ++i) {
    const auto size = fs::file_size(sources[i], ec);
    const std::string hash = ec ? std::string() : Sha256Hex(sources[i]);
    if (ec || hash.empty()) {
      error = "cannot read " + sources[i] + " again to list it";
      return false;
    }
    json << (i ? ",\n  " : "\n  ") << "{\"path\": " << JsonString(listed[i]) << ", \"size\": " << size
         << ", \"sha256\": \"" << hash << "\"}";
  }
  json << "]\n}\n";
  if (!site->Write("title.json", json.str(), error)) return false;
  say(SiteSummary(*site));
  return true;
}

}  // namespace tavro::platform
