// A tiny BMP writer for tests and seed files: every header field is set by hand, so a
// case can say exactly which variant (or which damage) it holds.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

namespace tavro::bmptest {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
// Overwrites a little-endian 32-bit field of a finished file.
inline Bytes With32(Bytes b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
  return b;
}
inline Bytes With16(Bytes b, size_t at, uint16_t v) {
  b.at(at) = static_cast<uint8_t>(v);
  b.at(at + 1) = static_cast<uint8_t>(v >> 8);
  return b;
}
inline Bytes Truncated(Bytes b, size_t size) {
  b.resize(size);
  return b;
}

// Pixel rows as stored, each padded with zeros to a multiple of 4 bytes.
inline Bytes PaddedRows(std::initializer_list<Bytes> rows) {
  Bytes out;
  for (const Bytes& r : rows) {
    out.insert(out.end(), r.begin(), r.end());
    while (out.size() % 4 != 0) out.push_back(0);
  }
  return out;
}
// 16-bit pixel values, little-endian.
inline Bytes Words(std::initializer_list<uint16_t> words) {
  Bytes out;
  for (uint16_t w : words) Put16(out, w);
  return out;
}
// 24-bit pixels given as 0xRRGGBB, stored B, G, R.
inline Bytes Bgr(std::initializer_list<uint32_t> colors) {
  Bytes out;
  for (uint32_t c : colors) {
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(static_cast<uint8_t>(c >> 8));
    out.push_back(static_cast<uint8_t>(c >> 16));
  }
  return out;
}
// 32-bit pixel values, little-endian.
inline Bytes Dwords(std::initializer_list<uint32_t> values) {
  Bytes out;
  for (uint32_t v : values) Put32(out, v);
  return out;
}

struct BmpFile {
  uint32_t headerSize = 40;  // 12 (OS/2 1.x), 16 or 64 (OS/2 2.x), 40, 52, 56, 108, 124
  int32_t width = 1;
  int32_t height = 1;  // negative: top-down
  uint16_t bpp = 24;
  uint32_t compression = 0;
  uint32_t colorsUsed = 0;
  std::vector<uint32_t> palette;  // 0xRRGGBB; written as B, G, R (+ a zero byte unless OS/2 1.x)
  std::vector<uint32_t> masks;    // red, green, blue: after a 40-byte header, else inside it
  Bytes gap;                      // bytes between the colour table and the pixels
  std::optional<uint32_t> offBits;  // default: where the pixels really start
  Bytes pixels;

  Bytes Build() const {
    Bytes info;
    Put32(info, headerSize);
    if (headerSize == 12) {
      Put16(info, static_cast<uint16_t>(width));
      Put16(info, static_cast<uint16_t>(height));
      Put16(info, 1);
      Put16(info, bpp);
    } else {
      Put32(info, static_cast<uint32_t>(width));
      Put32(info, static_cast<uint32_t>(height));
      Put16(info, 1);
      Put16(info, bpp);
      if (headerSize >= 40) {
        Put32(info, compression);
        Put32(info, static_cast<uint32_t>(pixels.size()));
        Put32(info, 2835);
        Put32(info, 2835);
        Put32(info, colorsUsed);
        Put32(info, 0);
      }
      if (headerSize >= 52)
        for (size_t i = 0; i < 3; ++i) Put32(info, i < masks.size() ? masks[i] : 0);
      while (info.size() < headerSize) info.push_back(0);
    }
    Bytes table;
    if (headerSize == 40)
      for (uint32_t m : masks) Put32(table, m);
    for (uint32_t c : palette) {
      table.push_back(static_cast<uint8_t>(c));
      table.push_back(static_cast<uint8_t>(c >> 8));
      table.push_back(static_cast<uint8_t>(c >> 16));
      if (headerSize != 12) table.push_back(0);
    }
    const uint32_t start = static_cast<uint32_t>(14 + info.size() + table.size() + gap.size());
    Bytes out{'B', 'M'};
    Put32(out, static_cast<uint32_t>(start + pixels.size()));
    Put32(out, 0);
    Put32(out, offBits.value_or(start));
    out.insert(out.end(), info.begin(), info.end());
    out.insert(out.end(), table.begin(), table.end());
    out.insert(out.end(), gap.begin(), gap.end());
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
  }
};

}  // namespace tavro::bmptest
