/*
 * Settles whether a folder may take the site and hands back the writer bound to it. The place is
 * resolved and compared with the forbidden folders first, because opening the writer may already
 * create the folder; then its contents are checked, and the stamp goes in last. The closing
 * summary reads its counts from that same writer.
 */
#include "videolib/ffmpeg/web_site.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace tavro::platform {
namespace {

constexpr const char* kStampText =
    "This folder is a browser edition made by tavro --export-web.\n"
    "tavro writes over its files when it exports into it again.\n";

// The folder as the system finally reaches it (links resolved, as far as it exists).
fs::path Real(const std::string& path) {
  std::error_code ec;
  // weakly_canonical accepts a path whose last parts do not exist yet, as with a new site's
  // folder.
  fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
  return ec ? fs::absolute(path, ec).lexically_normal() : p;
}

// The relative path decides: /t/site against /t gives "site" and is inside, /tv against /t gives
// "../tv" and is not. The same folder gives "." and counts as inside; an empty result means no
// relative path exists.
bool Inside(const fs::path& inner, const fs::path& outer) {
  const fs::path rel = inner.lexically_relative(outer);
  return !rel.empty() && *rel.begin() != "..";
}

}  // namespace

std::unique_ptr<WriteFolder> OpenSite(const SitePlace& place, std::string& error,
                                      const std::function<void(const std::string&)>& log) {
  const fs::path out = Real(place.out);
  for (const std::string& folder : place.not_inside) {
    if (folder.empty()) continue;
    if (Inside(out, Real(folder))) {
      error = "the site's folder " + place.out + " lies inside " + folder +
              " (the title's or the disc's own files): name a folder outside it";
      return nullptr;
    }
  }
  std::unique_ptr<WriteFolder> site = WriteFolder::Open(place.out, /*create=*/true, error);
  if (!site) return nullptr;
  if (!site->Empty() && !site->HasFile(kSiteStamp)) {
    if (!place.force) {
      error = place.out + " holds files and is no earlier export (it has no " + kSiteStamp +
              "): name a new or empty folder, or add --force to write over its files";
      return nullptr;
    }
    if (log) log(place.out + " holds other files; --force: the site's files are written over them");
  }
  // Stamped before anything else is written: an export cut short can be made again.
  if (!site->Write(kSiteStamp, kStampText, error)) return nullptr;
  return site;
}

std::string SiteSummary(const WriteFolder& site) {
  const int written = site.Written(), replaced = site.Replaced();
  std::string s = "wrote " + std::to_string(written) + (written == 1 ? " file" : " files") + " into " + site.Path();
  if (replaced > 0) s += " (" + std::to_string(replaced) + " of them over files already there)";
  return s;
}

}  // namespace tavro::platform
