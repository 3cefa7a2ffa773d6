/*
 * Packs a surface into PNG bytes, or takes the BMP encoder's bytes, and hands them to
 * WriteRegularFile. The surface overload of EncodePng flattens the pixels to RGB and passes them
 * to the general one, which lays out the rows, deflates them and wraps the result in chunks. An
 * empty string is the sign of failure that travels up to SaveImageFile.
 */
#include "formats/image_file.h"

#include <zlib.h>

#include <vector>
#include <strings.h>

#include "formats/bmp.h"
#include "system/safe_files.h"

namespace tavro::platform {
namespace {

// PNG integers are big-endian, so the top byte goes first: 640 (0x280) becomes 00 00 02 80.
void Put32(std::string& out, uint32_t v) {
  out += static_cast<char>(v >> 24);
  out += static_cast<char>(v >> 16);
  out += static_cast<char>(v >> 8);
  out += static_cast<char>(v);
}

// The length counts the data alone, while the CRC covers type and data, hence the joined body.
// `type` must hold at least four characters.
void Chunk(std::string& out, const char* type, const std::string& data) {
  Put32(out, static_cast<uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  out += body;
  Put32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

}  // namespace

std::string EncodePng(int width, int height, int channels, const uint8_t* pixels, int level) {
  const size_t row = static_cast<size_t>(width) * static_cast<size_t>(channels);
  std::string raw;
  // One filter byte precedes each row: 640 x 480 RGB gives 480 * 1921 = 922080 bytes.
  raw.reserve(static_cast<size_t>(height) * (1 + row));
  for (int y = 0; y < height; ++y) {
    raw += '\0';  // no filter
    raw.append(reinterpret_cast<const char*>(pixels) + static_cast<size_t>(y) * row, row);
  }
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packed_size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size, reinterpret_cast<const Bytef*>(raw.data()),
                static_cast<uLong>(raw.size()), level) != Z_OK)
    return {};
  // compress2 has replaced the bound in packed_size with the real length; without the cut, the
  // unused tail would end up in IDAT.
  packed.resize(packed_size);
  std::string out("\x89PNG\r\n\x1a\n", 8);
  std::string ihdr;
  Put32(ihdr, static_cast<uint32_t>(width));
  Put32(ihdr, static_cast<uint32_t>(height));
  ihdr += '\x08';                                     // 8 bits a channel
  ihdr += static_cast<char>(channels == 4 ? 6 : 2);  // RGBA or RGB
  ihdr += std::string(3, '\0');                      // deflate, standard filters, no interlace
  Chunk(out, "IHDR", ihdr);
  Chunk(out, "IDAT", packed);
  Chunk(out, "IEND", "");
  return out;
}

std::string EncodePng(const Surface& s) {
  std::vector<uint8_t> rgb;
  rgb.reserve(static_cast<size_t>(s.Height()) * static_cast<size_t>(s.Width()) * 3);
  for (int y = 0; y < s.Height(); ++y) {
    for (int x = 0; x < s.Width(); ++x) {
      const uint32_t p = s.At(x, y);
      rgb.push_back(static_cast<uint8_t>(p >> 16));
      rgb.push_back(static_cast<uint8_t>(p >> 8));
      rgb.push_back(static_cast<uint8_t>(p));
    }
  }
  return EncodePng(s.Width(), s.Height(), 3, rgb.data(), 6);
}

bool SaveImageFile(const Surface& surface, const std::string& path, std::string& error) {
  // The length test keeps the subtraction from pointing before the start of a short path.
  bool png = path.size() >= 4 && ::strcasecmp(path.c_str() + path.size() - 4, ".png") == 0;
  std::string bytes = png ? EncodePng(surface) : EncodeBmp24(surface);
  if (bytes.empty()) {
    error = "cannot write " + path + ": the picture cannot be packed";
    return false;
  }
  // A screenshot named by a script or the user goes into a regular file only: never
  // through a link, never into a FIFO (which would stop the title until someone reads it).
  return WriteRegularFile(path, bytes, error);
}

}  // namespace tavro::platform
