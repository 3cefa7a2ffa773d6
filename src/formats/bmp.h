// Windows bitmap (BMP) files, every variant a 1990s title may hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "base/surface.h"

namespace tavro::platform {

// Decodes a whole BMP file held in memory into a top-down 0x00RRGGBB surface.
// Throws EInvalidGraphic with a clear message for anything damaged or unsupported;
// never reads outside `data` and never allocates more than the picture needs
// (dimensions are bounded by kMaxBmpDimension and kMaxBmpPixels).
Surface DecodeBmp(std::span<const uint8_t> data);

// Reads and decodes a file; a missing or unreadable file raises EFOpenError with `path`.
Surface LoadBmpFile(const std::string& path);

// Encodes a surface as a 24-bit bottom-up BMP (for screenshots and the demo title's pictures).
std::string EncodeBmp24(const Surface& surface);

inline constexpr int32_t kMaxBmpDimension = 16384;
// At most 64 MiB of pixels, whatever the sides.
inline constexpr int64_t kMaxBmpPixels = int64_t{4096} * 4096;

}  // namespace tavro::platform
