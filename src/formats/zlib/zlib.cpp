#include "zlib.h"

#include <emscripten.h>

#include <array>
#include <cstdint>

namespace {

constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> t{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[n] = c;
  }
  return t;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

}  // namespace

// Compresses [src, src + len) into [dst, dst + cap); the compressed length, -1 when it does
// not fit, -2 when the browser has no deflate.
EM_ASYNC_JS(int, tavro_deflate, (const unsigned char* src, unsigned long len, unsigned char* dst, unsigned long cap), {
  if (typeof CompressionStream != "function") return -2;
  const input = HEAPU8.slice(src, src + len);
  const stream = new Blob([input]).stream().pipeThrough(new CompressionStream("deflate"));
  const packed = new Uint8Array(await new Response(stream).arrayBuffer());
  if (packed.length > cap) return -1;
  HEAPU8.set(packed, dst);
  return packed.length;
});

uLong crc32(uLong crc, const Bytef* buf, uInt len) {
  if (!buf) return 0;
  uint32_t c = static_cast<uint32_t>(crc) ^ 0xFFFFFFFFu;
  for (uInt i = 0; i < len; ++i) c = kCrcTable[(c ^ buf[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

uLong compressBound(uLong sourceLen) {
  // Stored blocks of at most 65535 bytes, 5 bytes of header each, and the 2 + 4 byte wrapper.
  return sourceLen + (sourceLen / 65535 + 1) * 5 + 6 + 64;
}

int compress2(Bytef* dest, uLongf* destLen, const Bytef* source, uLong sourceLen, int /*level*/) {
  const int n = tavro_deflate(source, sourceLen, dest, *destLen);
  if (n == -1) return Z_BUF_ERROR;
  if (n < 0) return Z_MEM_ERROR;
  *destLen = static_cast<uLong>(n);
  return Z_OK;
}
