// The platform's string-to-integer conversion, as the title's files are read with it.
#pragma once

#include <cstdint>
#include <string>

namespace tavro::platform {

// Blanks first, then an optional sign and decimal digits (up to 2147483647 either way),
// or an optional sign, "$" and hexadecimal digits (any 32-bit pattern), up to the end.
// Anything else, an empty text included, raises EConvertError "'<text>' is not a valid
// integer value".
int32_t StrToInt(const std::string& text);

}  // namespace tavro::platform
