// Writes the demo title into a folder: every picture and text file that the screens and
// item pages name, the question map, the click sound and the configuration file, so that
// the program can be run and tried without the real disc.
//
//   tavro_demo_gen [--fonts DIR] OUTDIR
//
// The pictures show what each screen is: a title bar naming it, each button drawn exactly
// at its hotspot and labelled with where it leads, and a plain dark area where the screen
// shows its text panel. A highlight picture is its screen with every button lit. The output
// depends on nothing but the tables and this program.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "content.h"
#include "title/nav/catalogue.h"
#include "painter.h"
#include "formats/bmp.h"

namespace tavro::demo {
namespace {

namespace fs = std::filesystem;
using nav::HotspotSpec;
using nav::ScreenSpec;
using platform::Rgb;

constexpr int kWidth = platform::kWindowWidth;
constexpr int kHeight = platform::kWindowHeight;
// The accent line drawn under this bar ends at y 46, so anything placed below it has to start
// lower than that.
constexpr TRect kTitleBar{0, 0, kWidth, 44};
constexpr TRect kButtonBand{0, 424, kWidth, kHeight};
// 608 by 360 pixels, from y 56 to 416. That leaves room between the accent line, which ends at 46,
// and the button band at 424 for the outline DrawMap puts one pixel outside this area.
constexpr TRect kMapArea{16, 56, 624, 416};

// Top and Bottom are the ends of the background gradient, Bar fills the title bar, and Accent
// colours the thin lines and, mixed in, the hills and the file name.
struct Theme {
  uint32_t Top, Bottom, Bar, Accent;
};

enum class Decoration { None, Splash, Hills, Map };

// How one background picture looks beyond its buttons.
struct Look {
  const char* Picture;
  const char* Subtitle;  // after the screen's name in the title bar
  Theme Colours;
  Decoration Decor;
  // The same box serves twice: DrawBackground darkens it in the picture, and Generate writes it
  // into the header of the screen's text file. Changing it here keeps the two in step.
  std::optional<PanelBox> Panel;  // the free area of the screen's text panel
  // An index into kMapSheets, or -1 for a picture that is no map. From 0 up, the sheet's title
  // takes the place of Subtitle. Decoration::Map needs a real index, as -1 cast to size_t makes
  // at() throw.
  int MapSheet = -1;
};

constexpr Theme kBlueTheme{Rgb(0x18, 0x2C, 0x5C), Rgb(0x06, 0x0C, 0x1E), Rgb(0x0A, 0x14, 0x30), Rgb(0x7F, 0xA8, 0xE8)};
constexpr Theme kTealTheme{Rgb(0x1F, 0x4E, 0x5A), Rgb(0x08, 0x1C, 0x22), Rgb(0x0A, 0x26, 0x2C), Rgb(0x6F, 0xD0, 0xC8)};
constexpr Theme kBrownTheme{Rgb(0x4A, 0x34, 0x20), Rgb(0x1A, 0x10, 0x08), Rgb(0x2A, 0x1A, 0x0C), Rgb(0xE0, 0xB0, 0x70)};
constexpr Theme kGreenTheme{Rgb(0x25, 0x45, 0x2A), Rgb(0x0B, 0x18, 0x0D), Rgb(0x10, 0x24, 0x14), Rgb(0x9C, 0xD8, 0x8A)};
constexpr Theme kSlateTheme{Rgb(0x34, 0x3A, 0x4E), Rgb(0x11, 0x13, 0x1B), Rgb(0x1A, 0x1E, 0x2A), Rgb(0xB8, 0xC0, 0xD8)};
constexpr Theme kSeaTheme{Rgb(0x2C, 0x3E, 0x50), Rgb(0x0E, 0x16, 0x1E), Rgb(0x14, 0x20, 0x2C), Rgb(0x8C, 0xC4, 0xF0)};
constexpr Theme kPurpleTheme{Rgb(0x40, 0x28, 0x4E), Rgb(0x15, 0x0B, 0x1B), Rgb(0x24, 0x12, 0x2E), Rgb(0xD8, 0xA8, 0xF0)};

// StartX, StartY, BoxWidth, BoxHeight, CellHeight of each panel.
constexpr PanelBox kTownPanel{40, 64, 560, 352, 44};
// 64 + 352 = 416, so the box and its outline end above the button band at 424.
constexpr PanelBox kIndexPanel{140, 64, 360, 352, 18};
constexpr PanelBox kHelpPanel{40, 64, 560, 352, 46};
constexpr PanelBox kMapListPanel{170, 110, 300, 196, 28};
constexpr PanelBox kQuestionsPanel{70, 90, 500, 220, 30};
// Used by the text page's look and again, by name, for every item text that Generate writes. Both
// uses must stay on this one constant, or the text would no longer match the dark area.
constexpr PanelBox kItemPanel{40, 64, 560, 352, 40};

// The two item page templates, which the screen table does not list.
constexpr const char* kTextPagePicture = "m2s0a";
constexpr const char* kTextPageHighlight = "m2s0a_h";
constexpr const char* kContinuationPicture = "m2s0b";
constexpr const char* kContinuationHighlight = "m2s0b_h";
constexpr const char* kBlackPicture = "black";

// Looked up by picture name, so the order of the rows does not matter. Each background in the
// screen table needs a row here, or LookOf ends the run.
const std::vector<Look>& Looks() {
  static const std::vector<Look> looks{
      {"Splash", "", kBlueTheme, Decoration::Splash, std::nullopt},
      {"m", "the valley of Velmor, Torvik and Zarno", kTealTheme, Decoration::Hills, std::nullopt},
      {"m0s", "the three towns", kBrownTheme, Decoration::Hills, std::nullopt},
      {"m0s0a", "Velmor", kBrownTheme, Decoration::None, kTownPanel},
      {"m0s1a", "Torvik", kBrownTheme, Decoration::None, kTownPanel},
      {"m0s2a", "Zarno", kBrownTheme, Decoration::None, kTownPanel},
      {"m2s", "choose an item", kGreenTheme, Decoration::None, kIndexPanel},
      {"m4a", "how to use the title", kSlateTheme, Decoration::None, kHelpPanel},
      {"m6s", "choose a map", kSeaTheme, Decoration::Hills, kMapListPanel},
      {"m6a", "", kSeaTheme, Decoration::Map, std::nullopt, 0},
      {"m6b", "", kSeaTheme, Decoration::Map, std::nullopt, 1},
      {"m6c", "", kSeaTheme, Decoration::Map, std::nullopt, 2},
      {"m6d", "", kSeaTheme, Decoration::Map, std::nullopt, 3},
      {"m6e", "", kSeaTheme, Decoration::Map, std::nullopt, 4},
      {"m6f", "", kSeaTheme, Decoration::Map, std::nullopt, 5},
      {"m3s", "choose a question", kPurpleTheme, Decoration::Hills, kQuestionsPanel},
      {kTextPagePicture, "", kGreenTheme, Decoration::None, kItemPanel},
      {kContinuationPicture, "the item goes on", kGreenTheme, Decoration::Hills, std::nullopt},
  };
  return looks;
}

// The reference points into the static table of Looks() and so stays valid for the whole run.
const Look& LookOf(const std::string& picture) {
  for (const auto& look : Looks())
    if (picture == look.Picture) return look;
  throw std::runtime_error("no look for the picture " + picture);
}

// One button as drawn: its rectangle and its label.
struct Button {
  TRect Rect;
  std::string Label;
};

// Changes only an ASCII letter a to z in first place. The bytes of a multi-byte UTF-8 character
// lie outside that range and pass through untouched.
std::string Capitalised(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

// The test below compares the table's own text, not `label`, which by then begins with a capital.
// With command 5, "video segment" becomes "Video segment 5".
std::string LabelOf(const HotspotSpec& h) {
  std::string label = Capitalised(h.LeadsTo);
  // The main menu has two of these; the number tells them apart.
  if (std::string(h.LeadsTo) == "video segment") label += " " + std::to_string(h.Command);
  return label;
}

// A hotspot with an empty rectangle has nothing to draw, so it gets no button in the background or
// in the highlight.
std::vector<Button> ButtonsOf(const ScreenSpec& screen) {
  std::vector<Button> buttons;
  for (const auto& h : screen.Hotspots)
    if (!h.Rect.Empty()) buttons.push_back({h.Rect, LabelOf(h)});
  return buttons;
}

// The rectangles must come in this order: the page's own action, the index screen, the main menu.
// Only the first label differs between the two templates.
std::vector<Button> TemplateButtons(const std::array<TRect, 3>& rects, const char* first) {
  return {{rects[0], first}, {rects[1], "Index screen"}, {rects[2], "Main menu"}};
}

// A lit button looks pressed in: its `light` is the darker of the two bevel colours, and its label
// area starts one pixel further right and down. The face is filled first, so drawing a button over
// an earlier one leaves nothing of the old label.
void DrawButton(Painter& painter, Surface& s, const Button& b, bool lit, bool withLabel = true) {
  const uint32_t face = lit ? Rgb(0xFF, 0xC6, 0x40) : Rgb(0x3A, 0x5F, 0x8F);
  const uint32_t light = lit ? Rgb(0x7A, 0x52, 0x00) : Rgb(0x9F, 0xC0, 0xE8);
  const uint32_t dark = lit ? Rgb(0xFF, 0xF2, 0xC0) : Rgb(0x12, 0x22, 0x3A);
  s.FillRect(b.Rect, face);
  DrawBevel(s, b.Rect, light, dark, 2);
  if (!withLabel) return;
  // The 2 is the bevel's thickness. With Left at 100 the label area starts at 102, or at 103 when
  // lit.
  const TRect inner{b.Rect.Left + 2 + (lit ? 1 : 0), b.Rect.Top + 2 + (lit ? 1 : 0), b.Rect.Right - 2, b.Rect.Bottom - 2};
  // This is only the largest size tried; DrawTextBlock goes down from it until the label fits.
  const int maxSize = b.Rect.Height() >= 60 ? 18 : 13;
  painter.DrawTextBlock(s, inner, b.Label, maxSize, true, lit ? Rgb(0x2A, 0x18, 0x00) : platform::kWhite,
                        Align::Centre, 3);
}

void DrawHills(Surface& s, const Theme& t) {
  // Three ridges, far to near, each a sum of slow waves: a quiet landscape behind the buttons.
  for (int layer = 0; layer < 3; ++layer) {
    // The outline starts at the bottom left corner and finishes at the bottom right, so the
    // closing edge that FillPolygon adds runs along the bottom of the picture.
    std::vector<PointF> ridge{{0, kHeight}};
    // Nearer ridges sit lower, at 300, 345 and 390, and cover the ones behind. The two waves add
    // up to at most 55 either way, so the farthest ridge stays between y 245 and 355.
    const double base = 300 + 45 * layer;
    for (int x = 0; x <= kWidth; x += 8) {
      const double y = base - 38 * std::sin(x / (97.0 + 23 * layer) + layer * 1.7) -
                       17 * std::sin(x / (41.0 + 7 * layer) + layer * 0.6);
      ridge.push_back({static_cast<double>(x), y});
    }
    ridge.push_back({kWidth, kHeight});
    FillPolygon(s, ridge, Mix(t.Top, t.Accent, 0.10 + 0.07 * layer), s.Bounds());
  }
}

// Takes the numbers in pairs. An odd one at the end is dropped, so five numbers give two points,
// and an empty list gives none.
std::vector<PointF> ToPoints(const std::vector<double>& xy) {
  std::vector<PointF> points;
  for (size_t i = 0; i + 1 < xy.size(); i += 2) points.push_back({xy[i], xy[i + 1]});
  return points;
}

// Later layers cover earlier ones: land, areas, river, roads, then places with their names. The
// sheet must have Right greater than Left and Bottom greater than Top, as both differences are
// divided by.
void DrawMap(Painter& painter, Surface& s, const MapSheet& sheet) {
  const TRect area = kMapArea;
  // Fit the sheet into the map area, keeping its proportions, centred.
  const double scale = std::min(area.Width() / (sheet.Right - sheet.Left), area.Height() / (sheet.Bottom - sheet.Top));
  // Half of the unused width goes on each side, and subtracting Left * scale brings the sheet's
  // own corner to that edge. In the example the drawing is about 514 wide, so its left edge lies
  // at 16 + 47 = 63. Drawing is clipped to the map area and not to the sheet, so neighbouring
  // parts of the valley can show in these margins.
  const double ox = area.Left + (area.Width() - (sheet.Right - sheet.Left) * scale) / 2 - sheet.Left * scale;
  const double oy = area.Top + (area.Height() - (sheet.Bottom - sheet.Top) * scale) / 2 - sheet.Top * scale;
  auto map = [&](PointF p) { return PointF{ox + p.x * scale, oy + p.y * scale}; };
  auto mapAll = [&](const std::vector<double>& xy) {
    auto points = ToPoints(xy);
    for (auto& p : points) p = map(p);
    return points;
  };

  s.FillRect(area, Rgb(0xC8, 0xD2, 0x9A));  // land
  // The river shares this colour with the sea and the lakes, so no seam shows where it meets them.
  const uint32_t water = Rgb(0x4A, 0x82, 0xC0);
  // Drawn in list order, so where two areas overlap the later one shows.
  for (const auto& a : Areas()) {
    const uint32_t colour = a.Kind == Area::Sea || a.Kind == Area::Lake ? water
                            : a.Kind == Area::Marsh                     ? Rgb(0x8E, 0xB0, 0x86)
                                                                        : Rgb(0x6E, 0x9A, 0x58);
    FillPolygon(s, mapAll(a.Points), colour, area);
  }
  const auto river = mapAll(River());
  // The width follows the scale but does not drop below 2 pixels, and for roads 1.5, so that lines
  // stay visible on a sheet showing much of the valley. At 0.514 the river is 3.6 pixels wide.
  for (size_t i = 0; i + 1 < river.size(); ++i)
    DrawThickLine(s, river[i], river[i + 1], std::max(2.0, 7 * scale), water, area);
  for (const auto& road : Roads()) {
    const auto points = mapAll(road);
    for (size_t i = 0; i + 1 < points.size(); ++i)
      DrawThickLine(s, points[i], points[i + 1], std::max(1.5, 3 * scale), Rgb(0x9A, 0x5A, 0x2E), area);
  }
  for (const auto& place : Places()) {
    const PointF p = map({place.x, place.y});
    // Markers are sized in pixels, not valley units, so a town looks the same on every sheet.
    const double r = place.Town ? 7 : 4;
    // The white disc goes first and is 1.5 pixels larger, which leaves a rim round the coloured
    // one.
    FillEllipse(s, p, r + 1.5, r + 1.5, platform::kWhite, area);
    FillEllipse(s, p, r, r, place.Town ? Rgb(0xB0, 0x20, 0x20) : Rgb(0x30, 0x30, 0x30), area);
    const int size = place.Town ? 15 : 12;
    // Half the line height is taken off y to centre the name on the marker. The Town flag also
    // selects the bold font, and must do so in LineHeight and DrawText alike.
    painter.DrawText(s, static_cast<int>(p.x + r + 4), static_cast<int>(p.y) - painter.LineHeight(size, place.Town) / 2,
                     place.Name, size, place.Town, Rgb(0x10, 0x10, 0x10), area);
  }
  DrawOutline(s, area, Rgb(0xE8, 0xE8, 0xD0));
}

void DrawSplash(Painter& painter, Surface& s) {
  painter.DrawTextBlock(s, {0, 120, kWidth, 220}, "tavro", 72, true, platform::kWhite, Align::Centre);
  painter.DrawTextBlock(s, {0, 220, kWidth, 260}, "demo title", 28, false, Rgb(0xB8, 0xD0, 0xFF), Align::Centre);
  painter.DrawTextBlock(s, {0, 272, kWidth, 300}, "A guide to an invented valley: Velmor, Torvik and Zarno", 16, false,
                        Rgb(0xD0, 0xD8, 0xE8), Align::Centre);
}

// A background picture: colours, title bar, decoration, the free panel area and the buttons.
Surface DrawBackground(Painter& painter, const Look& look, const std::string& screenName,
                       const std::vector<Button>& buttons) {
  // Painted from back to front: gradient, decoration, bars, panel area, buttons. The buttons come
  // last so that nothing covers them.
  Surface s(kWidth, kHeight);
  const Theme& t = look.Colours;
  FillVerticalGradient(s, s.Bounds(), t.Top, t.Bottom);
  switch (look.Decor) {
    case Decoration::Splash:
      DrawHills(s, t);
      DrawSplash(painter, s);
      break;
    case Decoration::Hills: DrawHills(s, t); break;
    // at() stops the run if a map look carries no valid sheet index.
    case Decoration::Map: DrawMap(painter, s, kMapSheets.at(static_cast<size_t>(look.MapSheet))); break;
    case Decoration::None: break;
  }
  // The splash picture has neither title bar nor button band; its hills and lettering use the
  // whole window.
  if (look.Decor != Decoration::Splash) {
    s.FillRect(kTitleBar, t.Bar);
    s.FillRect({0, kTitleBar.Bottom, kWidth, kTitleBar.Bottom + 2}, t.Accent);
    std::string title = Capitalised(screenName);
    const std::string subtitle = look.MapSheet >= 0 ? kMapSheets.at(static_cast<size_t>(look.MapSheet)).Title
                                                    : look.Subtitle;
    // Without a subtitle the dash is left out as well.
    if (!subtitle.empty()) title += " – " + subtitle;
    painter.DrawTextBlock(s, {12, 0, 560, kTitleBar.Bottom}, title, 20, true, platform::kWhite, Align::Left, 4);
    const std::string file = std::string(look.Picture) + ".bmp";
    // Right-aligned by its measured width, to end 12 pixels before the edge. The title's box stops
    // at x 560 to leave room for it.
    painter.DrawText(s, kWidth - 12 - painter.TextWidth(file, 11, false), 15, file, 11, false, Mix(t.Accent, t.Bar, 0.3),
                     kTitleBar);
    s.FillRect(kButtonBand, Mix(t.Bottom, t.Bar, 0.5));
    s.FillRect({0, kButtonBand.Top, kWidth, kButtonBand.Top + 1}, Mix(t.Accent, t.Bottom, 0.6));
  }
  if (look.Panel) {
    const PanelBox& p = *look.Panel;
    const TRect area{p.StartX, p.StartY, p.StartX + p.BoxWidth, p.StartY + p.BoxHeight};
    s.FillRect(area, Rgb(0x0C, 0x0C, 0x12));
    DrawOutline(s, area, Mix(t.Accent, t.Bottom, 0.5));
  }
  for (const auto& b : buttons) DrawButton(painter, s, b, false);
  return s;
}

// The lit buttons over `base`. A rectangle shared by screens whose buttons there say
// different things is lit without a label, as no one label is right for all of them.
Surface DrawHighlight(Painter& painter, Surface base, const std::vector<std::vector<Button>>& users) {
  // Collects, for each exact rectangle, the different labels that the screens give it. If one
  // screen says "Index screen" and another "Main menu" at the same place, the set holds two and
  // the button is lit blank; if both agree it holds one and keeps its label. Rectangles that
  // differ by even a pixel count as separate.
  std::map<std::tuple<int, int, int, int>, std::set<std::string>> labels;
  for (const auto& buttons : users)
    for (const auto& b : buttons) labels[{b.Rect.Left, b.Rect.Top, b.Rect.Right, b.Rect.Bottom}].insert(b.Label);
  // A rectangle shared by several screens is drawn once for each of them, with the same result
  // each time. `base` is the function's own copy, so the caller's picture stays unlit.
  for (const auto& buttons : users)
    for (const auto& b : buttons)
      DrawButton(painter, base, b, true, labels[{b.Rect.Left, b.Rect.Top, b.Rect.Right, b.Rect.Bottom}].size() == 1);
  return base;
}

// Puts every output file below one root folder and remembers the names written in this run. Files
// left by an earlier run are replaced, but a second write of the same name within one run is an
// error.
class Writer {
 public:
  explicit Writer(fs::path root) : root_(std::move(root)) {}
  void File(const fs::path& relative, const std::string& bytes) {
    const fs::path path = root_ / relative;
    // The name is entered before the file is opened, so two table rows naming the same file stop
    // the run and the second cannot silently replace the first.
    if (!written_.insert(relative.string()).second) throw std::runtime_error("written twice: " + relative.string());
    // Also creates the root folder itself, through the first file written directly into it.
    fs::create_directories(path.parent_path());
    // Binary mode matters: the texts already carry CR LF, and text mode on Windows would add
    // another CR to each line, besides damaging pictures and sound.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open is noticed here too, as the stream then stays in its failed state through the
    // write.
    if (!out) throw std::runtime_error("cannot write " + path.string());
  }
  void Picture(const std::string& name, const Surface& s) {
    const std::string bmp = platform::EncodeBmp24(s);
    if (bmp.empty()) throw std::runtime_error("the BMP encoder gave nothing for " + name);
    File(fs::path("finl_ims") / (name + ".bmp"), bmp);
  }
  void Text(const std::string& name, const std::string& bytes) { File(fs::path("txtfiles") / name, bytes); }
  // Generate calls this while building the stamp's text, before the stamp is entered, so the
  // number leaves the stamp itself out.
  size_t Count() const { return written_.size(); }

 private:
  fs::path root_;
  std::set<std::string> written_;
};

// A short click: a decaying 1.75 kHz tone with a brighter tick on top, 16-bit mono PCM.
std::string ClickWave() {
  constexpr uint32_t kRate = 22050;
  constexpr double kSeconds = 0.035;
  // 22050 * 0.035 = 771.75, cut to 771 samples, which makes 1542 bytes of sound data.
  const auto count = static_cast<uint32_t>(kRate * kSeconds);
  std::string samples;
  for (uint32_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kRate;
    // Rises from zero over the first half millisecond, about 11 samples, so the sound does not
    // begin with a jump.
    const double attack = std::min(1.0, t / 0.0005);
    const double fade = std::min(1.0, (kSeconds - t) / 0.003);  // no step at the end
    const double v = attack * fade *
                     (0.50 * std::exp(-t / 0.006) * std::sin(2 * std::numbers::pi * 1750 * t) +
                      0.22 * std::exp(-t / 0.0025) * std::sin(2 * std::numbers::pi * 3900 * t));
    // The two tones add up to at most 0.72, so the clamp is only a guard for changed amplitudes.
    // Scaling by 32767 keeps both ends within 16 bits.
    const auto sample = static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767));
    // Low byte first, as WAVE files store numbers; the bytes are split by hand so the result does
    // not depend on the machine's byte order.
    samples += static_cast<char>(sample & 0xFF);
    samples += static_cast<char>((sample >> 8) & 0xFF);
  }
  auto u32 = [](uint32_t v) {
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                       static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
  };
  auto u16 = [](uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; };
  const auto dataSize = static_cast<uint32_t>(samples.size());
  // 36 is what follows the RIFF size field besides the samples: 4 for "WAVE", 24 for the format
  // chunk and 8 for the data chunk's header. The byte rate is kRate * 2, with one channel of two
  // bytes per sample.
  return "RIFF" + u32(36 + dataSize) + "WAVE" + "fmt " + u32(16) + u16(1) /* PCM */ + u16(1) /* mono */ +
         u32(kRate) + u32(kRate * 2) + u16(2) + u16(16) + "data" + u32(dataSize) + samples;
}

using Blocks = std::vector<std::vector<std::string>>;

// Any negative index entry selects the unlisted item. An entry of 41 or more makes at() throw.
const Item& ItemOf(const nav::TextPageSpec& page) {
  return page.IndexEntry < 0 ? kUnlistedItem : kIndexItems.at(static_cast<size_t>(page.IndexEntry));
}

// The button name quoted in the last block must match the label that Generate gives the text
// page's first button. The dash and the curly quotes are not ASCII, but code page 1252 has them.
Blocks ItemBlocks(const Item& item) {
  return {{item.Title},
          {item.Description},
          {std::string("Town: ") + item.Town + " – near the village of " + item.Village + "."},
          {"Click “Play the item's video” below to watch its film."}};
}

// One block per line makes a block's position the row number, which the index, the map list and
// the questions rely on.
Blocks OneLinePerBlock(const std::vector<std::string>& lines) {
  Blocks blocks;
  for (const auto& line : lines) blocks.push_back({line});
  return blocks;
}

// The text of a screen's panel, by the file name the screen table gives.
Blocks ScreenTextBlocks(const std::string& file) {
  const auto& towns = TownTexts();
  // The numbers are positions in TownTexts(), so reordering the towns there means changing them
  // here.
  const std::map<std::string, size_t> townFiles{{"velmor.txt", 0}, {"torvik.txt", 1}, {"zarno.txt", 2}};
  if (auto it = townFiles.find(file); it != townFiles.end()) {
    const TownText& town = towns.at(it->second);
    Blocks blocks{{town.Title}};
    for (const char* p : town.Paragraphs) blocks.push_back({p});
    return blocks;
  }
  std::vector<std::string> lines;
  if (file == "help.txt") {
    lines.push_back("Help");
    lines.insert(lines.end(), HelpParagraphs().begin(), HelpParagraphs().end());
  } else if (file == "index2.txt") {
    // Row k opens index entry k.
    for (const auto& item : kIndexItems) lines.push_back(item.Title);
  } else if (file == "map.txt") {
    // Rows are numbered from 1 while the sheets count from 0, so the first row reads "Map 1".
    for (size_t k = 0; k < kMapSheets.size(); ++k)
      lines.push_back("Map " + std::to_string(k + 1) + " – " + kMapSheets[k].Title);
  } else if (file == "Questn.txt") {
    // Row k is answered by line k of the question map.
    for (const auto& q : kQuestions) lines.push_back(q.Text);
  } else {
    // A file name in the screen table that has no text here ends the run, so no empty panel is
    // written.
    throw std::runtime_error("no text for " + file);
  }
  return OneLinePerBlock(lines);
}

// Lines follow the order of kQuestions, as do the rows of the question panel; that shared order is
// what links a question to its positions. A pair of 0 and 120 gives the line "0,120", and "-1,-1"
// closes the list.
std::string QuestionMap() {
  std::string text;
  for (const auto& q : kQuestions) text += std::to_string(q.StartPos) + "," + std::to_string(q.EndPos) + "\r\n";
  return text + "-1,-1\r\n";
}

void Generate(Painter& painter, const fs::path& root) {
  Writer out(root);
  out.File("velmor.INI", "[CDROM]\r\ndrive=d:\r\n");
  out.File(fs::path("audio") / "click.wav", ClickWave());

  // Screens: each background once, each highlight over the first screen that uses it.
  std::map<std::string, std::vector<const ScreenSpec*>> highlightUsers;
  // Keeps highlights in order of first use, since the map sorts its keys by name.
  std::vector<std::string> highlightOrder;
  for (const auto& screen : nav::MenuScreens()) {
    const Look& look = LookOf(screen.Background);
    const auto buttons = ButtonsOf(screen);
    // Writer refuses a repeated name, so two screens in the table cannot share a background.
    out.Picture(screen.Background, DrawBackground(painter, look, screen.Name, buttons));
    // Indexing creates an empty list for a highlight not met before, so an empty list marks its
    // first use. This test must come before the push_back below.
    if (highlightUsers[screen.Highlight].empty()) highlightOrder.push_back(screen.Highlight);
    highlightUsers[screen.Highlight].push_back(&screen);
    if (screen.TextFile) {
      const Blocks blocks = ScreenTextBlocks(screen.TextFile);
      // The panel is dereferenced on the next line, so a screen with a text file must have a box
      // in its look.
      if (!look.Panel) throw std::runtime_error(std::string("no panel area on ") + screen.Background);
      out.Text(screen.TextFile, TextPanelFile(*look.Panel, static_cast<int>(blocks.size()), blocks));
    }
    // At most one screen may set this flag, as a second QMap.txt would be refused by Writer.
    if (screen.ReadsQuestionMap) out.Text("QMap.txt", QuestionMap());
  }
  // A separate pass, because a highlight can be drawn only when all the screens using it are
  // known.
  for (const auto& name : highlightOrder) {
    const auto& users = highlightUsers[name];
    std::vector<std::vector<Button>> buttons;
    for (const ScreenSpec* s : users) buttons.push_back(ButtonsOf(*s));
    const ScreenSpec& first = *users.front();
    // buttons[0] belongs to users.front(), so title, picture and unlit buttons all come from the
    // same screen. The buttons of the other users are then lit on top, even where that first
    // screen has none.
    out.Picture(name, DrawHighlight(painter, DrawBackground(painter, LookOf(first.Background), first.Name, buttons[0]),
                                    buttons));
  }

  // The two item page templates and the pages' texts.
  const auto textButtons = TemplateButtons(nav::kTextPageButtons, "Play the item's video");
  const Surface textPage = DrawBackground(painter, LookOf(kTextPagePicture), "item page", textButtons);
  out.Picture(kTextPagePicture, textPage);
  // Passes a copy of the picture just written, so the two differ only at the buttons.
  out.Picture(kTextPageHighlight, DrawHighlight(painter, textPage, {textButtons}));
  const auto contButtons = TemplateButtons(nav::kContinuationPageButtons, "Play the next part");
  const Surface contPage = DrawBackground(painter, LookOf(kContinuationPicture), "continuation page", contButtons);
  out.Picture(kContinuationPicture, contPage);
  out.Picture(kContinuationHighlight, DrawHighlight(painter, contPage, {contButtons}));
  // All item pages share the template picture; only their text files differ.
  for (const auto& page : nav::TextPages()) {
    const Blocks blocks = ItemBlocks(ItemOf(page));
    out.Text(page.TextFile, TextPanelFile(kItemPanel, static_cast<int>(blocks.size()), blocks));
  }

  // Video playback wipes this in before each segment.
  out.Picture(kBlackPicture, Surface(kWidth, kHeight, platform::kBlack));

  // Last, so that an interrupted run leaves no stamp and is done again.
  out.File("demo.stamp", "tavro demo title: " + std::to_string(out.Count()) + " files\n");
}

}  // namespace
}  // namespace tavro::demo

// Returns 0 when done, 1 when the generation fails and 2 for a wrong command line.
int main(int argc, char** argv) {
  std::string fonts = "/usr/share/fonts/truetype/dejavu";
  std::string outDir;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // A --fonts with nothing after it fails this test and the next one, and so ends in the usage
    // message.
    if (arg == "--fonts" && i + 1 < argc) {
      fonts = argv[++i];
    } else if (!arg.empty() && arg[0] != '-' && outDir.empty()) {
      outDir = arg;
    } else {
      std::cerr << "usage: tavro_demo_gen [--fonts DIR] OUTDIR\n";
      return 2;
    }
  }
  if (outDir.empty()) {
    std::cerr << "usage: tavro_demo_gen [--fonts DIR] OUTDIR\n";
    return 2;
  }
  // Missing fonts, gaps in the tables and failed writes all arrive here as exceptions. Files
  // written before the failure stay in the folder.
  try {
    tavro::demo::Painter painter(fonts);
    tavro::demo::Generate(painter, outDir);
  } catch (const std::exception& e) {
    std::cerr << "tavro_demo_gen: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
