// The generated demo title against the screen tables: every picture and text that a screen
// or page names is there, each highlight lights its buttons, and each text panel lies on
// the free area that its picture leaves for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "formats/bmp.h"
#include "title/nav/catalogue.h"

namespace {

namespace fs = std::filesystem;
using tavro::nav::MenuScreens;
using tavro::nav::ScreenSpec;
using tavro::platform::Surface;
using tavro::platform::TRect;

// Checks the generated files under this folder against the navigation tables. EverythingShown
// flattens the screens, text pages and continuation pages into one list of pictures, buttons and
// text files, and most tests walk that list. Picture and ReadPanelFile load what an entry names,
// so a new table entry is covered without a change here. The last test goes further and compares
// text files with each other.
const fs::path kRoot = fs::path(TAVRO_BINARY_DIR) / "demo-title";

// Binary mode keeps each CR LF as it is on disk, which the line-end test depends on. A file that
// cannot be opened records a failure and yields an empty string, so the caller goes on running.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) ADD_FAILURE() << "cannot read " << path;
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Loads each picture once and keeps it for later tests. The returned reference stays valid while
// others are added, because a std::map does not move its elements; callers hold two of them at
// once.
const Surface& Picture(const std::string& name) {
  static std::map<std::string, Surface> cache;
  auto it = cache.find(name);
  if (it == cache.end()) {
    it = cache.emplace(name, tavro::platform::LoadBmpFile((kRoot / "finl_ims" / (name + ".bmp")).string())).first;
  }
  return it->second;
}

// A text panel file cut into its header settings and its body blocks.
struct PanelFile {
  std::map<std::string, int> Header;
  std::vector<std::vector<std::string>> Blocks;
  // Right and Bottom are the first pixels outside: STARTX=100 with BOXWIDTH=200 gives Right 300. A
  // missing setting makes at() throw.
  TRect Box() const {
    return {Header.at("STARTX"), Header.at("STARTY"), Header.at("STARTX") + Header.at("BOXWIDTH"),
            Header.at("STARTY") + Header.at("BOXHEIGHT")};
  }
};

// The first separator ends the header, and each later one closes the block before it. Two blocks
// therefore take three separators, and lines after the last separator are not returned.
PanelFile ReadPanelFile(const std::string& name) {
  const std::string text = ReadAll(kRoot / "txtfiles" / name);
  PanelFile file;
  bool inHeader = true;
  std::vector<std::string> block;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = text.find("\r\n", pos);
    const std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    // Steps over both characters of the CR LF, or to the end of the text when the last line has
    // none.
    pos = end == std::string::npos ? text.size() : end + 2;
    // A line counts as a separator if it has five asterisks in a row anywhere in it.
    if (line.find("*****") != std::string::npos) {
      if (!inHeader) file.Blocks.push_back(block);
      inHeader = false;
      block.clear();
    } else if (inHeader) {
      // Header lines without an equals sign are passed over, and a repeated key keeps its last
      // value.
      const size_t eq = line.find('=');
      if (eq != std::string::npos) file.Header[line.substr(0, eq)] = std::stoi(line.substr(eq + 1));
    } else {
      block.push_back(line);
    }
  }
  return file;
}

// The comparisons are strict, so rectangles that merely share an edge, such as Right 100 against
// Left 100, do not overlap.
bool Overlap(const TRect& a, const TRect& b) {
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// What a screen or page shows: its pictures, its buttons, its text file.
struct Shown {
  std::string Where, Background, Highlight;
  std::vector<TRect> Buttons;
  std::string TextFile;  // empty when none
};

// Hotspots with an empty rectangle are left out, since they have no pixels to compare. A null
// TextFile becomes an empty string, which the tests use to skip entries without a panel. The text
// pages share one pair of pictures and one set of buttons.
std::vector<Shown> EverythingShown() {
  std::vector<Shown> all;
  for (const ScreenSpec& s : MenuScreens()) {
    Shown shown{"screen " + std::to_string(s.Command), s.Background, s.Highlight, {}, s.TextFile ? s.TextFile : ""};
    for (const auto& h : s.Hotspots)
      if (!h.Rect.Empty()) shown.Buttons.push_back(h.Rect);
    all.push_back(shown);
  }
  const std::vector<TRect> textButtons(tavro::nav::kTextPageButtons.begin(), tavro::nav::kTextPageButtons.end());
  for (const auto& p : tavro::nav::TextPages())
    all.push_back({"page " + std::to_string(p.Command), "m2s0a", "m2s0a_h", textButtons, p.TextFile});
  all.push_back({"continuation pages", "m2s0b", "m2s0b_h",
                 {tavro::nav::kContinuationPageButtons.begin(), tavro::nav::kContinuationPageButtons.end()}, ""});
  return all;
}

TEST(DemoTitleTest, EveryFileTheTitleNamesIsThere) {
  for (const auto& shown : EverythingShown()) {
    SCOPED_TRACE(shown.Where);
    for (const auto& name : {shown.Background, shown.Highlight}) {
      const Surface& s = Picture(name);
      EXPECT_EQ(s.Width(), 640) << name;
      EXPECT_EQ(s.Height(), 480) << name;
    }
    if (!shown.TextFile.empty()) {
      EXPECT_TRUE(fs::is_regular_file(kRoot / "txtfiles" / shown.TextFile));
    }
  }
  EXPECT_TRUE(fs::is_regular_file(kRoot / "txtfiles" / "QMap.txt"));

  const Surface& black = Picture("black");
  EXPECT_EQ(black, Surface(640, 480, tavro::platform::kBlack));

  const std::string ini = ReadAll(kRoot / "velmor.INI");
  EXPECT_NE(ini.find("[CDROM]"), std::string::npos);
  EXPECT_NE(ini.find("drive=d:"), std::string::npos);

  // A PCM wave: 16-bit mono, with some sound in it.
  const std::string wav = ReadAll(kRoot / "audio" / "click.wav");
  // The fixed offsets below need a full 44-byte header, so a shorter file must stop the test here.
  ASSERT_GT(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  // Joins two bytes with the low one first, as RIFF files store them. The casts keep bytes of 0x80
  // and above from turning negative.
  auto u16 = [&](size_t at) { return static_cast<uint8_t>(wav[at]) | static_cast<uint8_t>(wav[at + 1]) << 8; };
  EXPECT_EQ(u16(20), 1) << "PCM";
  EXPECT_EQ(u16(22), 1) << "mono";
  EXPECT_EQ(u16(34), 16) << "bits per sample";
  EXPECT_EQ(wav.substr(36, 4), "data");
  // Samples start at byte 44; a single nonzero byte from there on is enough.
  EXPECT_NE(wav.find_first_not_of('\0', 44), std::string::npos);
}

TEST(DemoTitleTest, HighlightsLightEveryButtonAndNothingElse) {
  std::map<std::string, std::set<std::string>> backgroundsOfHighlight;
  // Filled completely before the comparison starts, because whether a highlight is shared depends
  // on entries further down the list.
  for (const auto& shown : EverythingShown()) backgroundsOfHighlight[shown.Highlight].insert(shown.Background);

  for (const auto& shown : EverythingShown()) {
    SCOPED_TRACE(shown.Where);
    const Surface& back = Picture(shown.Background);
    const Surface& lit = Picture(shown.Highlight);
    ASSERT_EQ(back.Width(), lit.Width());
    ASSERT_EQ(back.Height(), lit.Height());
    for (const TRect& r : shown.Buttons) {
      int differing = 0;
      for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x) differing += back.At(x, y) != lit.At(x, y);
      // More than nine tenths of the pixels must change: for a button of 100 by 20 that is over
      // 1800 of 2000. The rest may look alike in both pictures.
      EXPECT_GT(differing, r.Width() * r.Height() * 9 / 10)
          << "button " << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom << " is not lit";
    }
    // A highlight that serves one background is that picture with only its buttons changed.
    if (backgroundsOfHighlight[shown.Highlight].size() > 1) continue;
    for (int y = 0; y < back.Height(); ++y)
      for (int x = 0; x < back.Width(); ++x) {
        bool onButton = false;
        for (const TRect& r : shown.Buttons) onButton = onButton || r.ContainsPixel(x, y);
        if (!onButton && back.At(x, y) != lit.At(x, y)) {
          ADD_FAILURE() << shown.Highlight << " differs at " << x << "," << y << ", off every button";
          // Stops at the first stray pixel, since a wrong picture could otherwise report hundreds
          // of thousands.
          return;
        }
      }
  }
}

TEST(DemoTitleTest, TextPanelsLieOnThePlainDarkAreaOfTheirPicture) {
  for (const auto& shown : EverythingShown()) {
    if (shown.TextFile.empty()) continue;
    SCOPED_TRACE(shown.Where + " " + shown.TextFile);
    const PanelFile file = ReadPanelFile(shown.TextFile);
    for (const char* key : {"LINES", "BOXWIDTH", "BOXHEIGHT", "STARTX", "STARTY", "CELLHEIGHT"})
      EXPECT_EQ(file.Header.count(key), 1u) << key;
    // Together with the six keys counted above, a size of six rules out any further setting.
    ASSERT_EQ(file.Header.size(), 6u);
    EXPECT_EQ(file.Header.at("LINES"), static_cast<int>(file.Blocks.size())) << "every block shown, no empty row";
    const TRect box = file.Box();
    // Fatal, because the pixel loops below would otherwise read outside the picture.
    ASSERT_TRUE(box.Left >= 0 && box.Top >= 0 && box.Right <= 640 && box.Bottom <= 480 && !box.Empty());
    for (const TRect& b : shown.Buttons) EXPECT_FALSE(Overlap(box, b)) << "the panel covers a button";

    const Surface& picture = Picture(shown.Background);
    // The corner pixel sets the colour that the whole box must have. Each channel has to be below
    // 0x30, and as the first shift is not masked, the top byte must be zero too.
    const uint32_t dark = picture.At(box.Left, box.Top);
    EXPECT_LT(std::max({dark >> 16, (dark >> 8) & 0xFF, dark & 0xFF}), 0x30u) << "the panel area is not dark";
    bool plain = true;
    for (int y = box.Top; y < box.Bottom && plain; ++y)
      for (int x = box.Left; x < box.Right && plain; ++x) plain = picture.At(x, y) == dark;
    EXPECT_TRUE(plain) << "something is drawn where the panel goes";
  }
}

// Takes the length of each character from its first byte and requires that many bytes, with the
// later ones of the form 10xxxxxx. C3 A9 passes as one character; E9 followed by a plain letter
// fails, because E9 announces two more bytes of that form.
bool ValidUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<uint8_t>(s[i]);
    const size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<uint8_t>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// ReadPanelFile splits at CR LF only, so a bare LF would join two lines there. Both directions are
// checked: no LF without a CR before it, and no CR without an LF after it.
TEST(DemoTitleTest, TextFilesAreWindowsTextWithCrLf) {
  std::vector<std::string> names{"QMap.txt"};
  for (const auto& shown : EverythingShown())
    if (!shown.TextFile.empty()) names.push_back(shown.TextFile);
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    const std::string text = ReadAll(kRoot / "txtfiles" / name);
    ASSERT_FALSE(text.empty());
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') {
        ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "a bare LF at " << i;
      }
      if (text[i] == '\r') {
        ASSERT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "a bare CR at " << i;
      }
    }
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  }
  for (const auto& page : tavro::nav::TextPages()) {
    const std::string text = ReadAll(kRoot / "txtfiles" / page.TextFile);
    const bool highBytes = std::any_of(text.begin(), text.end(), [](char c) { return static_cast<uint8_t>(c) >= 0x80; });
    // In code page 1252 an accented letter is one high byte, which next to plain letters does not
    // form valid UTF-8. A page in pure ASCII or in UTF-8 fails here.
    EXPECT_TRUE(highBytes && !ValidUtf8(text)) << page.TextFile << " holds no code page 1252 letters";
  }
}

TEST(DemoTitleTest, ListsMatchWhatTheirRowsOpen) {
  // Index row k names the item that entry k opens: the heading of that page's text.
  const PanelFile index = ReadPanelFile("index2.txt");
  // Equal sizes are required first because the loop uses k for both tables.
  ASSERT_EQ(index.Blocks.size(), tavro::nav::IndexEntryCommands.size());
  std::map<int32_t, std::string> fileOfPage;
  for (const auto& p : tavro::nav::TextPages()) fileOfPage[p.Command] = p.TextFile;
  for (size_t k = 0; k < index.Blocks.size(); ++k) {
    // The command leads to the page's file, and at() throws if no text page has that command.
    const PanelFile page = ReadPanelFile(fileOfPage.at(tavro::nav::IndexEntryCommands[k]));
    ASSERT_FALSE(page.Blocks.empty());
    EXPECT_EQ(index.Blocks[k], page.Blocks[0]) << "index row " << k;
  }
  // Rows lie one pixel apart, so a cell height of 40 would give a pitch of 41 and 41 rows would
  // take 1681 pixels.
  const int rowPitch = index.Header.at("CELLHEIGHT") + 1;
  EXPECT_GT(41 * rowPitch, index.Header.at("BOXHEIGHT")) << "the index should scroll";

  EXPECT_EQ(ReadPanelFile("map.txt").Blocks.size(), 6u);

  // One question per line of the question map, then its end mark.
  const PanelFile questions = ReadPanelFile("Questn.txt");
  std::istringstream map(ReadAll(kRoot / "txtfiles" / "QMap.txt"));
  std::vector<std::pair<int, int>> segments;
  std::string line;
  // getline leaves the CR at the end of the line; stoi stops at it, so the second number still
  // reads correctly.
  while (std::getline(map, line)) {
    const size_t comma = line.find(',');
    ASSERT_NE(comma, std::string::npos) << line;
    segments.emplace_back(std::stoi(line.substr(0, comma)), std::stoi(line.substr(comma + 1)));
  }
  ASSERT_FALSE(segments.empty());
  EXPECT_EQ(segments.back().first, -1) << "the map ends with its end mark";
  // The end mark is no question, so it goes before the counts are compared: a map of n + 1 lines
  // serves n questions.
  segments.pop_back();
  EXPECT_EQ(segments.size(), questions.Blocks.size());
  for (const auto& [start, end] : segments) {
    EXPECT_TRUE(start >= 0 && start < end && end <= 40036) << start << "," << end;
    // The limit is 150, inclusive: 100,250 passes and 100,251 does not.
    EXPECT_LE(end - start, 15 * 10) << "a question's answer is a short stretch";
  }
}

}  // namespace
