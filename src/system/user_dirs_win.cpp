// The user's folders on Windows: the known folders, asked of the shell.
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <ctime>

#include "system/files.h"
#include "system/user_dirs.h"
#include "system/win_text.h"

namespace tavro::platform {
namespace {

// The shell allocates the path, so it is copied into out as UTF-8 first and then freed, on failure
// too; CoTaskMemFree accepts null. KF_FLAG_CREATE has the shell make the folder when it does not
// exist yet.
std::optional<std::string> KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  std::optional<std::string> out;
  if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &path)) && path) out = WideToUtf8(path);
  ::CoTaskMemFree(path);
  return out;
}

}  // namespace

std::string PicturesDir() {
  if (auto dir = KnownFolder(FOLDERID_Pictures); dir && FolderExists(*dir)) return *dir;
  return ".";
}

std::optional<std::string> AppDataDir() { return KnownFolder(FOLDERID_RoamingAppData); }

std::string ShotFileName(std::time_t t) {
  std::tm local{};
  // The Windows function takes the result first and the time second, the reverse of localtime_r.
  localtime_s(&local, &t);
  char name[64];
  std::strftime(name, sizeof name, "tavro-%Y%m%d-%H%M%S.png", &local);
  return name;
}

std::string NewShotPath(const std::string& dir, std::time_t t) {
  const std::string name = ShotFileName(t);
  const std::string stem = name.substr(0, name.size() - 4);
  std::string path = JoinPath(dir, name);
  // Counts up from 2 until the lookup finds nothing: the plain name, then "-2", then "-3".
  for (int n = 2; FindPathNoCase(path); ++n) path = JoinPath(dir, stem + "-" + std::to_string(n) + ".png");
  return path;
}

}  // namespace tavro::platform
