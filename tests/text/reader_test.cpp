// The text panel file reader: the line buffer, the header, the body blocks, the errors.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "base/errors.h"
#include "text_fixture.h"

namespace tavro::text::testing {
namespace {

using StrList = std::vector<std::string>;
using platform::TRect;

// ---- the line buffer

struct SplitCase {
  // Also becomes the suffix of the test's name, so it must be unique in the suite and hold only
  // letters, digits and underscores.
  const char* name;
  // A std::string rather than a C string, because some cases hold NUL bytes and must keep what
  // follows them.
  std::string bytes;
  StrList items;
};

// GoogleTest finds this overload through the namespace of SplitCase, so it has to stay beside the
// type. A failure then shows the case's name instead of its raw fields.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class ListBoxSplit : public TextPanelTest, public ::testing::WithParamInterface<SplitCase> {};

// Loads the buffer directly, without the panel's header and body reader, so a failure here
// concerns line splitting alone.
TEST_P(ListBoxSplit, ReadsOneItemPerLine) {
  Write("l.txt", GetParam().bytes);
  panel.ListBox1.LoadFromFile(Path("l.txt"));
  StrList items;
  for (size_t i = 0; i < panel.ListBox1.Count(); ++i) items.push_back(panel.ListBox1.Item(i));
  EXPECT_EQ(items, GetParam().items);
}

// CR, LF and CR LF each end one line, and an end after the last line adds no item. In "a\r\r\nb"
// the first CR ends "a" and the CR LF then ends an empty line. Cases with a NUL give their length
// explicitly, since the constructor would otherwise stop at the NUL. A line keeps at most 4095
// bytes: of 5000 the last 905 are dropped, not carried into the next item, which is "y".
INSTANTIATE_TEST_SUITE_P(
    LineEnds, ListBoxSplit,
    ::testing::Values(SplitCase{"Empty", "", {}},
                      SplitCase{"LastLineWithoutEnd", "a\nb", {"a", "b"}},
                      SplitCase{"EndAfterLastLine", "a\n", {"a"}},
                      SplitCase{"OnlyALineEnd", "\n", {""}},
                      SplitCase{"CrLf", "a\r\nb\r\n", {"a", "b"}},
                      SplitCase{"LoneCr", "a\rb\r", {"a", "b"}},
                      SplitCase{"LfCrIsTwoEnds", "a\n\rb", {"a", "", "b"}},
                      SplitCase{"CrCrLf", "a\r\r\nb", {"a", "", "b"}},
                      SplitCase{"Mixed", "a\r\n\nb\rc", {"a", "", "b", "c"}},
                      SplitCase{"NulEndsTheText", std::string("a\nb\0c\nd", 7), {"a", "b"}},
                      SplitCase{"NulFirst", std::string("\0a", 2), {}},
                      SplitCase{"BlanksKept", " \t a \n", {" \t a "}},
                      SplitCase{"LongLineCut", std::string(5000, 'x') + "\ny", {std::string(4095, 'x'), "y"}},
                      SplitCase{"LineOfMaxLength", std::string(4095, 'x'), {std::string(4095, 'x')}}),
    [](const auto& p) { return std::string(p.param.name); });

// Indexes count from the current front: once "a" is deleted, "b" is item 0 and index 2 is out of
// range, although three lines were loaded.
TEST_F(TextPanelTest, ListBoxDeletesFromTheFrontAndRefusesWhatIsNotThere) {
  Write("l.txt", "a\nb\nc");
  TListBox& box = panel.ListBox1;
  box.LoadFromFile(Path("l.txt"));
  box.DeleteFirst();
  ASSERT_EQ(box.Count(), 2u);
  EXPECT_EQ(box.Item(0), "b");
  EXPECT_EQ(box.Item(1), "c");
  EXPECT_THROW(box.Item(2), platform::EListError);
  box.DeleteFirst();
  box.DeleteFirst();
  EXPECT_EQ(box.Count(), 0u);
  EXPECT_THROW(box.DeleteFirst(), platform::EListError);
  EXPECT_THROW(box.Item(0), platform::EListError);

  // A new load replaces what was left, including lines already deleted from the front.
  box.LoadFromFile(Path("l.txt"));
  EXPECT_EQ(box.Count(), 3u);
  EXPECT_EQ(box.Item(0), "a");
  box.Clear();
  EXPECT_EQ(box.Count(), 0u);
}

TEST_F(TextPanelTest, ListBoxLoadOfAMissingFileLeavesItEmpty) {
  Write("l.txt", "a\nb");
  panel.ListBox1.LoadFromFile(Path("l.txt"));
  // The message is checked as well as the type, hence a try block instead of EXPECT_THROW. FAIL
  // leaves the test at once when nothing is thrown.
  try {
    panel.ListBox1.LoadFromFile(Path("none.txt"));
    FAIL() << "no error";
  } catch (const platform::EFOpenError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open file " + Path("none.txt"));
  }
  // The two lines of the first load are gone too: a failed open does not keep the earlier
  // contents.
  EXPECT_EQ(panel.ListBox1.Count(), 0u);
}

// ---- loads that succeed

struct LoadCase {
  const char* name;
  std::string file;
  TRect bounds;  // of ScrollBox1
  // The row count less one, so LINES=3 gives 2 and LINES=0 gives -1.
  int last_row;
  int cell_height;
  // Holds the text of hidden rows too: with LINES=1 and three blocks, rows 1 and 2 are still
  // filled.
  std::map<int, StrList> rows;  // every other row is empty
};

// The box when the header sets nothing: 566 wide and 231 high. Cases that set only STARTX or
// STARTY keep this size, so a left edge of 7 gives a right edge of 573.
const TRect kDefaultBounds{38, 166, 604, 397};

std::string FiftyBlocks() {
  // b0 to b49; empty lines around a separator inside row 43.
  std::string body = Blocks(46);
  // The empty lines on both sides of this separator show that row 43 keeps its empty lines, while
  // the separator itself is dropped.
  body += "\n*****\n\nb46\n*****\nb47\n*****\nb48\n*****\nb49\n";
  return "LINES=45\n*****\n" + body;
}

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class Reader : public TextPanelTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(Reader, LoadsRowsAndSettings) {
  const LoadCase& c = GetParam();
  Load(c.file);
  EXPECT_EQ(panel.ScrollBox1.BoundsRect(), c.bounds);
  // Row counts are clamped to 0 to 45, so LINES=99 gives 44 and LINES=-3 gives -1.
  EXPECT_EQ(panel.LastRow(), c.last_row);
  EXPECT_EQ(panel.CellHeight(), c.cell_height);
  for (int k = 0; k < TextPanel::kRows; ++k) {
    // Looks the row up with find, since the case is const and a row without an entry is expected
    // to be empty.
    auto it = c.rows.find(k);
    EXPECT_EQ(Lines(k), it == c.rows.end() ? StrList{} : it->second) << "row " << k;
  }
  EXPECT_EQ(panel.ListBox1.Count(), 0u) << "the buffer is empty between loads";
}

const std::string kTableOrder = "LINES=3\nBOXWIDTH=300\nBOXHEIGHT=200\nSTARTX=10\nSTARTY=20\nCELLHEIGHT=40\n";
const std::string kThreeBlocks = "*****\nA\n*****\nB\n*****\nC\n";
// Left and top come from STARTX and STARTY; right and bottom add the box size: 10 + 300 and 20 +
// 200.
const TRect kTableBounds{10, 20, 310, 220};

// A dollar sign marks hex: $100 is 256, so the right edge is 38 + 256 = 294. Extreme positions are
// accepted as numbers, but the bounds stop at 2 to the 30th either way. A separator is a line that
// starts with five stars, whatever follows them. A block closed by a separator loses its empty
// lines, while the last one, ended by the file, keeps them: hence "", "C", "". Lines of blanks or
// tabs are not empty and stay. Bytes of code page 1252 come out as UTF-8, so E9 becomes C3 A9.
INSTANTIATE_TEST_SUITE_P(
    Cases, Reader,
    ::testing::Values(
        LoadCase{"OnlyASeparator", "*****", kDefaultBounds, 0, 700, {}},
        LoadCase{"TableOrder", kTableOrder + kThreeBlocks, kTableBounds, 2, 40, {{0, {"A"}}, {1, {"B"}}, {2, {"C"}}}},
        LoadCase{"ReverseOrderWithBlanksAndTabs",
                 "  CELLHEIGHT=40\t\n\tSTARTY=20 \n STARTX=10\r\nBOXHEIGHT=200\nBOXWIDTH=300\nLINES=3\n" + kThreeBlocks,
                 kTableBounds, 2, 40, {{0, {"A"}}, {1, {"B"}}, {2, {"C"}}}},
        LoadCase{"LaterSettingWins", "STARTX=5\nSTARTY=6\nSTARTX=7\n*****", {7, 6, 573, 237}, 0, 700, {}},
        LoadCase{"SpacesBeforeTheDigits", "LINES=   2\nSTARTX=  -4\n*****", {-4, 166, 562, 397}, 1, 700, {}},
        LoadCase{"SignAndHex", "LINES=+2\nBOXWIDTH=$100\nBOXHEIGHT=$a0\n*****", {38, 166, 294, 326}, 1, 700, {}},
        LoadCase{"ExtremeValues", "STARTX=2147483647\nSTARTY=-2147483647\nCELLHEIGHT=0007\n*****",
                 {1 << 30, -(1 << 30), 1 << 30, -(1 << 30)}, 0, 7, {}},
        LoadCase{"SeparatorWithText", "LINES=2\n*****end of header\nA\n***** more text\nB\n", kDefaultBounds, 1, 700,
                 {{0, {"A"}}, {1, {"B"}}}},
        LoadCase{"MoreRowsThanBlocks", "LINES=5\n*****\nA", kDefaultBounds, 4, 700, {{0, {"A"}}}},
        LoadCase{"FewerRowsThanBlocks", "LINES=1\n" + kThreeBlocks, kDefaultBounds, 0, 700,
                 {{0, {"A"}}, {1, {"B"}}, {2, {"C"}}}},
        LoadCase{"NoRows", "LINES=0\n" + kThreeBlocks, kDefaultBounds, -1, 700, {{0, {"A"}}, {1, {"B"}}, {2, {"C"}}}},
        LoadCase{"FiftyBlocks", FiftyBlocks(), kDefaultBounds, 44, 700,
                 [] {
                   std::map<int, StrList> rows;
                   for (int k = 0; k < 43; ++k) rows[k] = {"b" + std::to_string(k)};
                   // Rows 0 to 42 take one block each; everything from b43 on gathers in row 43.
                   // Row 44 stays empty although it counts as shown.
                   rows[43] = {"b43", "b44", "b45", "", "", "b46", "b47", "b48", "b49"};
                   return rows;
                 }()},
        LoadCase{"ClosedBlockLosesEmptyLines", "LINES=2\n*****\n\nA\n\n\nB\n\n*****\n\nC\n\n", kDefaultBounds, 1, 700,
                 {{0, {"A", "B"}}, {1, {"", "C", ""}}}},
        LoadCase{"BlankLinesAreNotEmpty", "*****\n   \n\n\t\n*****\n", kDefaultBounds, 0, 700, {{0, {"   ", "\t"}}}},
        LoadCase{"BodyLinesUntrimmed", "*****\n  indented \t\n", kDefaultBounds, 0, 700, {{0, {"  indented \t"}}}},
        LoadCase{"HeaderOnlyUpToFirstSeparator", "*****\nLINES=9\n", kDefaultBounds, 0, 700, {{0, {"LINES=9"}}}},
        LoadCase{"LineEnds", "LINES=2\r*****\r\nA\rB\n*****\r\nC", kDefaultBounds, 1, 700, {{0, {"A", "B"}}, {1, {"C"}}}},
        LoadCase{"NulEndsTheText", std::string("*****\nA\0B\nC", 11), kDefaultBounds, 0, 700, {{0, {"A"}}}},
        LoadCase{"CodePage1252", "*****\ncaf\xE9 \x80 \x93quoted\x94", kDefaultBounds, 0, 700,
                 {{0, {"caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9Cquoted\xE2\x80\x9D"}}}},
        LoadCase{"LongLineCut", "*****\n" + std::string(6000, 'w') + "\n", kDefaultBounds, 0, 700,
                 {{0, {std::string(4095, 'w')}}}},
        // Where the format leaves a choice: a header line without a key is skipped...
        LoadCase{"KeylessHeaderLinesSkipped", "LINES=2\nhello\n\nlines=7\nSTARTX=9\n*****\nA", {9, 166, 575, 397}, 1,
                 700, {{0, {"A"}}}},
        // ...and a row count outside 0 to 45 is clamped.
        LoadCase{"RowCountAboveClamped", "LINES=99\n*****", kDefaultBounds, 44, 700, {}},
        LoadCase{"RowCountBelowClamped", "LINES=-3\n*****", kDefaultBounds, -1, 700, {}}),
    [](const auto& p) { return std::string(p.param.name); });

// The first file fills four rows, one more than its LINES shows, so row 3 checks that hidden text
// is cleared as well.
TEST_F(TextPanelTest, SecondLoadLeavesNothingOfTheFirst) {
  Load("LINES=3\n" + kThreeBlocks + "*****\nD\n");
  Load("LINES=1\n*****\nX\n");
  EXPECT_EQ(Lines(0), StrList{"X"});
  for (int k = 1; k < TextPanel::kRows; ++k) EXPECT_TRUE(Lines(k).empty()) << "row " << k;
}

// ---- loads that fail

struct ErrorCase {
  const char* name;
  std::string file;
  std::string message;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class ReaderError : public TextPanelTest, public ::testing::WithParamInterface<ErrorCase> {};

// Each bad file is loaded over a panel already in use, to tell what a failed load changes (the
// rows' text) from what it leaves alone (settings, looks and selection).
TEST_P(ReaderError, StopsWithThePlatformMessage) {
  // A panel on display, in its selected look, with its settings.
  Show("LINES=2\nCELLHEIGHT=50\n*****\nold\n*****\nrow\n");
  // Selects row 1, which lowers its bevel and sets the tag to 1; both are checked after the
  // failure.
  panel.Memo1Click(Row(1).Memo);
  Write("bad.txt", GetParam().file);
  try {
    panel.ShowTextNavy("bad.txt");
    FAIL() << "no error";
  } catch (const platform::PlatformError& e) {
    EXPECT_EQ(std::string(e.what()), GetParam().message);
  }
  EXPECT_EQ(trace.Lines().back(), "text bad.txt") << "the load is traced before it starts";
  // Still the value from the good file's LINES=2. Some bad files hold a valid LINES=3 or LINES=1
  // before the error, so a setting read there must not take effect when the load fails.
  EXPECT_EQ(panel.LastRow(), 1);
  EXPECT_EQ(panel.CellHeight(), 50);
  // The old text is gone, unlike the settings: a failed load leaves blank rows, not the previous
  // file.
  for (int k = 0; k < TextPanel::kRows; ++k) EXPECT_TRUE(Lines(k).empty()) << "row " << k;
  EXPECT_EQ(Row(1).Panel->BevelOuter, TBevelCut::bvLowered) << "a load changes no look";
  EXPECT_EQ(Row(0).Memo->FontColor, clBlack) << "the show operation stopped before its own step";
  EXPECT_EQ(panel.Tag(), 1);
}

// The load throws before ShowText gets to making the panel visible.
TEST_P(ReaderError, LeavesAHiddenPanelHidden) {
  Write("bad.txt", GetParam().file);
  EXPECT_THROW(panel.ShowText("bad.txt"), platform::PlatformError);
  EXPECT_FALSE(panel.Visible());
}

// A header without a separator ends in the list index error. The value is what remains after
// cutting the length of the key and its "=" from the front of the trimmed line, wherever the key
// stands: "xSTARTX=5" loses seven characters and leaves "=5", and "*****STARTX=1" leaves "ARTX=1".
// "INES=4" loses all six, which leaves an empty value. Spaces before the digits are accepted, a
// tab is not. The lowest value allowed is -2147483647, one above the smallest 32-bit integer.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderError,
    ::testing::Values(
        ErrorCase{"EmptyFile", "", "List index out of bounds"},
        ErrorCase{"OnlyHeaderLines", "LINES=3\nSTARTX=5\n", "List index out of bounds"},
        ErrorCase{"OnlyKeylessLines", "hello\n\nworld", "List index out of bounds"},
        ErrorCase{"NotANumber", "LINES=abc\n*****", "'abc' is not a valid integer value"},
        ErrorCase{"EmptyValue", "LINES=\n*****", "'' is not a valid integer value"},
        ErrorCase{"KeyCutShort", "INES=4\n*****", "'' is not a valid integer value"},
        ErrorCase{"BlanksInsideTheValue", "STARTX= 1 2\n*****", "' 1 2' is not a valid integer value"},
        ErrorCase{"TabBeforeTheValue", "STARTX=\t12\n*****", "'\t12' is not a valid integer value"},
        ErrorCase{"TextBeforeTheKey", "  xSTARTX=5\n*****", "'=5' is not a valid integer value"},
        ErrorCase{"TextAfterTheValue", "CELLHEIGHT=12px\n*****", "'12px' is not a valid integer value"},
        ErrorCase{"BelowTheRange", "STARTY=-2147483648\n*****", "'-2147483648' is not a valid integer value"},
        ErrorCase{"AboveTheRange", "STARTY=2147483648\n*****", "'2147483648' is not a valid integer value"},
        ErrorCase{"HexWithoutDigits", "BOXWIDTH=$\n*****", "'$' is not a valid integer value"},
        ErrorCase{"Cp1252InTheValue", "LINES=\xE9\n*****", "'\xC3\xA9' is not a valid integer value"},
        ErrorCase{"SeparatorTakenAsASettingMidPass", "LINES=1\n*****STARTX=1\nA", "'ARTX=1' is not a valid integer value"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(TextPanelTest, MissingFileNamesTheFullPath) {
  try {
    panel.ShowText("missing.txt");
    FAIL() << "no error";
  } catch (const platform::EFOpenError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open file " + dir + "/missing.txt");
  }
  // The trace holds the bare name while the error holds the full path, and it is written even
  // though the file cannot be opened.
  EXPECT_EQ(trace.Lines(), std::vector<std::string>{"text missing.txt"});
}

// The file on disk is in upper case and the request in lower case. The trace keeps the name as it
// was asked for, not as it is found on disk.
TEST_F(TextPanelTest, FileNamesAreFoundWithoutRegardToCase) {
  Write("VELMOR.TXT", "*****\nhello\n");
  panel.ShowText("velmor.txt");
  EXPECT_EQ(Lines(0), StrList{"hello"});
  EXPECT_EQ(trace.Lines(), std::vector<std::string>{"text velmor.txt"});
}

}  // namespace
}  // namespace tavro::text::testing
