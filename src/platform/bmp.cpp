// Placeholder until the decoder lands.
#include "platform/bmp.h"
#include "platform/errors.h"
namespace tavro::platform {
Surface DecodeBmp(std::span<const uint8_t>) { throw EInvalidGraphic("BMP decoder missing"); }
// Raises the same error for every path, whether it exists or not; the disk is not touched.
Surface LoadBmpFile(const std::string& path) { throw EFOpenError(path); }
std::string EncodeBmp24(const Surface&) { return {}; }
}
