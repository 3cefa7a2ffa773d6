#include "forms/wrap.h"

#include <algorithm>

namespace tavro::platform {
namespace {

bool StartsCodePoint(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

constexpr size_t kTabColumns = 8;

std::string ExpandTabs(std::string_view line) {
  if (line.find('\t') == std::string_view::npos) return std::string(line);
  std::string out;
  size_t column = 0;
  for (char c : line) {
    if (c == '\t') {
      size_t n = kTabColumns - column % kTabColumns;
      out.append(n, ' ');
      column += n;
    } else {
      out += c;
      if (StartsCodePoint(c)) ++column;
    }
  }
  return out;
}

}  // namespace

void WrapLine(const Font& font, std::string_view line, int width, size_t max_lines,
              std::vector<std::string>& out) {
  if (out.size() >= max_lines) return;
  const std::string text = ExpandTabs(line);
  std::string_view rest = text;
  std::vector<size_t> ends;
  while (out.size() < max_lines) {
    // An empty rest is one empty line, even where no width is left.
    if (rest.empty() || font.MeasureText(rest) <= width) {
      out.emplace_back(rest);
      return;
    }
    // The byte length of every prefix that ends on a whole character.
    ends.clear();
    for (size_t i = 1; i <= rest.size(); ++i) {
      if (i == rest.size() || StartsCodePoint(rest[i])) ends.push_back(i);
    }
    // The longest prefix that fits, one character at least (the whole rest does not).
    size_t lo = 0, hi = ends.size() > 1 ? ends.size() - 2 : 0;
    while (lo < hi) {
      size_t mid = (lo + hi + 1) / 2;
      if (font.MeasureText(rest.substr(0, ends[mid])) <= width) lo = mid;
      else hi = mid - 1;
    }
    const size_t fit = ends[lo];
    if (fit >= rest.size()) {  // one character wider than the line
      out.emplace_back(rest);
      return;
    }
    const size_t first_word = rest.find_first_not_of(' ');
    if (first_word == std::string_view::npos) {
      out.emplace_back(rest.substr(0, fit));  // blanks alone: the rest shows nothing
      return;
    }
    // Break at the last blank that still fits (or starts just past the fit) and follows a word.
    size_t blank = std::string_view::npos;
    for (size_t i = fit; i > first_word; --i) {
      if (rest[i] == ' ') {
        blank = i;
        break;
      }
    }
    if (blank == std::string_view::npos) {
      out.emplace_back(rest.substr(0, fit));
      rest.remove_prefix(fit);
      continue;
    }
    out.emplace_back(rest.substr(0, blank));
    size_t next = rest.find_first_not_of(' ', blank);
    if (next == std::string_view::npos) return;  // only blanks were left: they hang at the break
    rest.remove_prefix(next);
  }
}

}  // namespace tavro::platform
