// The icon's pictures as the build wrote them: well-formed PNG files of the size their folder
// names, drawn at that size (straight edges on whole pixels, not a scaled-down bigger one),
// and an SVG that draws the same picture.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Rgba {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> px;  // 4 bytes a pixel
  uint8_t At(int x, int y, int c) const { return px[(static_cast<size_t>(y) * width + x) * 4 + c]; }
  uint8_t Alpha(int x, int y) const { return At(x, y, 3); }
};

uint32_t Be32(const std::string& s, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(s[at])) << 24 | static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 2])) << 8 | static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3]));
}

int Paeth(int a, int b, int c) {
  int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// An 8-bit RGBA PNG, every chunk's CRC checked; fails the test on anything else.
Rgba DecodePng(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string f = ss.str();
  Rgba img;
  EXPECT_EQ(f.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << path;
  std::string idat;
  bool ended = false;
  for (size_t at = 8; at + 12 <= f.size() && !ended;) {
    const uint32_t len = Be32(f, at);
    if (at + 12 + len > f.size()) break;
    const std::string type = f.substr(at + 4, 4);
    const std::string body = f.substr(at + 4, 4 + len);
    EXPECT_EQ(Be32(f, at + 8 + len), crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())))
        << path << ": CRC of " << type;
    if (type == "IHDR") {
      img.width = static_cast<int>(Be32(f, at + 8));
      img.height = static_cast<int>(Be32(f, at + 12));
      EXPECT_EQ(f[at + 16], 8) << path << ": bit depth";
      EXPECT_EQ(f[at + 17], 6) << path << ": colour type (RGBA)";
      EXPECT_EQ(f[at + 20], 0) << path << ": interlace";
    } else if (type == "IDAT") {
      idat += f.substr(at + 8, len);
    } else if (type == "IEND") {
      ended = true;
    }
    at += 12 + len;
  }
  EXPECT_TRUE(ended) << path << ": no IEND";
  if (img.width <= 0 || img.height <= 0) return img;
  const size_t stride = static_cast<size_t>(img.width) * 4;
  std::vector<uint8_t> raw(img.height * (stride + 1));
  uLongf size = raw.size();
  EXPECT_EQ(uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(idat.data()), idat.size()), Z_OK) << path;
  EXPECT_EQ(size, raw.size()) << path;
  img.px.assign(img.height * stride, 0);
  for (int y = 0; y < img.height; ++y) {
    const uint8_t filter = raw[y * (stride + 1)];
    const uint8_t* src = &raw[y * (stride + 1) + 1];
    uint8_t* row = &img.px[y * stride];
    const uint8_t* up = y ? &img.px[(y - 1) * stride] : nullptr;
    for (size_t i = 0; i < stride; ++i) {
      int a = i >= 4 ? row[i - 4] : 0, b = up ? up[i] : 0, c = up && i >= 4 ? up[i - 4] : 0;
      int pred = filter == 0 ? 0 : filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2 : Paeth(a, b, c);
      row[i] = static_cast<uint8_t>(src[i] + pred);
    }
    EXPECT_LE(filter, 4) << path << ": filter of row " << y;
  }
  return img;
}

std::string IconFile(int size) { return std::string(TAVRO_ICON_DIR) + "/tavro-" + std::to_string(size) + ".png"; }

class IconSize : public testing::TestWithParam<int> {};

TEST_P(IconSize, IsAWellFormedPictureOfItsSizeWithStraightEdgesOnWholePixels) {
  const int n = GetParam();
  Rgba img = DecodePng(IconFile(n));
  ASSERT_EQ(img.width, n);
  ASSERT_EQ(img.height, n);
  ASSERT_EQ(img.px.size(), static_cast<size_t>(n) * n * 4);
  // Transparent round the picture, opaque in it.
  for (auto [x, y] : {std::pair{0, 0}, {n - 1, 0}, {0, n - 1}, {n - 1, n - 1}}) EXPECT_EQ(img.Alpha(x, y), 0) << x << "," << y;
  EXPECT_EQ(img.Alpha(n / 2, n / 2), 255);
  // Across the monitor's straight sides (its middle row, its middle column) the picture goes
  // from clear to opaque from one pixel to the next: nothing half-covered, as a picture drawn
  // at another size and scaled would have.
  auto firstSeen = [&](int x, int y, int dx, int dy) {
    while (x >= 0 && y >= 0 && x < n && y < n && img.Alpha(x, y) == 0) x += dx, y += dy;
    return x >= 0 && y >= 0 && x < n && y < n ? static_cast<int>(img.Alpha(x, y)) : -1;
  };
  EXPECT_EQ(firstSeen(0, n / 2, 1, 0), 255) << "left side";
  EXPECT_EQ(firstSeen(n - 1, n / 2, -1, 0), 255) << "right side";
  EXPECT_EQ(firstSeen(n / 2, 0, 0, 1), 255) << "top";
  EXPECT_EQ(firstSeen(n / 2, n - 1, 0, -1), 255) << "bottom of the foot";
}

INSTANTIATE_TEST_SUITE_P(Sizes, IconSize, testing::Values(48, 128, 256));

TEST(Icon, TheSvgDrawsWhatThe256PixelPictureShows) {
  const std::string out = testing::TempDir() + "tavro_icon_svg_" + std::to_string(::getpid()) + ".png";
  const std::string cmd = "rsvg-convert -w 256 -h 256 -o '" + out + "' '" + TAVRO_ICON_DIR + "/tavro.svg'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd << " (rsvg-convert is in librsvg2-bin)";
  Rgba svg = DecodePng(out);
  Rgba png = DecodePng(IconFile(256));
  std::filesystem::remove(out);
  ASSERT_EQ(svg.width, 256);
  ASSERT_EQ(svg.height, 256);
  ASSERT_EQ(svg.px.size(), png.px.size());
  // Premultiplied colour, so that clear pixels compare equal whatever colour they keep. The
  // two renderers smooth edges differently (a mean of 0.07 and 18 channels far apart here); an
  // arc bulging the wrong way gives 2.7 and 3.7 times that, a lost corner far more.
  double total = 0;
  int far = 0;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x)
      for (int c = 0; c < 4; ++c) {
        auto value = [&](const Rgba& i) { return c == 3 ? i.Alpha(x, y) : i.At(x, y, c) * i.Alpha(x, y) / 255; };
        const int d = std::abs(value(svg) - value(png));
        total += d;
        far += d > 48;
      }
  const double mean = total / (256.0 * 256 * 4);
  EXPECT_LT(mean, 0.12) << "mean difference per channel";
  EXPECT_LT(far, 40) << "channels more than 48 apart (only edge pixels may differ that much)";
}

}  // namespace
