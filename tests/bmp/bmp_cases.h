// The bitmap files the decoder tests read, shared with the fuzzer's seed generator.
#pragma once

#include <string>
#include <vector>

#include "bmp_writer.h"

// Cases name only the header fields they set; the rest keep their defaults.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace tavro::bmptest {

inline constexpr uint32_t K = 0x000000, W = 0xFFFFFF, R = 0xFF0000, G = 0x00FF00, B = 0x0000FF,
                          Y = 0xFFFF00, N = 0x000080, S = 0xC0C0C0;

struct ValidCase {
  std::string name;
  Bytes file;
  std::vector<std::vector<uint32_t>> rows;  // the expected picture, top row first
};

struct DamagedCase {
  std::string name;
  Bytes file;
  std::string reason;  // a part of the message that says what is wrong
};

// RLE commands.
inline constexpr uint8_t kEsc = 0;
inline constexpr uint8_t kEol = 0, kEob = 1, kDelta = 2;

// One hand-built file per variant; the comment on each says what it pins down.
inline std::vector<ValidCase> ValidCases() {
  std::vector<ValidCase> cases;
  auto add = [&](std::string name, const BmpFile& f, std::vector<std::vector<uint32_t>> rows) {
    cases.push_back({std::move(name), f.Build(), std::move(rows)});
  };

  {  // 1 bit, bottom-up; 10 pixels span two bytes, rows padded to 4.
    BmpFile f{.width = 10, .height = 2, .bpp = 1, .palette = {N, Y}};
    f.pixels = PaddedRows({{0xAA, 0x80}, {0x00, 0x40}});
    add("Bpp1BottomUp", f, {{N, N, N, N, N, N, N, N, N, Y}, {Y, N, Y, N, Y, N, Y, N, Y, N}});
  }
  {  // 4 bits with a 3-entry palette (biClrUsed); index 15 lies past it and reads as black.
    BmpFile f{.width = 3, .height = 2, .bpp = 4, .colorsUsed = 3, .palette = {R, G, B}};
    f.pixels = PaddedRows({{0x01, 0x2F}, {0xF0, 0x10}});
    add("Bpp4ShortPalette", f, {{K, R, G}, {R, G, B}});
  }
  {  // 8 bits, 2 palette entries; 200 and 255 lie past them.
    BmpFile f{.width = 3, .height = 2, .bpp = 8, .colorsUsed = 2, .palette = {W, S}};
    f.pixels = PaddedRows({{0, 1, 200}, {1, 255, 0}});
    add("Bpp8ShortPalette", f, {{S, K, W}, {W, S, K}});
  }
  {  // 8 bits, biClrUsed 0: all 256 entries are read.
    BmpFile f{.width = 4, .height = 1, .bpp = 8};
    for (uint32_t i = 0; i < 256; ++i) f.palette.push_back((i << 16) | ((255 - i) << 8) | (i / 2));
    f.pixels = PaddedRows({{0, 1, 128, 255}});
    add("Bpp8FullPalette", f, {{0x00FF00, 0x01FE00, 0x807F40, 0xFF007F}});
  }
  {  // 8 bits, top-down: the first stored row is the top one.
    BmpFile f{.width = 3, .height = -2, .bpp = 8, .palette = {R, G, B}};
    f.pixels = PaddedRows({{0, 1, 2}, {2, 2, 0}});
    add("Bpp8TopDown", f, {{R, G, B}, {B, B, R}});
  }
  {  // 16 bits without masks is 5-5-5; the top bit is unused; 5 bits widen by replication.
    BmpFile f{.width = 3, .height = 2, .bpp = 16};
    f.pixels = PaddedRows({Words({0x7C00, 0x03E0, 0x001F}), Words({0x7FFF, 0x4210, 0x8000})});
    add("Bpp16Rgb555", f, {{W, 0x848484, K}, {R, G, B}});
  }
  {  // 16 bits, BI_BITFIELDS 5-6-5 with the masks after a 40-byte header.
    BmpFile f{.width = 3, .height = 2, .bpp = 16, .compression = 3, .masks = {0xF800, 0x07E0, 0x001F}};
    f.pixels = PaddedRows({Words({0xF800, 0x07E0, 0x001F}), Words({0xFFFF, 0x0400, 0x0821})});
    add("Bpp16Bitfields565", f, {{W, 0x008200, 0x080408}, {R, G, B}});
  }
  {  // The same with the masks inside a 108-byte header.
    BmpFile f{.headerSize = 108, .width = 3, .height = 1, .bpp = 16, .compression = 3,
              .masks = {0xF800, 0x07E0, 0x001F}};
    f.pixels = PaddedRows({Words({0xF800, 0x0400, 0xFFFF})});
    add("Bpp16Bitfields565V4Header", f, {{R, 0x008200, W}});
  }
  {  // A 124-byte header carrying 5-6-5 masks but BI_RGB: the masks do not apply.
    BmpFile f{.headerSize = 124, .width = 2, .height = 1, .bpp = 16, .masks = {0xF800, 0x07E0, 0x001F}};
    f.pixels = PaddedRows({Words({0x7C00, 0x001F})});
    add("Bpp16RgbIgnoresHeaderMasks", f, {{R, B}});
  }
  {  // 24 bits, bottom-up, 9 bytes a row padded to 12.
    BmpFile f{.width = 3, .height = 2, .bpp = 24};
    f.pixels = PaddedRows({Bgr({0x123456, 0x789ABC, 0xDEF012}), Bgr({R, G, B})});
    add("Bpp24BottomUp", f, {{R, G, B}, {0x123456, 0x789ABC, 0xDEF012}});
  }
  {  // 24 bits, top-down.
    BmpFile f{.width = 2, .height = -2, .bpp = 24};
    f.pixels = PaddedRows({Bgr({R, G}), Bgr({B, Y})});
    add("Bpp24TopDown", f, {{R, G}, {B, Y}});
  }
  {  // 32 bits BI_RGB: B, G, R and a fourth byte that is ignored.
    BmpFile f{.width = 2, .height = 1, .bpp = 32};
    f.pixels = Dwords({0xFF123456, 0x7FABCDEF});
    add("Bpp32Rgb", f, {{0x123456, 0xABCDEF}});
  }
  {  // 32 bits BI_BITFIELDS with red in the low byte.
    BmpFile f{.width = 2, .height = 1, .bpp = 32, .compression = 3,
              .masks = {0x000000FF, 0x0000FF00, 0x00FF0000}};
    f.pixels = Dwords({0x00563412, 0xFF0000FF});
    add("Bpp32BitfieldsSwapped", f, {{0x123456, R}});
  }
  {  // 32 bits BI_BITFIELDS with 10-bit channels: the top 8 bits of each count.
    BmpFile f{.headerSize = 56, .width = 1, .height = 1, .bpp = 32, .compression = 3,
              .masks = {0x3FF00000, 0x000FFC00, 0x000003FF}};
    f.pixels = Dwords({(0x3FFu << 20) | (0x200u << 10) | 0x003u});
    add("Bpp32Bitfields10Bit", f, {{0xFF8000}});
  }
  {  // RLE8: encoded run, odd absolute run with its pad byte, delta, a run clipped at the
     // right edge, end of line, an even absolute run, end of bitmap. Skipped pixels stay black.
    BmpFile f{.width = 6, .height = 3, .bpp = 8, .compression = 1, .colorsUsed = 4, .palette = {W, R, G, B}};
    f.pixels = {3, 1, kEsc, 3, 2, 3, 1, 0x55, kEsc, kEol,                // bottom: R R R G B R
                2, 2, kEsc, kDelta, 2, 0, 5, 3, kEsc, kEol,              // middle: G G . . B B
                kEsc, 4, 1, 2, 3, 0, kEsc, kEob};                        // top:    R G B W . .
    add("Rle8", f, {{R, G, B, W, K, K}, {G, G, K, K, B, B}, {R, R, R, G, B, R}});
  }
  {  // RLE8: a delta that moves up two rows; an index past the palette; no end of bitmap.
    BmpFile f{.width = 4, .height = 3, .bpp = 8, .compression = 1, .colorsUsed = 2, .palette = {W, R}};
    f.pixels = {1, 1, 2, 200, kEsc, kDelta, 0, 2, 1, 0};
    add("Rle8DeltaUpRows", f, {{K, K, K, W}, {K, K, K, K}, {R, K, K, K}});
  }
  {  // RLE4: alternating run, absolute run of 5 nibbles (3 bytes and a pad), delta, end of bitmap.
    BmpFile f{.width = 8, .height = 2, .bpp = 4, .compression = 2, .colorsUsed = 4, .palette = {W, R, G, B}};
    f.pixels = {3, 0x12, kEsc, 5, 0x31, 0x23, 0x10, 0x00, kEsc, kEol,   // bottom: R G R B R G B R
                kEsc, kDelta, 2, 0, 3, 0x30, kEsc, kEob};                // top:    . . B W B . . .
    add("Rle4", f, {{K, K, B, W, B, K, K, K}, {R, G, R, B, R, G, B, R}});
  }
  {  // RLE8 cut short inside an absolute run: what is there is drawn, the rest stays black.
    BmpFile f{.width = 4, .height = 2, .bpp = 8, .compression = 1, .colorsUsed = 3, .palette = {W, R, G}};
    f.pixels = {2, 1, kEsc, 4, 2};
    add("Rle8CutShort", f, {{K, K, K, K}, {R, R, G, K}});
  }
  {  // OS/2 1.x header: 16-bit sizes and 3-byte palette entries.
    BmpFile f{.headerSize = 12, .width = 3, .height = 2, .bpp = 1, .palette = {R, B}};
    f.pixels = PaddedRows({{0x40}, {0xA0}});
    add("Os2CoreBpp1", f, {{B, R, B}, {R, B, R}});
  }
  {
    BmpFile f{.headerSize = 12, .width = 2, .height = 1, .bpp = 8};
    for (uint32_t i = 0; i < 256; ++i) f.palette.push_back(i * 0x010101);
    f.pixels = PaddedRows({{7, 250}});
    add("Os2CoreBpp8", f, {{0x070707, 0xFAFAFA}});
  }
  {
    BmpFile f{.headerSize = 12, .width = 2, .height = 1, .bpp = 24};
    f.pixels = PaddedRows({Bgr({0x102030, 0x405060})});
    add("Os2CoreBpp24", f, {{0x102030, 0x405060}});
  }
  for (uint32_t size : {16u, 52u, 56u, 64u, 108u, 124u}) {  // the other header sizes
    BmpFile f{.headerSize = size, .width = 2, .height = 2, .bpp = 24};
    f.pixels = PaddedRows({Bgr({R, G}), Bgr({B, 0x010203})});
    add("Header" + std::to_string(size) + "Bpp24", f, {{B, 0x010203}, {R, G}});
  }
  {  // A 124-byte header with a palette, which starts right after it.
    BmpFile f{.headerSize = 124, .width = 2, .height = 1, .bpp = 8, .colorsUsed = 2, .palette = {Y, N}};
    f.pixels = PaddedRows({{1, 0}});
    add("Header124Bpp8", f, {{N, Y}});
  }
  {  // 64-byte OS/2 2.x header with a 4-bit palette.
    BmpFile f{.headerSize = 64, .width = 2, .height = 1, .bpp = 4, .colorsUsed = 2, .palette = {Y, N}};
    f.pixels = PaddedRows({{0x10}});
    add("Header64Bpp4", f, {{N, Y}});
  }
  {  // bfOffBits is honoured: junk between the colour table and the pixels is skipped.
    BmpFile f{.width = 2, .height = 1, .bpp = 8, .colorsUsed = 2, .palette = {R, G}};
    f.gap = {1, 1, 1, 1, 1, 1, 1, 1};
    f.pixels = PaddedRows({{1, 0}});
    add("OffsetPastGap", f, {{G, R}});
  }
  {  // bfOffBits 0: the pixels follow the colour table.
    BmpFile f{.width = 3, .height = 1, .bpp = 4, .colorsUsed = 3, .palette = {R, G, B}, .offBits = 0};
    f.pixels = PaddedRows({{0x21, 0x00}});
    add("OffsetZero", f, {{B, G, R}});
  }
  {  // bfOffBits 0 with a 40-byte BI_BITFIELDS header: the pixels follow the masks.
    BmpFile f{.width = 1, .height = 1, .bpp = 16, .compression = 3, .masks = {0xF800, 0x07E0, 0x001F},
              .offBits = 0};
    f.pixels = PaddedRows({Words({0x07E0})});
    add("OffsetZeroBitfields", f, {{G}});
  }
  {  // biClrUsed 0 at 8 bits, but bfOffBits says only 2 entries were written: index 2 is
     // past the table, not a colour made of pixel bytes.
    BmpFile f{.width = 3, .height = 1, .bpp = 8, .palette = {R, G}};
    f.pixels = PaddedRows({{0, 1, 2}});
    add("OffsetCutsPalette", f, {{R, G, K}});
  }
  {  // The last row's padding is missing.
    BmpFile f{.width = 1, .height = 2, .bpp = 24};
    f.pixels = PaddedRows({Bgr({R})});
    Bytes top = Bgr({B});
    f.pixels.insert(f.pixels.end(), top.begin(), top.end());
    add("LastRowUnpadded", f, {{B}, {R}});
  }
  return cases;
}

// Damaged files: each must raise EInvalidGraphic.
inline std::vector<DamagedCase> DamagedCases() {
  const Bytes good8 = BmpFile{.width = 2, .height = 2, .bpp = 8, .palette = {R, G}, .pixels = PaddedRows({{0, 1}, {1, 0}})}.Build();
  const Bytes good24 = BmpFile{.width = 2, .height = 2, .bpp = 24, .pixels = PaddedRows({Bgr({R, G}), Bgr({B, W})})}.Build();
  const Bytes rle8 = BmpFile{.width = 2, .height = 2, .bpp = 8, .compression = 1, .palette = {R, G},
                             .pixels = {2, 1, kEsc, kEob}}.Build();
  // Field offsets in a file with a Windows header.
  constexpr size_t kOffBits = 10, kInfoSize = 14, kWidth = 18, kHeight = 22, kBpp = 28, kCompression = 30,
                   kColorsUsed = 46;
  std::vector<DamagedCase> c = {
      {"Empty", {}, "too short"},
      {"OneByte", {'B'}, "too short"},
      {"SignatureOnly", {'B', 'M'}, "too short"},
      {"FileHeaderOnly", Truncated(good24, 14), "too short"},
      {"WrongSignature", With16(good24, 0, 0x4142), "signature"},
      {"Os2ArraySignature", With16(good24, 0, 'B' | ('A' << 8)), "signature"},
      {"HeaderSizeZero", With32(good24, kInfoSize, 0), "header size 0"},
      {"HeaderSizeUnknown", With32(good24, kInfoSize, 41), "header size 41"},
      {"HeaderSizeHuge", With32(good24, kInfoSize, 0xFFFFFFF0), "header size 4294967280"},
      {"HeaderCutShort", Truncated(good24, 30), "ends inside the bitmap header"},
      {"V5HeaderCutShort", Truncated(BmpFile{.headerSize = 124, .pixels = {0, 0, 0, 0}}.Build(), 100), "ends inside the bitmap header"},
      {"WidthZero", With32(good24, kWidth, 0), "width 0 "},
      {"WidthNegative", With32(good24, kWidth, static_cast<uint32_t>(-2)), "width -2 "},
      {"WidthMostNegative", With32(good24, kWidth, 0x80000000), "width -2147483648 "},
      {"HeightZero", With32(good24, kHeight, 0), "height is zero"},
      {"HeightMostNegative", With32(good24, kHeight, 0x80000000), "larger than 16384"},
      {"WidthTooLarge", With32(good24, kWidth, 16385), "16385 x 2 pixels is larger"},
      {"HeightTooLarge", With32(good24, kHeight, static_cast<uint32_t>(-16385)), "2 x 16385 pixels is larger"},
      {"Os2CoreWidthZero", BmpFile{.headerSize = 12, .width = 0, .pixels = {0, 0, 0, 0}}.Build(), "width 0 "},
      {"Os2CoreTooLarge", BmpFile{.headerSize = 12, .width = 20000, .pixels = {0, 0, 0, 0}}.Build(), "larger than 16384"},
      // Within the size limit, but far more pixels than the file holds.
      {"LargestPictureInSmallFile", With32(With32(good24, kWidth, 16384), kHeight, 16384), "more than 16777216 pixels"},
      {"TallPictureInSmallFile", With32(With32(good24, kWidth, 4096), kHeight, 4096), "cut short"},
      // A compressed stream may describe a large picture in a few bytes, but not this large.
      {"RleHugePicture", With32(With32(With32(good8, kCompression, 1), kWidth, 16384), kHeight, 2000), "more than 16777216 pixels"},
      {"WidePictureInSmallFile", With32(good8, kWidth, 16384), "cut short"},
      {"BitCountZero", With16(good24, kBpp, 0), "bit count 0"},
      {"BitCountTwo", With16(good8, kBpp, 2), "bit count 2"},
      {"BitCountSeven", With16(good24, kBpp, 7), "bit count 7"},
      {"BitCount64", With16(good24, kBpp, 64), "bit count 64"},
      {"CompressionJpeg", With32(good24, kCompression, 4), "unsupported compression 4"},
      {"CompressionPng", With32(good24, kCompression, 5), "unsupported compression 5"},
      {"CompressionUnknown", With32(good24, kCompression, 0x12345678), "unsupported compression 305419896"},
      {"Rle8At24Bits", With32(good24, kCompression, 1), "does not fit 24"},
      {"Rle4At8Bits", With32(good8, kCompression, 2), "does not fit 8"},
      {"BitfieldsAt24Bits", With32(good24, kCompression, 3), "does not fit 24"},
      {"BitfieldsAt8Bits", With32(good8, kCompression, 3), "does not fit 8"},
      {"Os2v2Huffman", BmpFile{.headerSize = 64, .bpp = 1, .compression = 3, .palette = {R, G}, .pixels = {0, 0, 0, 0}}.Build(), "unsupported compression 3"},
      {"BitfieldsMasksMissing", Truncated(With32(With16(good24, kBpp, 16), kCompression, 3), 60), "bit masks"},
      {"Rle8TopDown", With32(rle8, kHeight, static_cast<uint32_t>(-2)), "top-down"},
      {"OffsetInsideHeader", With32(good24, kOffBits, 20), "offset 20 points inside"},
      {"OffsetInsideMasks", BmpFile{.bpp = 16, .compression = 3, .masks = {0xF800, 0x07E0, 0x001F}, .offBits = 58,
                                    .pixels = {0, 0, 0, 0}}.Build(), "offset 58 points inside"},
      {"OffsetAtEnd", With32(good24, kOffBits, static_cast<uint32_t>(good24.size())), "offset 70 lies beyond the file's 70 bytes"},
      {"OffsetHuge", With32(good24, kOffBits, 0xFFFFFFFF), "beyond the file"},
      {"Rle8OffsetPastEnd", With32(rle8, kOffBits, 4000), "beyond the file"},
      {"PixelsCutShort", Truncated(good24, good24.size() - 4), "cut short (12 of 14 bytes)"},
      {"PixelsMissing", Truncated(good8, 54 + 8), "beyond the file"},
      {"Bpp1PixelsCutShort", Truncated(BmpFile{.width = 33, .height = 3, .bpp = 1, .palette = {R, G},
                                               .pixels = Bytes(24, 0)}.Build(), 62 + 20), "cut short (20 of 21 bytes)"},
      // bfOffBits 0 and a colour table declared larger than the file.
      {"OffsetZeroTableTooLarge", With32(With32(good24, kOffBits, 0), kColorsUsed, 0x40000000), "ends before the pixel data"},
      {"OffsetZeroPaletteCutShort", Truncated(With32(good8, kOffBits, 0), 54 + 6), "ends before the pixel data"},
      {"Junk", Bytes(64, 0xA5), "signature"},
      {"JunkAfterSignature", [] { Bytes b(64, 0xFF); b[0] = 'B'; b[1] = 'M'; return b; }(), "header size 4294967295"},
  };
  return c;
}

}  // namespace tavro::bmptest

#pragma GCC diagnostic pop
