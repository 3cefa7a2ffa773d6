/*
 * Fills the question table from a text file of "start,end" lines and looks questions up in it.
 * ReadQuestionMap loads the lines into the list box, splits each at its first comma and converts
 * both sides; LookupQuestion later copies a slot's positions into the table's current fields,
 * where the playback code picks them up.
 */
#include "title/video/questions.h"

#include <cstdint>

#include "base/cp1252.h"
#include "base/errors.h"
#include "forms/strtoint.h"
#include "title/text/text_panel.h"

namespace tavro::video {
namespace {

// Cuts spaces and control characters (bytes up to 32) from both ends. The unsigned cast keeps
// bytes from 128 up from counting as negative and being cut too.
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
  return s.substr(b, e - b);
}

// The message quotes the side as the title's text panels show text: the file is code page 1252.
int32_t ToPosition(const std::string& side) {
  try {
    return platform::StrToInt(side);
  } catch (const platform::EConvertError&) {
    throw platform::EConvertError::NotAnInteger(platform::Cp1252ToUtf8(side));
  }
}

}  // namespace

int32_t QuestionTable::LookupQuestion(int32_t Index) {
  // Stored before the checks, so the index is remembered even when the end of the list is
  // reported.
  QuestionIndex = Index;
  if (Index < 0 || Index >= kQuestionSlots) return kEndOfQuestions;
  const TQuestionClip& slot = QuestionClips[static_cast<size_t>(Index)];
  if (slot.StartPos == -1) return kEndOfQuestions;
  QuestionStart = slot.StartPos;
  QuestionEnd = slot.EndPos;
  return kQuestionFound;
}

void ReadQuestionMap(text::TListBox& ListBox1, const std::string& path, QuestionTable& table) {
  ListBox1.Clear();
  ListBox1.LoadFromFile(path);
  auto split = [](const std::string& line, std::string& left, std::string& right) {
    size_t comma = line.find(',');
    left = comma == std::string::npos ? std::string() : line.substr(0, comma);
    right = comma == std::string::npos ? line : line.substr(comma + 1);
    left = Trim(left);
    right = Trim(right);
  };
  size_t n = 0;
  std::string left, right;
  for (size_t i = 0; i < ListBox1.Count(); ++i) {
    split(ListBox1.Item(i), left, right);
    TQuestionClip& slot = table.QuestionClips[n];
    slot.StartPos = ToPosition(left);  // stored before the right side is read
    slot.EndPos = ToPosition(right);
    // Stops at 50, the last slot, so further lines overwrite that slot rather than run past the
    // array.
    if (n < 50) ++n;
  }
  // left and right still hold the last line's sides: after three lines in slots 0 to 2, slot 3
  // repeats the pair of slot 2.
  if (n < 50) {
    if (ListBox1.Count() == 0) left = right = "";
    TQuestionClip& slot = table.QuestionClips[n];
    slot.StartPos = ToPosition(left);
    slot.EndPos = ToPosition(right);
  }
}

}  // namespace tavro::video
