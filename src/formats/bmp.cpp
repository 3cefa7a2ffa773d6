// Windows bitmap decoding and encoding.
//
// The decoder trusts nothing in the file: every offset and size is checked against the
// bytes actually present before it is used, in 64-bit arithmetic, and every failure raises
// EInvalidGraphic("Bitmap image is not valid: <reason>").
#include "formats/bmp.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string>
#include <vector>

#include "base/errors.h"
#include "system/files.h"

namespace tavro::platform {
namespace {

constexpr uint32_t kFileHeaderSize = 14;

enum Compression : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3 };

[[noreturn]] void Invalid(const std::string& reason) {
  throw EInvalidGraphic("Bitmap image is not valid: " + reason);
}

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// Palette indices are bytes at most, so a full 256-entry table needs no bounds check per
// pixel; entries the file does not supply stay black.
using Palette = std::array<uint32_t, 256>;

// One colour channel of a 16- or 32-bit pixel: the bits under `mask`, scaled to 8 bits.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  int drop = 0;  // low bits thrown away when the channel is wider than 8 bits
  std::array<uint8_t, 256> scale{};

  explicit Channel(uint32_t m) : mask(m) {
    if (mask == 0) return;
    shift = std::countr_zero(mask);
    int bits = std::bit_width(mask >> shift);
    if (bits > 8) {
      drop = bits - 8;
      bits = 8;
    }
    // Bit replication: the full channel value maps to 255 and zero to zero.
    for (uint32_t x = 0; x < (1u << bits); ++x) {
      uint32_t top = x << (8 - bits);
      uint32_t v = 0;
      for (int s = 0; s < 8; s += bits) v |= top >> s;
      scale[x] = static_cast<uint8_t>(v);
    }
  }
  uint32_t Get(uint32_t pixel) const { return scale[((pixel & mask) >> shift) >> drop]; }
};

// What the headers say, after the checks that need nothing but the headers.
struct Header {
  uint32_t infoSize = 0;
  int32_t width = 0;
  int32_t height = 0;  // always positive here
  bool topDown = false;
  int bpp = 0;
  uint32_t compression = kRgb;
  uint32_t colorsUsed = 0;
  bool core = false;     // OS/2 1.x: 16-bit sizes, 3-byte palette entries
  bool os2v2 = false;    // OS/2 2.x: Windows layout, other compression numbers
  uint64_t masksAt = 0;  // where the three bit masks are, for BI_BITFIELDS
  uint64_t paletteAt = 0;
};

Header ReadHeader(std::span<const uint8_t> data) {
  const uint8_t* d = data.data();
  const size_t size = data.size();
  if (size < kFileHeaderSize + 4) Invalid("the file is too short to hold a bitmap header");
  if (d[0] != 'B' || d[1] != 'M') Invalid("the file does not start with the bitmap signature \"BM\"");

  Header h;
  h.infoSize = U32(d + kFileHeaderSize);
  switch (h.infoSize) {
    case 12: h.core = true; break;
    case 16: case 64: h.os2v2 = true; break;
    case 40: case 52: case 56: case 108: case 124: break;
    default: Invalid("unknown header size " + std::to_string(h.infoSize));
  }
  if (size < uint64_t{kFileHeaderSize} + h.infoSize) Invalid("the file ends inside the bitmap header");
  const uint8_t* info = d + kFileHeaderSize;

  int64_t height = 0;
  if (h.core) {
    h.width = U16(info + 4);
    height = U16(info + 6);
    h.bpp = U16(info + 10);
  } else {
    h.width = static_cast<int32_t>(U32(info + 4));
    height = static_cast<int32_t>(U32(info + 8));
    h.bpp = U16(info + 14);
    if (h.infoSize >= 40) {
      h.compression = U32(info + 16);
      h.colorsUsed = U32(info + 32);
    }
  }
  if (h.width <= 0) Invalid("width " + std::to_string(h.width) + " is not positive");
  if (height == 0) Invalid("height is zero");
  h.topDown = height < 0;
  height = height < 0 ? -height : height;
  if (h.width > kMaxBmpDimension || height > kMaxBmpDimension) {
    Invalid(std::to_string(h.width) + " x " + std::to_string(height) + " pixels is larger than " +
            std::to_string(kMaxBmpDimension) + " a side");
  }
  // A compressed stream can describe a large picture in a few bytes: the pixel count is
  // bounded too, so that no damaged header makes the decoder take a gigabyte.
  if (int64_t{h.width} * height > kMaxBmpPixels) {
    Invalid(std::to_string(h.width) + " x " + std::to_string(height) + " pixels is more than " +
            std::to_string(kMaxBmpPixels) + " pixels");
  }
  h.height = static_cast<int32_t>(height);

  switch (h.bpp) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: Invalid("unsupported bit count " + std::to_string(h.bpp));
  }
  // OS/2 2.x numbers 3 and 4 mean Huffman and 24-bit RLE, which no title of the time used.
  const bool knownCompression = h.compression <= kRle4 || (h.compression == kBitfields && !h.os2v2);
  if (!knownCompression) Invalid("unsupported compression " + std::to_string(h.compression));
  if ((h.compression == kRle8 && h.bpp != 8) || (h.compression == kRle4 && h.bpp != 4) ||
      (h.compression == kBitfields && h.bpp != 16 && h.bpp != 32)) {
    Invalid("compression " + std::to_string(h.compression) + " does not fit " + std::to_string(h.bpp) +
            " bits per pixel");
  }
  if (h.topDown && (h.compression == kRle8 || h.compression == kRle4)) {
    Invalid("a top-down bitmap cannot be run-length compressed");
  }

  h.paletteAt = kFileHeaderSize + h.infoSize;
  if (h.compression == kBitfields) {
    if (h.infoSize >= 52) {
      h.masksAt = kFileHeaderSize + 40;
    } else {
      // A 40-byte header keeps its masks just after it, where the palette would be.
      h.masksAt = h.paletteAt;
      h.paletteAt += 12;
      if (size < h.paletteAt) Invalid("the file ends inside the bit masks");
    }
  }
  return h;
}

// The palette entries the file declares: OS/2 1.x always has 2^bpp, Windows files may say
// fewer; a count beyond 2^bpp cannot be indexed, so it is not read.
uint64_t DeclaredColors(const Header& h) {
  if (h.core) return h.bpp <= 8 ? (1u << h.bpp) : 0;
  if (h.bpp <= 8) return h.colorsUsed == 0 ? (1u << h.bpp) : std::min<uint64_t>(h.colorsUsed, 1u << h.bpp);
  return h.colorsUsed;  // an optional table for display on palette devices, skipped
}

inline void WriteRow(uint32_t* out, const uint8_t* src, int width, int bpp, const Palette& pal,
                     const Channel* ch) {
  switch (bpp) {
    case 1:
      for (int x = 0; x < width; ++x) out[x] = pal[(src[x >> 3] >> (7 - (x & 7))) & 1];
      break;
    case 4:
      for (int x = 0; x < width; ++x) out[x] = pal[(x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4)];
      break;
    case 8:
      for (int x = 0; x < width; ++x) out[x] = pal[src[x]];
      break;
    case 16:
      for (int x = 0; x < width; ++x) {
        uint32_t v = U16(src + 2 * x);
        out[x] = (ch[0].Get(v) << 16) | (ch[1].Get(v) << 8) | ch[2].Get(v);
      }
      break;
    case 24:
      for (int x = 0; x < width; ++x, src += 3) out[x] = Rgb(src[2], src[1], src[0]);
      break;
    case 32:
      if (ch == nullptr) {
        for (int x = 0; x < width; ++x, src += 4) out[x] = Rgb(src[2], src[1], src[0]);
      } else {
        for (int x = 0; x < width; ++x) {
          uint32_t v = U32(src + 4 * x);
          out[x] = (ch[0].Get(v) << 16) | (ch[1].Get(v) << 8) | ch[2].Get(v);
        }
      }
      break;
  }
}

uint64_t Stride(const Header& h) { return (uint64_t(h.width) * uint64_t(h.bpp) + 31) / 32 * 4; }

// Checked before the surface is allocated, so a small file cannot ask for a large picture.
void CheckUncompressedSize(const Header& h, uint64_t available) {
  const uint64_t rowBytes = (uint64_t(h.width) * uint64_t(h.bpp) + 7) / 8;
  // The last row's padding is often missing from files; its pixels are all that matter.
  const uint64_t needed = Stride(h) * uint64_t(h.height - 1) + rowBytes;
  if (available < needed) {
    Invalid("the pixel data is cut short (" + std::to_string(available) + " of " + std::to_string(needed) +
            " bytes)");
  }
}

void DecodeUncompressed(const Header& h, std::span<const uint8_t> pixels, const Palette& pal,
                        const Channel* ch, Surface& out) {
  const uint64_t stride = Stride(h);
  for (int32_t y = 0; y < h.height; ++y) {
    const uint8_t* src = pixels.data() + stride * uint64_t(y);
    WriteRow(out.Row(h.topDown ? y : h.height - 1 - y), src, h.width, h.bpp, pal, ch);
  }
}

// RLE8 and RLE4. Pixels the stream never reaches (delta skips, early end of line or of
// bitmap, a stream cut short) stay black; runs past the right edge are clipped. A stream
// that ends early is decoded as far as it goes, as the viewers of the time did.
void DecodeRle(const Header& h, std::span<const uint8_t> stream, const Palette& pal, Surface& out) {
  const bool four = h.compression == kRle4;
  const int64_t width = h.width;
  const int64_t height = h.height;
  const uint8_t* p = stream.data();
  const uint8_t* const end = p + stream.size();
  int64_t x = 0;
  int64_t y = 0;  // counted from the bottom row
  while (end - p >= 2 && y < height) {
    const uint32_t count = p[0];
    const uint32_t value = p[1];
    p += 2;
    uint32_t* row = out.Row(static_cast<int>(height - 1 - y));
    if (count > 0) {
      // An encoded run: `count` pixels of one index (RLE4: two indices taking turns).
      const int64_t n = x < width ? std::min<int64_t>(count, width - x) : 0;
      if (four) {
        const uint32_t c[2] = {pal[value >> 4], pal[value & 0x0F]};
        for (int64_t i = 0; i < n; ++i) row[x + i] = c[i & 1];
      } else if (n > 0) {
        std::fill(row + x, row + x + n, pal[value]);
      }
      x += count;
    } else if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of bitmap
      break;
    } else if (value == 2) {  // delta: move right and up
      if (end - p < 2) break;
      x += p[0];
      y += p[1];
      p += 2;
    } else {
      // An absolute run of `value` indices, padded to a 16-bit boundary.
      const uint32_t bytes = four ? (value + 1) / 2 : value;
      const uint32_t padded = bytes + (bytes & 1);
      const uint32_t have = static_cast<uint32_t>(std::min<int64_t>(bytes, end - p));
      const uint32_t indices = std::min(value, four ? have * 2 : have);
      const int64_t n = x < width ? std::min<int64_t>(indices, width - x) : 0;
      for (int64_t i = 0; i < n; ++i) {
        const uint32_t idx = four ? ((i & 1) ? (p[i >> 1] & 0x0F) : (p[i >> 1] >> 4)) : p[i];
        row[x + i] = pal[idx];
      }
      x += value;
      p += std::min<int64_t>(padded, end - p);
    }
  }
}

}  // namespace

Surface DecodeBmp(std::span<const uint8_t> data) {
  const Header h = ReadHeader(data);
  const uint64_t size = data.size();
  const uint64_t entrySize = h.core ? 3 : 4;
  const uint64_t declared = DeclaredColors(h);

  // Where the pixels start. Writers that leave bfOffBits at 0 put them right after the
  // colour table.
  uint64_t offset = U32(data.data() + 10);
  if (offset == 0) {
    offset = h.paletteAt + declared * entrySize;
    if (offset >= size) Invalid("the file ends before the pixel data");
  } else if (offset < h.paletteAt) {
    Invalid("the pixel data offset " + std::to_string(offset) + " points inside the header");
  } else if (offset >= size) {
    Invalid("the pixel data offset " + std::to_string(offset) + " lies beyond the file's " + std::to_string(size) +
            " bytes");
  }

  Palette pal{};
  if (h.bpp <= 8) {
    // A bfOffBits that cuts into the declared table wins: the entries beyond it are pixels.
    const uint64_t count = std::min(declared, (offset - h.paletteAt) / entrySize);
    const uint8_t* e = data.data() + h.paletteAt;
    for (uint64_t i = 0; i < count; ++i, e += entrySize) pal[i] = Rgb(e[2], e[1], e[0]);
  }

  const Channel* ch = nullptr;
  std::array<Channel, 3> channels{Channel(0x7C00), Channel(0x03E0), Channel(0x001F)};
  if (h.compression == kBitfields) {
    const uint8_t* m = data.data() + h.masksAt;
    channels = {Channel(U32(m)), Channel(U32(m + 4)), Channel(U32(m + 8))};
    ch = channels.data();
  } else if (h.bpp == 16) {
    ch = channels.data();  // 5-5-5 unless masks say otherwise
  }

  const std::span<const uint8_t> pixels = data.subspan(static_cast<size_t>(offset));
  const bool rle = h.compression == kRle8 || h.compression == kRle4;
  if (!rle) CheckUncompressedSize(h, pixels.size());
  Surface out(h.width, h.height, kBlack);
  if (rle) {
    DecodeRle(h, pixels, pal, out);
  } else {
    DecodeUncompressed(h, pixels, pal, ch, out);
  }
  return out;
}

Surface LoadBmpFile(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadFileBytes(path, kMaxPictureBytes);
  try {
    return DecodeBmp(bytes);
  } catch (const EInvalidGraphic& e) {
    throw EInvalidGraphic(std::string(e.what()) + " (" + path + ")");
  }
}

std::string EncodeBmp24(const Surface& surface) {
  if (surface.Empty()) throw EInvalidGraphic("Bitmap image is not valid: an empty picture cannot be saved");
  const uint32_t width = static_cast<uint32_t>(surface.Width());
  const uint32_t height = static_cast<uint32_t>(surface.Height());
  const uint32_t stride = (width * 3 + 3) & ~3u;
  const uint32_t offset = kFileHeaderSize + 40;
  const uint32_t imageSize = stride * height;
  std::string out(offset + imageSize, '\0');
  auto* d = reinterpret_cast<uint8_t*>(out.data());
  auto put16 = [&](size_t at, uint32_t v) {
    d[at] = static_cast<uint8_t>(v);
    d[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  auto put32 = [&](size_t at, uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
  };
  d[0] = 'B';
  d[1] = 'M';
  put32(2, offset + imageSize);
  put32(10, offset);
  put32(14, 40);
  put32(18, width);
  put32(22, height);  // positive: bottom-up, the form every reader accepts
  put16(26, 1);
  put16(28, 24);
  put32(34, imageSize);
  put32(38, 2835);  // 72 dots per inch
  put32(42, 2835);
  for (uint32_t y = 0; y < height; ++y) {
    const uint32_t* src = surface.Row(static_cast<int>(height - 1 - y));
    uint8_t* row = d + offset + size_t{stride} * y;
    for (uint32_t x = 0; x < width; ++x) {
      row[3 * x] = static_cast<uint8_t>(src[x]);
      row[3 * x + 1] = static_cast<uint8_t>(src[x] >> 8);
      row[3 * x + 2] = static_cast<uint8_t>(src[x] >> 16);
    }
  }
  return out;
}

}  // namespace tavro::platform
