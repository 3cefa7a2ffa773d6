// Word wrap as a multi-line edit control does it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "backend/font.h"

namespace tavro::platform {

// Appends to `out` the lines that one UTF-8 line of text shows as at `width` pixels:
// broken after the last blank that still fits (the blanks at a break are not carried to
// the next line), a word wider than the line broken where it stops fitting, at least one
// character a line. Tabs stand for blanks up to the next multiple of eight characters.
// Stops once `out` holds `max_lines` lines.
void WrapLine(const Font& font, std::string_view line, int width, size_t max_lines,
              std::vector<std::string>& out);

}  // namespace tavro::platform
