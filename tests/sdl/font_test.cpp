// Text on SDL2_ttf through the backend's fonts.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "sdl_test_util.h"

using namespace tavro::platform;
using namespace tavro::platform::sdl;
using namespace tavro::platform::sdl::testing;

namespace {

class SdlFontTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { backend_ = MakeBackend(1).release(); }
  static void TearDownTestSuite() {
    delete backend_;
    backend_ = nullptr;
  }
  const Font& Regular() { return backend_->GetFont(false); }
  const Font& Bold() { return backend_->GetFont(true); }

  // The bounding box of the pixels that differ between two surfaces (empty: none).
  static TRect Changed(const Surface& before, const Surface& after, int* count = nullptr) {
    TRect box{after.Width(), after.Height(), 0, 0};
    int n = 0;
    for (int y = 0; y < after.Height(); ++y)
      for (int x = 0; x < after.Width(); ++x)
        if (before.At(x, y) != after.At(x, y)) {
          ++n;
          box = TRect{std::min(box.Left, x), std::min(box.Top, y), std::max(box.Right, x + 1), std::max(box.Bottom, y + 1)};
        }
    if (count) *count = n;
    return n ? box : TRect{};
  }
  static bool Within(const TRect& inner, const TRect& outer) {
    return inner.Empty() || (inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
                             inner.Bottom <= outer.Bottom);
  }

  static SdlBackend* backend_;
};
SdlBackend* SdlFontTest::backend_ = nullptr;

TEST_F(SdlFontTest, CharactersAreThirteenPixelsHigh) {
  for (const Font* font : {&Regular(), &Bold()}) {
    // From the top of a capital to the bottom of a descender: the em, about 13 pixels.
    Surface before(100, 40, kWhite), after = before;
    font->DrawText(after, 10, 5, "\xC3\x89g", kBlack, after.Bounds());  // "Ég"
    const TRect ink = Changed(before, after);
    EXPECT_GE(ink.Height(), 13);
    EXPECT_LE(ink.Height(), 17);
    Surface cap = before;
    font->DrawText(cap, 10, 5, "Hg", kBlack, cap.Bounds());
    EXPECT_NEAR(Changed(before, cap).Height(), 13, 1);
    EXPECT_GE(font->LineHeight(), 14);
    EXPECT_LE(font->LineHeight(), 17);
  }
  EXPECT_EQ(&backend_->GetFont(false), &Regular()) << "fonts are opened once";
}

TEST_F(SdlFontTest, WidthsGrowWithTheText) {
  for (const Font* font : {&Regular(), &Bold()}) {
    EXPECT_EQ(font->MeasureText(""), 0);
    const int i1 = font->MeasureText("i");
    EXPECT_GT(i1, 0);
    EXPECT_GT(font->MeasureText("ii"), i1);
    EXPECT_GT(font->MeasureText("iiii"), font->MeasureText("ii"));
    EXPECT_GT(font->MeasureText("Hello world"), font->MeasureText("Hello"));
    EXPECT_EQ(font->MeasureText("Hello"), font->MeasureText("Hello")) << "a cached width is the same";
  }
  EXPECT_GT(Bold().MeasureText("The quick brown fox"), Regular().MeasureText("The quick brown fox"));
  // UTF-8: two bytes, one letter as wide as its unaccented one (read as Latin-1 it would be two).
  EXPECT_EQ(Regular().MeasureText("\xC3\xA9"), Regular().MeasureText("e"));
  EXPECT_GT(Regular().MeasureText("\xC3\xA9t\xC3\xA9"), Regular().MeasureText("\xC3\xA9"));
}

TEST_F(SdlFontTest, DrawingStaysInsideTheTextBoxAndTheClip) {
  const Font& font = Regular();
  const Surface blank(120, 30, kWhite);
  Surface full = blank;
  font.DrawText(full, 5, 6, "Hello", kBlack, full.Bounds());
  int count = 0;
  const TRect drawn = Changed(blank, full, &count);
  EXPECT_GT(count, 20);
  EXPECT_TRUE(Within(drawn, TRect{5, 6, 5 + font.MeasureText("Hello"), 6 + font.LineHeight()}));

  const TRect clip{10, 8, 30, 14};
  Surface clipped = blank;
  font.DrawText(clipped, 5, 6, "Hello", kBlack, clip);
  EXPECT_TRUE(Within(Changed(blank, clipped), clip));
  // Inside the clip, the same pixels as unclipped: clipping cuts, it does not move the text.
  int inside = 0;
  for (int y = clip.Top; y < clip.Bottom; ++y)
    for (int x = clip.Left; x < clip.Right; ++x) {
      EXPECT_EQ(clipped.At(x, y), full.At(x, y)) << x << "," << y;
      inside += clipped.At(x, y) != kWhite;
    }
  EXPECT_GT(inside, 0);

  // Partly or wholly off the surface, or clipped away: only pixels on it change, if any.
  Surface edge = blank;
  font.DrawText(edge, -8, -4, "Hello", kBlack, TRect{-100, -100, 500, 500});
  font.DrawText(edge, 110, 25, "Hello", kBlack, TRect{-100, -100, 500, 500});
  EXPECT_NE(Changed(blank, edge), TRect{});
  Surface none = blank;
  font.DrawText(none, 5, 6, "Hello", kBlack, TRect{50, 0, 40, 30});
  font.DrawText(none, 500, 6, "Hello", kBlack, none.Bounds());
  font.DrawText(none, 5, 6, "", kBlack, none.Bounds());
  EXPECT_EQ(none, blank);
}

TEST_F(SdlFontTest, GlyphsAreBlendedInTheColourAsked) {
  const Surface black(120, 30, kBlack);
  // The second drawing of the same string comes from the cache: it must take the new colour.
  const struct { uint32_t color; uint32_t channel_mask; } colours[] = {{0xFF0000, 0xFF0000}, {0x0000FF, 0x0000FF}};
  for (const auto& c : colours) {
    Surface s = black;
    Bold().DrawText(s, 2, 2, "Hello", c.color, s.Bounds());
    bool full = false;
    bool partial = false;
    for (uint32_t p : s.Pixels()) {
      EXPECT_EQ(p & ~c.channel_mask, 0u) << std::hex << p;
      full |= p == c.color;
      partial |= p != 0 && p != c.color;
    }
    EXPECT_TRUE(full) << "solid stems in the colour itself";
    EXPECT_TRUE(partial) << "anti-aliased edges blend with what was there";
  }
  // On a coloured ground the edges lie between the ground and the ink.
  Surface silver(120, 30, kSilver);
  Regular().DrawText(silver, 2, 2, "Hello", kNavy, silver.Bounds());
  bool between = false;
  for (uint32_t p : silver.Pixels()) {
    const uint32_t r = (p >> 16) & 0xFF;
    between |= r > 0 && r < 0xC0;
  }
  EXPECT_TRUE(between);
}

}  // namespace

// The browser edition lays text out from the metrics the export writes: each character's
// width plus a correction for each neighbouring pair. That model must give the widths the
// desktop measures for whole lines, or the page would wrap text elsewhere.
namespace {

// The "adv" and "kern" tables of one face in SdlFontMetricsJson's output.
struct FaceMetrics {
  std::map<std::string, int> adv, kern;
};

// Reads `"key": number` entries of the object that follows `"name": {` from `pos` on.
size_t ReadTable(const std::string& json, size_t pos, const std::string& name, std::map<std::string, int>& out) {
  pos = json.find("\"" + name + "\": {", pos);
  if (pos == std::string::npos) return pos;
  pos += name.size() + 5;
  while (pos < json.size() && json[pos] != '}') {
    if (json[pos] != '"') {
      ++pos;
      continue;
    }
    std::string key;
    for (++pos; json[pos] != '"'; ++pos) {
      if (json[pos] == '\\') ++pos;
      key += json[pos];
    }
    pos = json.find(':', pos) + 1;
    size_t used = 0;
    out[key] = std::stoi(json.substr(pos), &used);
    pos += used;
  }
  return pos;
}

std::vector<std::string> Utf8Chars(const std::string& s) {
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80 && !out.empty()) out.back() += s[i];
    else out.emplace_back(1, s[i]);
  }
  return out;
}

TEST_F(SdlFontTest, ThePairMetricsGiveTheDesktopsWidthsOfWholeLines) {
  const std::string json = SdlFontMetricsJson();
  FaceMetrics faces[2];
  size_t pos = ReadTable(json, json.find("\"regular\""), "adv", faces[0].adv);
  ReadTable(json, pos, "kern", faces[0].kern);
  pos = ReadTable(json, json.find("\"bold\""), "adv", faces[1].adv);
  ReadTable(json, pos, "kern", faces[1].kern);
  ASSERT_GT(faces[0].adv.size(), 200u);
  ASSERT_GT(faces[1].adv.size(), 200u);
  EXPECT_EQ(faces[0].adv["i"], Regular().MeasureText("i"));
  EXPECT_EQ(faces[1].adv["W"], Bold().MeasureText("W"));

  const std::vector<std::string> lines = {
      "Please insert Velmor CD into the CD drive",
      "Setup failed. Exiting",
      "Flat-bottomed river boats are still built here from larch planks, steamed",
      "Town: Zarno \xE2\x80\x93 near the village of M\xC3\xBC" "hlbach.",
      "Click \xE2\x80\x9CPlay the item's video\xE2\x80\x9D below to watch its film.",
      "AVAWAY Ta To, \"quoted\" (brackets) [1997] 12:30 \xE2\x82\xAC" "5 \xC2\xA9 Tavro",
      "The quick brown fox jumps over the lazy dog. JACKDAWS LOVE MY BIG SPHINX OF QUARTZ.",
  };
  for (int bold = 0; bold < 2; ++bold) {
    const Font& font = bold ? Bold() : Regular();
    FaceMetrics& m = faces[bold];
    for (const std::string& line : lines) {
      const std::vector<std::string> chars = Utf8Chars(line);
      int width = 0;
      for (size_t i = 0; i < chars.size(); ++i) {
        width += m.adv.at(chars[i]);
        if (i + 1 < chars.size()) {
          auto k = m.kern.find(chars[i] + chars[i + 1]);
          if (k != m.kern.end()) width += k->second;
        }
      }
      EXPECT_EQ(width, font.MeasureText(line)) << (bold ? "bold: " : "regular: ") << line;
    }
  }
}

}  // namespace
