// The title's text files are 8-bit Windows text (code page 1252).
#pragma once

#include <string>
#include <string_view>

namespace tavro::platform {

// Converts code page 1252 text to UTF-8 (the five unassigned codes become U+FFFD).
std::string Cp1252ToUtf8(std::string_view text);

}  // namespace tavro::platform
