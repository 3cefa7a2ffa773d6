// Screenshots: a surface saved as PNG or BMP, chosen by the file's extension.
#pragma once

#include <string>

#include "base/surface.h"

namespace tavro::platform {

// PNG for ".png" (any case), else BMP, written only into a regular file (see
// WriteRegularFile). False with `error` set when the file cannot be written.
bool SaveImageFile(const Surface& surface, const std::string& path, std::string& error);

// The PNG file of a surface (8-bit RGB), as bytes.
std::string EncodePng(const Surface& surface);

// The PNG file of 8-bit pixels, rows top to bottom: 3 channels (RGB) or 4 (RGBA), at the
// given zlib level (0-9). Empty when the pixels cannot be packed.
std::string EncodePng(int width, int height, int channels, const uint8_t* pixels, int level);

}  // namespace tavro::platform
