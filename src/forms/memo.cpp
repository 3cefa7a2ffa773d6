// The memo's lines: one buffer of the text with the start of each line, and the lines as
// shown (converted and wrapped) kept until the text, the font or the width changes.
#include "base/cp1252.h"
#include "forms/controls.h"
#include "forms/wrap.h"

namespace tavro::platform {

std::string_view TMemo::Line(size_t i) const {
  const size_t begin = starts_.at(i);
  const size_t end = i + 1 < starts_.size() ? starts_[i + 1] : text_.size();
  return std::string_view(text_).substr(begin, end - begin);
}

std::vector<std::string> TMemo::Lines() const {
  std::vector<std::string> out;
  out.reserve(starts_.size());
  for (size_t i = 0; i < starts_.size(); ++i) out.push_back(Cp1252ToUtf8(Line(i)));
  return out;
}

void TMemo::Clear() {
  text_.clear();
  starts_.clear();
  ++revision_;
}

void TMemo::AddLine(std::string_view line) {
  starts_.push_back(text_.size());
  text_.append(line);
  ++revision_;
}

void TMemo::DeleteEmptyLines() {
  // An empty line has no bytes in the buffer: dropping its start is all it takes.
  size_t kept = 0;
  for (size_t i = 0; i < starts_.size(); ++i) {
    const size_t end = i + 1 < starts_.size() ? starts_[i + 1] : text_.size();
    if (end != starts_[i]) starts_[kept++] = starts_[i];
  }
  starts_.resize(kept);
  ++revision_;
}

const std::vector<std::string>& TMemo::ShownLines(const Font& font, int width, size_t max_lines) const {
  if (cache_.revision == revision_ && cache_.font == &font && cache_.width == width && cache_.max_lines == max_lines)
    return cache_.lines;
  cache_.lines.clear();
  // Only the lines that can show are converted and wrapped.
  for (size_t i = 0; i < starts_.size() && cache_.lines.size() < max_lines; ++i)
    WrapLine(font, Cp1252ToUtf8(Line(i)), width, max_lines, cache_.lines);
  cache_.revision = revision_;
  cache_.font = &font;
  cache_.width = width;
  cache_.max_lines = max_lines;
  return cache_.lines;
}

}  // namespace tavro::platform
