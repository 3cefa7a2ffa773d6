#include "videolib/ffmpeg/web_export.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <sstream>

#include <zlib.h>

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

using ShaPtr = std::unique_ptr<AVSHA, void (*)(void*)>;

ShaPtr NewSha256() {
  ShaPtr sha(av_sha_alloc(), &av_free);
  if (sha && av_sha_init(sha.get(), 256) < 0) sha.reset();
  return sha;
}

std::string HexDigest(AVSHA* sha) {
  uint8_t digest[32];
  av_sha_final(sha, digest);
  std::string hex;
  for (uint8_t b : digest) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", b);
    hex += two;
  }
  return hex;
}

std::string Sha256Hex(std::string_view bytes) {
  ShaPtr sha = NewSha256();
  if (!sha) return {};
  av_sha_update(sha.get(), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  return HexDigest(sha.get());
}

// The SHA-256 of a file, in hex (the page keys its cache by it); empty when unreadable.
std::string Sha256Hex(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  ShaPtr sha = NewSha256();
  if (!sha) return {};
  std::vector<char> buf(1 << 20);
  while (in) {
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    if (in.gcount() > 0)
      av_sha_update(sha.get(), reinterpret_cast<const uint8_t*>(buf.data()), static_cast<size_t>(in.gcount()));
  }
  if (in.bad()) return {};
  return HexDigest(sha.get());
}

// The bytes of a file; nullopt when unreadable.
std::optional<std::string> ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return s.str();
}

// `bytes` as a gzip stream (what the page's DecompressionStream("gzip") reads).
std::optional<std::string> Gzip(std::string_view bytes) {
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return std::nullopt;
  std::string out(deflateBound(&z, bytes.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int r = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (r != Z_STREAM_END) return std::nullopt;
  return out;
}

// A file is sent compressed when that saves a tenth of it and at least this much: below,
// the page's work and a second file are not worth it.
constexpr size_t kLeastSaving = 1024;
// The video's open is fetched in whole pieces of this size (the page keeps the video's
// bytes in such pieces).
constexpr uint64_t kOpenPiece = 64 << 10;
// Files at least this large (the video) are fetched by ranges, never whole: not compressed.
constexpr uint64_t kRangedFile = 32 << 20;

// One listed file's manifest entry: its path, size and hash, and "gz" with the size of
// NAME.gz when the site has that compressed copy beside it.
struct Listing {
  std::string path;
  uint64_t size = 0;
  std::string sha256;
  std::optional<uint64_t> gz;
  std::string extra;  // more members, as JSON ("key": value, ...)
};

}  // namespace

const std::vector<std::string>& WebBuildFiles() {
  static const std::vector<std::string> files = {"index.html",  "tavro-files.js", "tavro-local.js", "tavro-page.js",
                                                 "tavro-speech.js", "tavro-sw.js", "tavro.js",      "tavro.wasm",
                                                 "DejaVuSans.ttf",
                                                 "DejaVuSans-Bold.ttf"};
  return files;
}

std::string ManifestEntry(const Listing& l) {
  std::string e = "{\"path\": " + JsonString(l.path) + ", \"size\": " + std::to_string(l.size) + ", \"sha256\": \"" + l.sha256 + "\"";
  if (l.gz) e += ", \"gz\": " + std::to_string(*l.gz);
  if (!l.extra.empty()) e += ", " + l.extra;
  return e + "}";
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
  // Writes NAME.gz beside a file of `bytes` when compressing saves enough; notes it in `l`.
  auto compress = [&](Listing& l, std::string_view bytes) {
    auto gz = Gzip(bytes);
    if (!gz || gz->size() + kLeastSaving > bytes.size() || gz->size() > bytes.size() - bytes.size() / 10) return true;
    if (!site->Write(l.path + ".gz", *gz, error)) return false;
    l.gz = gz->size();
    return true;
  };
  // The program, its fonts and the font metrics, which the page fetches itself (compressed
  // where it pays); the page's own scripts come by its HTML, as they are.
  std::vector<Listing> program;
  auto list_program_file = [&](const std::string& name, const std::string& bytes) {
    Listing l{name, bytes.size(), Sha256Hex(std::string_view(bytes)), std::nullopt, {}};
    if (!compress(l, bytes)) return false;
    program.push_back(std::move(l));
    return true;
  };
  for (const std::string& f : WebBuildFiles()) {
    if (!site->Copy(f, (fs::path(r.web_files) / f).string(), error)) return false;
    if (f == "index.html" || f.rfind("tavro-", 0) == 0) continue;
    auto bytes = ReadAll(fs::path(r.web_files) / f);
    if (!bytes) {
      error = "cannot read " + (fs::path(r.web_files) / f).string() + " again to list it";
      return false;
    }
    if (!list_program_file(f, *bytes)) return false;
  }
  for (const auto& [name, content] : r.generated)
    if (!site->Write(name, content, error) || !list_program_file(name, content)) return false;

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
  // site's copy is never read back through a path a link could take over), and whether a
  // compressed copy is beside it. The page fetches a file when the title first opens it,
  // and keeps it in the browser's cache under its hash.
  std::ostringstream json;
  json << "{\"files\": [";
  for (size_t i = 0; i < listed.size(); ++i) {
    Listing l{listed[i], 0, {}, std::nullopt, {}};
    l.size = fs::file_size(sources[i], ec);
    if (!ec && l.size < kRangedFile) {
      auto bytes = ReadAll(sources[i]);
      if (!bytes || bytes->size() != l.size) {
        error = "cannot read " + sources[i] + " again to list it";
        return false;
      }
      l.sha256 = Sha256Hex(std::string_view(*bytes));
      if (!compress(l, *bytes)) return false;
    } else if (!ec) {
      l.sha256 = Sha256Hex(fs::path(sources[i]));
      // The video: what its open reads, compressed in one file the page fetches at once,
      // before the program asks (instead of a round trip for each part it misses).
      if (!r.video.empty() && sources[i] == r.video) {
        const ExtentIo::Reads reads = MediaFile::OpenReads(r.video, kOpenPiece);
        std::ifstream in(r.video, std::ios::binary);
        std::string bytes, ranges;
        for (const auto& [from, to_wide] : reads) {
          const uint64_t to = std::min<uint64_t>(to_wide, l.size);
          std::string part(to - from, '\0');
          in.seekg(static_cast<std::streamoff>(from));
          in.read(part.data(), static_cast<std::streamsize>(part.size()));
          if (!in) break;
          bytes += part;
          ranges += (ranges.empty() ? "[" : ", [") + std::to_string(from) + ", " + std::to_string(to) + "]";
        }
        auto gz = Gzip(bytes);
        if (in && !reads.empty() && gz) {
          if (!site->Write(l.path + ".open.gz", *gz, error)) return false;
          l.extra = "\"open\": {\"ranges\": [" + ranges + "], \"size\": " + std::to_string(bytes.size()) +
                    ", \"sha256\": \"" + Sha256Hex(std::string_view(bytes)) + "\", \"gz\": " + std::to_string(gz->size()) + "}";
        }
      }
    }
    if (ec || l.sha256.empty()) {
      error = "cannot read " + sources[i] + " again to list it";
      return false;
    }
    json << (i ? ",\n  " : "\n  ") << ManifestEntry(l);
  }
  json << "],\n\"program\": [";
  for (size_t i = 0; i < program.size(); ++i) json << (i ? ",\n  " : "\n  ") << ManifestEntry(program[i]);
  json << "]\n}\n";
  if (!site->Write("title.json", json.str(), error)) return false;
  say(SiteSummary(*site));
  return true;
}

}  // namespace tavro::platform
