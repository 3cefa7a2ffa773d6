// Windows: the drive letters are the discs.
#include <windows.h>

#include <cctype>

#include "system/drives.h"
#include "system/win_text.h"

namespace tavro::platform {

DriveTable SystemDriveTable() {
  DriveTable t;
  // No "insert a disc" box from the system for an empty drive: the title asks itself.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  t.present = ::GetLogicalDrives();
  t.root = [](char d) { return std::string(1, d) + ":\\"; };
  t.is_cd = [](char d) {
    const std::wstring root = Utf8ToWide(std::string(1, d) + ":\\");
    return ::GetDriveTypeW(root.c_str()) == DRIVE_CDROM;
  };
  return t;
}

std::optional<VideoSource> VideoOnSystemDisc(const std::string&, char letter, const std::string& name) {
  return VideoOnDrives(SystemDriveTable(), letter, name);
}

std::string SystemDiscPlaces(char letter) {
  return std::string("drive ") + static_cast<char>(std::toupper(static_cast<unsigned char>(letter))) +
         ": nor any other CD drive";
}

}  // namespace tavro::platform
