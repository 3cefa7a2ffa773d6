// Screenshots: a surface saved as PNG or BMP, chosen by the file's extension.
#pragma once

#include <string>

#include "platform/surface.h"

namespace tavro::platform {

// PNG for ".png" (any case), else BMP. False when the file cannot be written.
bool SaveImageFile(const Surface& surface, const std::string& path);

// The PNG file of a surface (8-bit RGB), as bytes.
std::string EncodePng(const Surface& surface);

}  // namespace tavro::platform
