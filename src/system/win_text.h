// Windows only: the program keeps file names in UTF-8; the system calls take UTF-16.
#pragma once

#include <string>

namespace tavro::platform {

std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);

// A UTF-8 path as the wide system calls take it: either separator made a backslash, and a
// path of MAX_PATH or more characters made absolute with the \\?\ prefix, so that paths
// longer than the old limit of 260 characters open too.
std::wstring WidePath(const std::string& path);

}  // namespace tavro::platform
