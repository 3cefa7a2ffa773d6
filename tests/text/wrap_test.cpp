// Word wrap of a memo line, measured with the headless backend's block font.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "backend/headless/headless_backend.h"
#include "forms/wrap.h"

namespace tavro::platform {
namespace {

// Feeds single lines to WrapLine and compares the pieces it returns with the expected ones. Each
// case gives a width in characters, which the test turns into pixels with the font's advance, and
// a limit on the number of lines.
struct WrapCase {
  const char* name;
  std::string line;
  int chars;  // the width, in characters of 7 pixels
  // Text past this many lines is dropped; 99 is more than the cases using it need.
  size_t max_lines;
  std::vector<std::string> shown;
};

// GoogleTest finds this overload by the argument's type and prints the case's name instead of its
// raw bytes.
void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.name; }

class Wrap : public ::testing::TestWithParam<WrapCase> {};

TEST_P(Wrap, BreaksLikeAnEditControl) {
  const platform::BlockFont font(false);
  std::vector<std::string> out;
  WrapLine(font, GetParam().line, GetParam().chars * font.Advance(), GetParam().max_lines, out);
  EXPECT_EQ(out, GetParam().shown);
}

// One blank is used up by a break and further ones stay on the upper line: "aaa", five blanks and
// "bbbb" give "aaa" with four blanks, then "bbbb". Leading blanks offer no break, so such a line
// is cut at the width. Widths of zero or less still yield a character per line, so wrapping always
// advances. In the UTF-8 case, width 3 holds three characters of two bytes each.
INSTANTIATE_TEST_SUITE_P(
    Cases, Wrap,
    ::testing::Values(WrapCase{"Empty", "", 10, 99, {""}},
                      WrapCase{"Fits", "aaaaaaaaaa", 10, 99, {"aaaaaaaaaa"}},
                      WrapCase{"AtTheLastBlank", "aaa bbb ccc", 10, 99, {"aaa bbb", "ccc"}},
                      WrapCase{"BlankJustPastTheWidth", "aaaaaaaaaa bbb", 10, 99, {"aaaaaaaaaa", "bbb"}},
                      WrapCase{"BlankAtTheWidth", "aaaaaaaaa bbb", 10, 99, {"aaaaaaaaa", "bbb"}},
                      WrapCase{"BlanksAtTheBreakHang", "aaa     bbbb", 10, 99, {"aaa    ", "bbbb"}},
                      WrapCase{"LongWordBroken", "abcdefghijklmnop", 10, 99, {"abcdefghij", "klmnop"}},
                      WrapCase{"LongWordAfterAShortOne", "aaaa bbbbbbbbbbbbbbbb", 10, 99,
                               {"aaaa", "bbbbbbbbbb", "bbbbbb"}},
                      WrapCase{"LeadingBlanksKept", "   aaaaaaaaaaa", 10, 99, {"   aaaaaaa", "aaaa"}},
                      WrapCase{"TabsToEightColumns", "a\tb", 10, 99, {"a       b"}},
                      WrapCase{"CutAtMaxLines", "a b c d e", 1, 2, {"a", "b"}},
                      WrapCase{"NoRoomStillOneCharacterALine", "abc", 0, 99, {"a", "b", "c"}},
                      // A panel narrower than its margins leaves a negative width.
                      WrapCase{"NegativeWidthEmptyLine", "", -5, 99, {""}},
                      WrapCase{"NegativeWidthOneCharacterALine", "ab", -5, 99, {"a", "b"}},
                      WrapCase{"Utf8CharactersWhole", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 3, 99,
                               {"\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9"}}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tavro::platform
