/*
 * Checks the bitmap decoder against hand-built valid and damaged files, the 24-bit encoder against
 * the decoder and fixed byte offsets, and the file loader against files in a temporary folder. The
 * case tables feed two parameterized suites, and the valid cases also serve a test that cuts each
 * of them at every length. Expected and decoded pictures are mostly compared as text dumps rather
 * than as surfaces, so a mismatch can be read straight from the log.
 */
#include "formats/bmp.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "../support/temp_dir.h"
#include "bmp_cases.h"
#include "base/errors.h"

namespace tavro::bmptest {
// gtest prints a failing case by its name, not as raw bytes.
void PrintTo(const ValidCase& c, std::ostream* os) { *os << c.name; }
// Both overloads must stay in the namespace of the case types, because gtest finds PrintTo by
// argument-dependent lookup.
void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }
}  // namespace tavro::bmptest

namespace fs = std::filesystem;
using namespace tavro::platform;
using namespace tavro::bmptest;

namespace {

// The first row sets the width, so an empty list throws from at(0). Rows run from top to bottom,
// whatever order the file stores them in.
Surface Picture(const std::vector<std::vector<uint32_t>>& rows) {
  Surface s(static_cast<int>(rows.at(0).size()), static_cast<int>(rows.size()));
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x) s.Set(static_cast<int>(x), static_cast<int>(y), rows[y][x]);
  return s;
}

// Prints a picture as rows of hex colours, so a failure shows which pixel differs.
std::string Dump(const Surface& s) {
  std::string out = std::to_string(s.Width()) + "x" + std::to_string(s.Height()) + "\n";
  // Room for a space, up to eight hex digits and the terminator.
  char buf[12];
  for (int y = 0; y < s.Height(); ++y) {
    for (int x = 0; x < s.Width(); ++x) {
      std::snprintf(buf, sizeof buf, " %06X", s.At(x, y));
      out += buf;
    }
    out += "\n";
  }
  return out;
}

// gtest accepts only letters, digits and underscores here, and a name must be unique within its
// suite.
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

class BmpVariant : public ::testing::TestWithParam<ValidCase> {};

TEST_P(BmpVariant, DecodesPixelForPixel) {
  const ValidCase& c = GetParam();
  const Surface want = Picture(c.rows);
  const Surface got = DecodeBmp(c.file);
  EXPECT_EQ(Dump(got), Dump(want));
}

INSTANTIATE_TEST_SUITE_P(Bmp, BmpVariant, ::testing::ValuesIn(ValidCases()), CaseName<ValidCase>);

class DamagedBmp : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedBmp, RaisesInvalidGraphic) {
  try {
    DecodeBmp(GetParam().file);
    // Reached only if the decoder returns; an exception of another type leaves the test body and
    // gtest reports that as a failure too.
    ADD_FAILURE() << "decoded a damaged file";
  } catch (const EInvalidGraphic& e) {
    const std::string what = e.what();
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(what.rfind("Bitmap image is not valid: ", 0), 0u) << what;
    EXPECT_NE(what.find(GetParam().reason), std::string::npos) << what;
  }
}

INSTANTIATE_TEST_SUITE_P(Bmp, DamagedBmp, ::testing::ValuesIn(DamagedCases()), CaseName<DamagedCase>);

// Cut every valid file at every length. An uncompressed file either raises or, when only
// the last row's padding was cut, decodes to the whole picture. A run-length file cut after
// its pixel offset decodes what it holds: each pixel is the whole file's or still black.
// The sanitizer build checks that no cut is read past.
TEST(DamagedBmp, EveryCutRaisesOrDecodesOnlyWhatItHolds) {
  for (const ValidCase& c : ValidCases()) {
    const Surface full = DecodeBmp(c.file);
    // Byte 14 is the low byte of the info header's size. The compression field at 30 exists only
    // from a 40-byte header on; in shorter ones that offset holds other data. Values 1 and 2 are
    // the 8-bit and 4-bit run-length forms.
    const bool rle = c.file[14] >= 40 && (c.file[30] == 1 || c.file[30] == 2);
    // Reads just the low two bytes of the pixel offset, which is enough while it stays below
    // 65536.
    const size_t pixelsAt = c.file[10] | (c.file[11] << 8);
    for (size_t n = 0; n < c.file.size(); ++n) {
      const Bytes cut(c.file.begin(), c.file.begin() + static_cast<ptrdiff_t>(n));
      try {
        const Surface part = DecodeBmp(cut);
        if (!rle) {
          EXPECT_EQ(Dump(part), Dump(full)) << c.name << " cut to " << n;
          continue;
        }
        ASSERT_EQ(part.Width(), full.Width());
        ASSERT_EQ(part.Height(), full.Height());
        for (int y = 0; y < full.Height(); ++y)
          for (int x = 0; x < full.Width(); ++x)
            if (part.At(x, y) != kBlack) {
              EXPECT_EQ(part.At(x, y), full.At(x, y)) << c.name << " cut to " << n;
            }
      } catch (const EInvalidGraphic& e) {
        // Uncompressed files may raise at any cut. A run-length file may raise only while no byte
        // of its pixel data is left, so n equal to pixelsAt still passes.
        EXPECT_FALSE(rle && n > pixelsAt) << c.name << " cut to " << n << ": " << e.what();
      }
    }
  }
}

// Widths 1 to 5 need 1, 2, 3, 0 and 1 padding bytes, so each possible padding occurs.
TEST(BmpEncode, RoundTripsEveryRowPadding) {
  for (int w = 1; w <= 5; ++w) {
    for (int h = 1; h <= 3; ++h) {
      Surface s(w, h);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s.Set(x, y, Rgb(uint8_t(40 * x + 1), uint8_t(70 * y + 2), uint8_t(x * y + 3)));
      const std::string file = EncodeBmp24(s);
      // Rounds the row up to a multiple of 4: width 2 gives 6 bytes, (6 + 3) / 4 * 4 = 8.
      const size_t stride = (static_cast<size_t>(w) * 3 + 3) / 4 * 4;
      ASSERT_EQ(file.size(), 54 + stride * static_cast<size_t>(h));
      const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(file.data()), file.size());
      EXPECT_EQ(Dump(DecodeBmp(bytes)), Dump(s)) << w << "x" << h;
    }
  }
}

TEST(BmpEncode, WritesA24BitBottomUpFile) {
  Surface s(2, 2);
  s.Set(0, 0, 0x112233);  // top left
  s.Set(0, 1, 0x445566);  // bottom left
  const std::string f = EncodeBmp24(s);
  // Each char goes through uint8_t first; where char is signed, a byte of 0x80 or more would
  // otherwise spread ones into the higher bits.
  auto u32 = [&](size_t at) {
    return uint32_t(uint8_t(f[at])) | uint32_t(uint8_t(f[at + 1])) << 8 | uint32_t(uint8_t(f[at + 2])) << 16 |
           uint32_t(uint8_t(f[at + 3])) << 24;
  };
  EXPECT_EQ(f.substr(0, 2), "BM");
  EXPECT_EQ(u32(2), f.size());
  EXPECT_EQ(u32(10), 54u);
  EXPECT_EQ(u32(14), 40u);
  EXPECT_EQ(static_cast<int32_t>(u32(22)), 2);  // positive height: bottom-up
  EXPECT_EQ(uint8_t(f[28]), 24);
  EXPECT_EQ(u32(30), 0u);
  // The first stored pixel is the bottom-left one, as B, G, R.
  EXPECT_EQ(uint8_t(f[54]), 0x66);
  EXPECT_EQ(uint8_t(f[55]), 0x55);
  EXPECT_EQ(uint8_t(f[56]), 0x44);
  // Two pixels take 6 bytes, padded to 8, so the second stored row starts at 54 + 8 = 62 with the
  // blue of the top-left pixel.
  EXPECT_EQ(uint8_t(f[62]), 0x33);
}

TEST(BmpEncode, AnEmptyPictureIsRefused) { EXPECT_THROW(EncodeBmp24(Surface()), EInvalidGraphic); }

class BmpFileTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(root_ / "FINL_IMS"); }
  void Write(const std::string& name, const std::string& bytes) { root_.Write(fs::path("FINL_IMS") / name, bytes); }
  std::string Path(const std::string& rel) const { return root_.P(rel); }
  // gtest builds a new fixture object for each test, so each test gets its own TempDir object.
  const tavro::testing::TempDir root_{"tavro_bmp"};
};

TEST_F(BmpFileTest, LoadsAFileFoundWithoutRegardToCase) {
  Surface s(3, 2, kNavy);
  s.Set(2, 1, kSilver);
  Write("Splash.BMP", EncodeBmp24(s));
  // Both the folder and the file name differ in case from what was written.
  EXPECT_EQ(LoadBmpFile(Path("finl_ims/splash.bmp")), s);
}

TEST_F(BmpFileTest, AMissingFileCannotBeOpened) {
  const std::string path = Path("finl_ims/nothere.bmp");
  try {
    LoadBmpFile(path);
    ADD_FAILURE() << "loaded a missing file";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open file " + path);
  }
}

TEST_F(BmpFileTest, ADamagedFileNamesItselfInTheError) {
  // The signature is right, so the refusal has to come from what follows it.
  Write("bad.bmp", "BM not a picture");
  const std::string path = Path("FINL_IMS/bad.bmp");
  try {
    LoadBmpFile(path);
    ADD_FAILURE() << "loaded a damaged file";
  } catch (const EInvalidGraphic& e) {
    const std::string what = e.what();
    EXPECT_EQ(what.rfind("Bitmap image is not valid: ", 0), 0u) << what;
    EXPECT_NE(what.find(path), std::string::npos) << what;
  }
}

}  // namespace
