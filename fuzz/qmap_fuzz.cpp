// libFuzzer target for the question map reader: the input is a QMap.txt, read into a
// fresh question table, then every slot (and the indexes around the table) is looked up.
// The reading either succeeds or raises one of the platform's errors; a successful one
// fills the slots as the file's lines say; the lookups read nothing outside the table.
#include <cstdint>
#include <string>

#include "fuzz_util.h"
#include "base/errors.h"
#include "forms/strtoint.h"
#include "title/text/text_panel.h"
#include "title/video/questions.h"

using namespace tavro;

namespace {

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
  return std::string(s.substr(b, e - b));
}

// Slot `slot` must hold the pair of `line` as the file writes it.
void ExpectPair(const video::TQuestionClip& slot, std::string_view line) {
  const size_t comma = line.find(',');
  const std::string left = comma == std::string_view::npos ? "" : Trim(line.substr(0, comma));
  const std::string right = Trim(comma == std::string_view::npos ? line : line.substr(comma + 1));
  if (slot.StartPos != platform::StrToInt(left) || slot.EndPos != platform::StrToInt(right))
    tavro::fuzz::Fail("a slot does not hold its line's pair");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzz::ScratchDir dir("qmap");
  const std::string path = dir.Write("QMap.txt", data, size);

  text::TListBox list;
  video::QuestionTable table;
  // A sentinel in every slot shows which slots the reading wrote.
  for (auto& slot : table.QuestionClips) slot = {123456789, 987654321};
  bool read = true;
  try {
    video::ReadQuestionMap(list, path, table);
  } catch (const platform::PlatformError&) {
    read = false;
  }

  if (read) {
    // The lines stay in the buffer: line k went to slot k (line 50 and later to slot 50), and
    // with fewer than 50 lines the last pair went once more into the next slot.
    const size_t n = list.Count();
    if (n == 0) fuzz::Fail("an empty file was read without an error");
    for (size_t k = 0; k < n && k < 50; ++k) ExpectPair(table.QuestionClips[k], list.Line(k));
    if (n > 50) ExpectPair(table.QuestionClips[50], list.Line(n - 1));
    if (n < 50) ExpectPair(table.QuestionClips[n], list.Line(n - 1));
    // Slots no line reached keep what they held.
    for (size_t k = n < 50 ? n + 1 : (n == 50 ? 50 : 51); k <= 50; ++k)
      if (table.QuestionClips[k].StartPos != 123456789) fuzz::Fail("a slot beyond the file was written");
  }

  for (int32_t i = -3; i <= video::kQuestionSlots + 2; ++i) {
    const int32_t start = table.QuestionStart, end = table.QuestionEnd;
    const int32_t r = table.LookupQuestion(i);
    if (table.QuestionIndex != i) fuzz::Fail("LookupQuestion did not set QuestionIndex");
    if (i < 0 || i >= video::kQuestionSlots) {
      if (r != video::kEndOfQuestions) fuzz::Fail("an index outside the table found a question");
      continue;
    }
    const video::TQuestionClip& slot = table.QuestionClips[static_cast<size_t>(i)];
    if (slot.StartPos == -1) {
      if (r != video::kEndOfQuestions || table.QuestionStart != start || table.QuestionEnd != end)
        fuzz::Fail("an end mark was not reported as the end");
    } else if (r != video::kQuestionFound || table.QuestionStart != slot.StartPos || table.QuestionEnd != slot.EndPos) {
      fuzz::Fail("a question was not found as its slot holds it");
    }
  }
  return 0;
}
