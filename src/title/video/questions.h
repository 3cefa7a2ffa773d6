// The question table: each question's segment, and which question was looked up last.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tavro::text {
class TListBox;
}

namespace tavro::video {

struct TQuestionClip {
  int32_t StartPos = 0;  // -1 marks the end of the list
  int32_t EndPos = 0;
};

inline constexpr int kQuestionSlots = 51;
inline constexpr int32_t kEndOfQuestions = -1;
inline constexpr int32_t kQuestionFound = 100;

class QuestionTable {
 public:
  // Sets QuestionIndex; 100 with QuestionStart/QuestionEnd set from the slot, or -1 at an
  // end mark (the positions keep their values). An index outside the 51 slots reads
  // nothing and reports the end of the list.
  int32_t LookupQuestion(int32_t Index);

  std::array<TQuestionClip, kQuestionSlots> QuestionClips{};
  int32_t QuestionIndex = 0;
  int32_t QuestionStart = 0;
  int32_t QuestionEnd = 0;
};

// Reads the question map file at `path` through the line buffer into the table: line k
// into slot k (lines 50 and later into slot 50), then the last line's pair once more
// into the next slot when fewer than 50 lines were read. Errors stop the reading where
// they arise ("Cannot open file %s", "'%s' is not a valid integer value").
void ReadQuestionMap(text::TListBox& ListBox1, const std::string& path, QuestionTable& table);

}  // namespace tavro::video
