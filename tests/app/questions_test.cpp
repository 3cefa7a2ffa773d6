// The question map reader and the question table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../support/temp_dir.h"
#include "base/errors.h"
#include "forms/strtoint.h"
#include "title/text/text_panel.h"
#include "title/video/questions.h"

namespace tavro::testing {
namespace {

namespace fs = std::filesystem;
using video::QuestionTable;

// One expected slot: an index into QuestionClips and the two positions that should stand there
// after the reading.
struct Slot {
  int index, start, end;
};

// Read goes through a real file: it writes the text to qmap.txt in the test's temporary folder and
// gives that path to ReadQuestionMap with a fresh list box. The table is the caller's, so a test
// can fill slots beforehand and still look at them after an error.
class QuestionMapTest : public ::testing::Test {
 protected:
  void Read(const std::string& text, QuestionTable& t) {
    dir_.Write("qmap.txt", text);
    text::TListBox box;
    video::ReadQuestionMap(box, path_, t);
  }
  const TempDir dir_{"tavro_qmap"};
  // Must stay below dir_, whose P() its initializer calls: members are built in the order of their
  // declaration.
  const std::string path_ = dir_.P("qmap.txt");
};

TEST_F(QuestionMapTest, LinesFillTheirSlotsAndTheLastLineIsStoredOnceMore) {
  struct Case {
    std::string text;
    std::vector<Slot> expect;
  } cases[] = {
      {"100,200\r\n300,400\r\n-1,-1\r\n", {{0, 100, 200}, {1, 300, 400}, {2, -1, -1}, {3, -1, -1}, {4, 7, 7}}},
      {" \t12 , 34\t\n$10,-$1", {{0, 12, 34}, {1, 16, -1}, {2, 16, -1}, {3, 7, 7}}},
      {"1,2\r3,4", {{0, 1, 2}, {1, 3, 4}, {2, 3, 4}}},
  };
  for (const auto& c : cases) {
    QuestionTable t;
    for (auto& s : t.QuestionClips) s = {7, 7};  // slots no line reaches keep their contents
    Read(c.text, t);
    for (const auto& s : c.expect) {
      EXPECT_EQ(t.QuestionClips[s.index].StartPos, s.start) << c.text << " slot " << s.index;
      EXPECT_EQ(t.QuestionClips[s.index].EndPos, s.end) << c.text << " slot " << s.index;
    }
  }
}

TEST_F(QuestionMapTest, FiftyAndSixtyLines) {
  for (int lines : {50, 60}) {
    std::string text;
    // Line i starts at i, so the number in a slot tells which line it came from: with 60 lines
    // slot 50 holds 59, the last line, and not 50.
    for (int i = 0; i < lines; ++i) text += std::to_string(i) + "," + std::to_string(i + 1000) + "\r\n";
    QuestionTable t;
    t.QuestionClips[50] = {7, 7};
    Read(text, t);
    EXPECT_EQ(t.QuestionClips[49].StartPos, 49);
    EXPECT_EQ(t.QuestionClips[50].StartPos, lines == 50 ? 7 : 59) << lines;  // 50 lines repeat nothing
  }
}

// The left side is converted and stored before the right one: "8, y z " leaves 8 in StartPos
// though the line fails. The split is at the first comma, so "1,2,3" fails on "2,3". A blank line
// and an empty file are errors too, not an empty list.
TEST_F(QuestionMapTest, BadLinesRaiseTheConversionErrorWithTheTrimmedSide) {
  struct Case {
    std::string text;
    std::string message;
    int slot;
    int start_after;  // the slot's StartPos once the error has stopped the reading
  } cases[] = {
      {"12;34\r\n", "'' is not a valid integer value", 0, 0},
      {"1,2\r\nx ,5\r\n", "'x' is not a valid integer value", 1, 0},
      {"1,2\r\n8, y z \r\n", "'y z' is not a valid integer value", 1, 8},
      {"1,2,3\r\n", "'2,3' is not a valid integer value", 0, 1},
      {"1,2\r\n\r\n", "'' is not a valid integer value", 1, 0},
      {"", "'' is not a valid integer value", 0, 0},
  };
  for (const auto& c : cases) {
    QuestionTable t;
    try {
      Read(c.text, t);
      // Not FAIL(), which would leave the test: the slot is still checked and the remaining cases
      // still run.
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const platform::EConvertError& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.text;
    }
    EXPECT_EQ(t.QuestionClips[c.slot].StartPos, c.start_after) << c.text;
  }
}

TEST_F(QuestionMapTest, AMissingFileNamesItsPath) {
  QuestionTable t;
  text::TListBox box;
  try {
    video::ReadQuestionMap(box, path_ + ".none", t);
    FAIL();
  } catch (const platform::EFOpenError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open file " + path_ + ".none");
  }
}

// A start of -1 marks the end whatever the slot's end holds, here 9. The lookup then returns -1
// and leaves QuestionStart alone, yet QuestionIndex has already moved to the slot asked for.
TEST(QuestionTable, LookupFindsQuestionsEndMarksAndNothingOutsideTheSlots) {
  QuestionTable t;
  t.QuestionClips[1] = {300, 400};
  t.QuestionClips[2] = {-1, 9};
  EXPECT_EQ(t.LookupQuestion(2), -1);
  EXPECT_EQ(t.QuestionIndex, 2);
  EXPECT_EQ(t.QuestionStart, 0);
  EXPECT_EQ(t.LookupQuestion(1), 100);
  EXPECT_EQ(t.QuestionStart, 300);
  EXPECT_EQ(t.QuestionEnd, 400);
  EXPECT_EQ(t.LookupQuestion(0), 100);  // never filled: 0 and 0
  EXPECT_EQ(t.QuestionEnd, 0);
  // The last slot is 50, so 51 is the first index outside.
  for (int32_t outside : {51, 52, -1, INT32_MAX}) {
    EXPECT_EQ(t.LookupQuestion(outside), -1);
    EXPECT_EQ(t.QuestionIndex, outside);
  }
}

// Hex may fill all 32 bits, so $FFFFFFFF is -1 and a ninth digit fails; decimal 2147483648 fails
// instead of wrapping. Blanks may lead, but not stand between digits.
TEST(StrToInt, DecimalWithSignOrDollarHex) {
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {
      {"0", true, 0},          {"+12", true, 12},       {"-12", true, -12},       {"  7", true, 7},
      {"$1F", true, 31},       {"$ff", true, 255},      {"-$10", true, -16},      {"$FFFFFFFF", true, -1},
      {"2147483647", true, INT32_MAX},                  {"-2147483647", true, -INT32_MAX},
      {"2147483648", false, 0}, {"", false, 0},         {"-", false, 0},          {"$", false, 0},
      {"12a", false, 0},       {"1 2", false, 0},       {"0x10", false, 0},       {"$100000000", false, 0},
  };
  for (const auto& c : cases) {
    if (c.ok) {
      EXPECT_EQ(platform::StrToInt(c.text), c.value) << c.text;
    } else {
      EXPECT_THROW(platform::StrToInt(c.text), platform::EConvertError) << c.text;
    }
  }
}

}  // namespace
}  // namespace tavro::testing
