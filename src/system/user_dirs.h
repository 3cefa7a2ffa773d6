// Where the screenshot key saves its pictures: the user's pictures folder as the desktop
// names it, and a file name from the date and time.
#pragma once

#include <ctime>
#include <optional>
#include <string>

namespace tavro::platform {

// The user's pictures folder: XDG_PICTURES_DIR from the user's dirs file
// (config_home/user-dirs.dirs, where config_home is XDG_CONFIG_HOME when that is an
// absolute path, else home/.config), created if need be; else home/Pictures when it is a
// folder; else "." (the current folder).
std::string PicturesDir(const std::string& home, const std::string& config_home);
// The same from the environment (HOME, XDG_CONFIG_HOME). On Windows: the Pictures known
// folder (the two-argument form does not exist there).
std::string PicturesDir();

// Where Windows keeps a program's settings for the user (%APPDATA%, the roaming application
// data known folder); nullopt where the desktop's own rules name the folder.
std::optional<std::string> AppDataDir();

// "tavro-YYYYMMDD-HHMMSS.png" for the local time t.
std::string ShotFileName(std::time_t t);
// A path in dir for a shot taken at t that names no file yet: ShotFileName, or with "-2",
// "-3", ... before the extension when shots come within the same second.
std::string NewShotPath(const std::string& dir, std::time_t t);

}  // namespace tavro::platform
