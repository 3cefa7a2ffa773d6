// The folder of the browser edition as `--export-web` writes it: where it may lie, the
// stamp that marks it as an export, and the writer every file of the site goes through
// (nothing is written through a link; see system/safe_files.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "system/safe_files.h"

namespace tavro::platform {

// The file that marks a folder as made by --export-web: a folder holding it is written
// over without asking, any other folder holding files only with `force`.
inline constexpr const char* kSiteStamp = ".tavro-web-export";

struct SitePlace {
  std::string out;                       // the folder to make the site in
  std::vector<std::string> not_inside;  // folders it must not lie in (the title's, the disc's)
  bool force = false;                   // write into a folder holding other files
};

// Opens the site's folder, making it when needed, and stamps it. Refused, with `error`
// saying why and nothing written, when it lies inside one of `not_inside` (the export
// would write into the title or the disc), or when it holds files but no stamp and
// `force` is not given. `log` hears when files of another kind are written over.
std::unique_ptr<WriteFolder> OpenSite(const SitePlace& place, std::string& error,
                                      const std::function<void(const std::string&)>& log);

// What the export wrote, for the user: "wrote N files into DIR (M of them over files
// already there)".
std::string SiteSummary(const WriteFolder& site);

}  // namespace tavro::platform
