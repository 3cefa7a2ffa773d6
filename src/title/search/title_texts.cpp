/*
 * Reads the texts named in the screen catalogue and reduces them to a form in which a search
 * ignores case and accents. Read parses one file through the shared buffer and folds its lines;
 * All gathers the results once, and HeadingOf reads single files until that list exists. Text and
 * query go through the same FoldTable, so equal words give equal bytes. Folding a text must keep
 * its length, because a hit is located in the original by its folded offset.
 */
#include "title/search/title_texts.h"

#include <array>
#include <cstdio>
#include <exception>

#include "base/cp1252.h"
#include "system/files.h"
#include "title/nav/catalogue.h"

namespace tavro::search {
namespace {

// The code point of each byte of code page 1252 (U+FFFD for its unassigned codes).
const std::array<char32_t, 256>& CodePoints() {
  // Converts each byte to UTF-8 and decodes the one to three bytes that come back. For 0x80, the
  // euro sign, these are E2 82 AC, giving 0x2000 + 0x80 + 0x2C = 0x20AC.
  static const std::array<char32_t, 256> table = [] {
    std::array<char32_t, 256> t{};
    for (int b = 0; b < 256; ++b) {
      const std::string u = platform::Cp1252ToUtf8(std::string(1, static_cast<char>(b)));
      const auto c0 = static_cast<uint8_t>(u[0]);
      if (u.size() == 1) t[static_cast<size_t>(b)] = c0;
      else if (u.size() == 2) t[static_cast<size_t>(b)] = (char32_t{c0} & 0x1F) << 6 | (static_cast<uint8_t>(u[1]) & 0x3F);
      else t[static_cast<size_t>(b)] = (char32_t{c0} & 0x0F) << 12 | (char32_t{static_cast<uint8_t>(u[1])} & 0x3F) << 6 |
                                       (static_cast<uint8_t>(u[2]) & 0x3F);
    }
    return t;
  }();
  return table;
}

// Lower case without accents for a code point the code page holds, as one byte.
char FoldCodePoint(char32_t cp, uint8_t byte) {
  if (cp >= 'A' && cp <= 'Z') return static_cast<char>(cp - 'A' + 'a');
  if (cp >= 0xC0 && cp <= 0xFF) {
    // U+00C0 to U+00FF; '*' keeps the character itself (the multiplication and division signs).
    static constexpr char kLatin1[] = "aaaaaaaceeeeiiiidnooooo*ouuuuytsaaaaaaaceeeeiiiidnooooo*ouuuuyty";
    // The string has one letter per code point from U+00C0, so É (0xC9) takes index 9, an 'e'. A
    // ligature such as æ also gives a single letter, to keep the length.
    const char f = kLatin1[cp - 0xC0];
    return f == '*' ? static_cast<char>(byte) : f;
  }
  switch (cp) {
    case 0x0160: case 0x0161: return 's';
    case 0x017D: case 0x017E: return 'z';
    case 0x0152: case 0x0153: return 'o';
    case 0x0178: return 'y';
    case 0x0192: return 'f';
    case 0x2018: case 0x2019: case 0x201A: return '\'';
    case 0x201C: case 0x201D: case 0x201E: return '"';
    case 0x2013: case 0x2014: return '-';
    default: return static_cast<char>(byte);
  }
}

const std::array<char, 256>& FoldTable() {
  static const std::array<char, 256> table = [] {
    std::array<char, 256> t{};
    for (int b = 0; b < 256; ++b)
      t[static_cast<size_t>(b)] = FoldCodePoint(CodePoints()[static_cast<size_t>(b)], static_cast<uint8_t>(b));
    return t;
  }();
  return table;
}

// The byte of code page 1252 for a code point, or -1.
int ByteOf(char32_t cp) {
  // Here code point and byte are equal; only 0x80 to 0x9F need the search through the table.
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (int b = 0x80; b < 0xA0; ++b)
    if (CodePoints()[static_cast<size_t>(b)] == cp && cp != 0xFFFD) return b;
  return -1;
}

std::string JoinedTrimmed(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) {
    const size_t a = l.find_first_not_of(" \t");
    if (a == std::string::npos) continue;
    const size_t b = l.find_last_not_of(" \t");
    if (!out.empty()) out += ' ';
    out += l.substr(a, b - a + 1);
  }
  return out;
}

}  // namespace

std::string FoldCp1252(std::string_view text) {
  std::string out(text.size(), '\0');
  const auto& t = FoldTable();
  for (size_t i = 0; i < text.size(); ++i) out[i] = t[static_cast<uint8_t>(text[i])];
  return out;
}

std::string FoldQuery(std::string_view utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<uint8_t>(utf8[i]);
    // The lead byte gives the length; 0 marks a byte that cannot start a sequence. For é, C3 A9, n
    // is 2 and the bits join as 3 << 6 | 0x29 = 0xE9.
    size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    char32_t cp = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    bool ok = n != 0 && i + n <= utf8.size();
    for (size_t k = 1; ok && k < n; ++k) {
      const auto c = static_cast<uint8_t>(utf8[i + k]);
      if ((c & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (!ok) {
      // TListBox cuts a file at its first NUL, so a query with a NUL in it matches no line;
      // dropping the byte instead would search for a different query.
      out += '\0';
      ++i;  // a stray byte: the next one starts afresh
      continue;
    }
    i += n;
    const int byte = ByteOf(cp);
    out += byte < 0 || byte == 0 ? '\0' : FoldTable()[static_cast<size_t>(byte)];
  }
  return out;
}

std::optional<TitleText> TitleTexts::Read(int32_t command, const char* file, bool list, const char* name, bool report) {
  try {
    TitleText t{command, file, {}, text::ReadPanelText(buffer_, platform::JoinPath(text_dir_, file)), {}};
    t.heading = list || t.text.rows.empty() ? std::string(name) : JoinedTrimmed(t.text.rows[0]);
    // A first row of blank lines leaves no heading, and the name stands in.
    if (t.heading.empty()) t.heading = name;
    else t.heading = platform::Cp1252ToUtf8(t.heading);
    for (const auto& row : t.text.rows) {
      t.folded.emplace_back();
      for (const std::string& line : row) t.folded.back().push_back(FoldCp1252(line));
    }
    return t;
  } catch (const std::exception& e) {
    // The search says so; the speech only goes without the heading (the panel's own load
    // will report the error when the page is opened).
    if (report) std::fprintf(stderr, "tavro: %s is left out of the search: %s\n", file, e.what());
    return std::nullopt;
  }
}

const std::vector<TitleText>& TitleTexts::All() {
  // all_ is set before the first read, so a file that fails is reported once and not tried again
  // by later calls.
  if (all_) return *all_;
  all_.emplace();
  for (const nav::ScreenSpec& s : nav::MenuScreens()) {
    if (!s.TextFile || s.Panel == nav::PanelKind::None) continue;
    if (auto t = Read(s.Command, s.TextFile, s.Panel == nav::PanelKind::List, s.Name, true)) all_->push_back(std::move(*t));
  }
  for (const nav::TextPageSpec& p : nav::TextPages())
    if (auto t = Read(p.Command, p.TextFile, false, "item page", true)) all_->push_back(std::move(*t));
  return *all_;
}

std::optional<std::string> TitleTexts::HeadingOf(int32_t command) {
  // Once the full list exists it is the only source: a command missing from it gets nullopt with
  // no new read.
  if (all_) {
    for (const TitleText& t : *all_)
      if (t.command == command) return t.heading;
    return std::nullopt;
  }
  if (auto it = headings_.find(command); it != headings_.end()) return it->second;
  std::optional<std::string> heading;
  for (const nav::ScreenSpec& s : nav::MenuScreens())
    if (s.Command == command && s.TextFile && s.Panel != nav::PanelKind::None)
      if (auto t = Read(s.Command, s.TextFile, s.Panel == nav::PanelKind::List, s.Name, false)) heading = t->heading;
  for (const nav::TextPageSpec& p : nav::TextPages())
    if (p.Command == command)
      if (auto t = Read(p.Command, p.TextFile, false, "item page", false)) heading = t->heading;
  // Failures are stored as nullopt too, so a command without a readable text does not go back to
  // the disk each time it is asked for.
  headings_[command] = heading;
  return heading;
}

}  // namespace tavro::search
