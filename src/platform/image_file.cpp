/*
 * Turns a surface into the bytes of a PNG or BMP file in memory, then writes them out in one go.
 * EncodePng packs all rows into one zlib stream; Chunk frames each part with its length and
 * checksum, and Put32 writes the numbers most significant byte first, as PNG requires.
 * SaveImageFile picks the encoder by the path's ending before it opens the file.
 */
#include "platform/image_file.h"

#include <zlib.h>

#include <cstdio>
#include <memory>
#include <strings.h>

#include "platform/bmp.h"

namespace tavro::platform {
namespace {

void Put32(std::string& out, uint32_t v) {
  out += static_cast<char>(v >> 24);
  out += static_cast<char>(v >> 16);
  out += static_cast<char>(v >> 8);
  out += static_cast<char>(v);
}

void Chunk(std::string& out, const char* type, const std::string& data) {
  Put32(out, static_cast<uint32_t>(data.size()));
  // The checksum covers the type and the data but not the length, so the two are joined first.
  std::string body = std::string(type, 4) + data;
  out += body;
  Put32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

}  // namespace

std::string EncodePng(const Surface& s) {
  std::string raw;
  raw.reserve(static_cast<size_t>(s.Height()) * (1 + 3 * static_cast<size_t>(s.Width())));
  for (int y = 0; y < s.Height(); ++y) {
    raw += '\0';  // no filter
    for (int x = 0; x < s.Width(); ++x) {
      uint32_t p = s.At(x, y);
      raw += static_cast<char>(p >> 16);
      raw += static_cast<char>(p >> 8);
      raw += static_cast<char>(p);
    }
  }
  // compressBound gives the worst-case size; compress2 then sets packed_size to the length it
  // wrote, and the resize drops the unused tail.
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packed_size, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size, reinterpret_cast<const Bytef*>(raw.data()),
            static_cast<uLong>(raw.size()), 6);
  packed.resize(packed_size);
  std::string out("\x89PNG\r\n\x1a\n", 8);
  std::string ihdr;
  Put32(ihdr, static_cast<uint32_t>(s.Width()));
  Put32(ihdr, static_cast<uint32_t>(s.Height()));
  // The explicit length keeps the zero bytes, at which a plain literal would end.
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB
  Chunk(out, "IHDR", ihdr);
  Chunk(out, "IDAT", packed);
  Chunk(out, "IEND", "");
  return out;
}

bool SaveImageFile(const Surface& surface, const std::string& path) {
  bool png = path.size() >= 4 && ::strcasecmp(path.c_str() + path.size() - 4, ".png") == 0;
  std::string bytes = png ? EncodePng(surface) : EncodeBmp24(surface);
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!f) return false;
  return std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size();
}

}  // namespace tavro::platform
