// The title's screens and pages as data. Each table keeps the row order of the title's
// catalogue, one line per row, so that it can be read against it line by line.
#include "title/nav/catalogue.h"

#include <algorithm>
#include <iterator>

namespace tavro::nav {
namespace {

using platform::TRect;

// Hotspots, in registration order: {Left, Top, Right, Bottom}, command, leads to.

// No point lies inside an empty rectangle: the table is not empty, yet nothing is ever hit.
constexpr HotspotSpec kSplashHotspots[] = {
    {{0, 0, 0, 0}, 0, "nothing"},
    {{0, 0, 0, 0}, 0, "nothing"},
};

constexpr HotspotSpec kMainMenuHotspots[] = {
    {{10, 431, 153, 466}, 4, "section screen \"m0s\""},
    {{247, 120, 373, 218}, 8, "video segment"},
    {{246, 327, 388, 396}, 10, "index screen"},
    {{431, 243, 560, 318}, 18, "questions screen"},
    {{331, 431, 473, 466}, 20, "help screen"},
    {{169, 431, 313, 466}, 21, "video segment"},
    {{93, 223, 165, 318}, 23, "map list screen"},
    {{491, 431, 634, 466}, 158, "closing screen"},
};

constexpr HotspotSpec kSectionHotspots[] = {
    {{251, 431, 395, 467}, 3, "main menu"},
    {{55, 194, 174, 305}, 5, "text screen \"m0s0a\""},
    {{265, 194, 381, 305}, 6, "text screen \"m0s1a\""},
    {{474, 194, 593, 307}, 7, "text screen \"m0s2a\""},
};

constexpr HotspotSpec kTextScreen5Hotspots[] = {
    {{169, 431, 314, 467}, 4, "section screen"},
    {{329, 431, 475, 467}, 3, "main menu"},
};

constexpr HotspotSpec kTextScreen6Hotspots[] = {
    {{169, 431, 313, 467}, 4, "section screen"},
    {{330, 431, 474, 467}, 3, "main menu"},
};

constexpr HotspotSpec kTextScreen7Hotspots[] = {
    {{169, 431, 313, 467}, 4, "section screen"},
    {{330, 431, 474, 467}, 3, "main menu"},
};

constexpr HotspotSpec kIndexHotspots[] = {
    {{169, 431, 313, 467}, 156, "item page of the selected index entry"},
    {{330, 431, 474, 467}, 3, "main menu"},
};

constexpr HotspotSpec kHelpHotspots[] = {
    {{251, 431, 395, 467}, 3, "main menu"},
};

constexpr HotspotSpec kMapListHotspots[] = {
    {{169, 431, 313, 467}, 22, "map screen of the selected map entry"},
    {{330, 431, 474, 467}, 3, "main menu"},
};

// The six map screens share their hotspots.
constexpr HotspotSpec kMapHotspots[] = {
    {{169, 431, 313, 467}, 23, "map list screen"},
    {{330, 431, 474, 467}, 3, "main menu"},
};

constexpr HotspotSpec kQuestionsHotspots[] = {
    {{169, 431, 313, 467}, 19, "the selected question's video segment"},
    {{330, 431, 474, 467}, 3, "main menu"},
};

constexpr auto None = PanelKind::None;
constexpr auto Navy = PanelKind::Navy;
constexpr auto List = PanelKind::List;
constexpr auto Default = PointerAtEnd::Default;
constexpr auto Hidden = PointerAtEnd::Hidden;
constexpr auto Untouched = PointerAtEnd::Untouched;

constexpr ScreenSpec kMenuScreens[] = {
    // Command, screen, background, highlight, ResetScreen first, hotspots, text panel, pointer, reads "QMap.txt"
    {1, "splash screen", "Splash", "Splash_h", true, kSplashHotspots, None, nullptr, Hidden, false},
    {3, "main menu", "m", "m_h", true, kMainMenuHotspots, None, nullptr, Default, false},
    {4, "section screen", "m0s", "m0s_h", true, kSectionHotspots, None, nullptr, Default, false},
    {5, "text screen", "m0s0a", "m0s0a_h", false, kTextScreen5Hotspots, Navy, "velmor.txt", Default, false},
    {6, "text screen", "m0s1a", "m0s0a_h", false, kTextScreen6Hotspots, Navy, "torvik.txt", Default, false},
    {7, "text screen", "m0s2a", "m0s0a_h", false, kTextScreen7Hotspots, Navy, "zarno.txt", Default, false},
    {10, "index screen", "m2s", "m2s_h", true, kIndexHotspots, List, "index2.txt", Default, false},
    {20, "help screen", "m4a", "m0s_h", false, kHelpHotspots, Navy, "help.txt", Untouched, false},
    {23, "map list screen", "m6s", "m6s_h", false, kMapListHotspots, List, "map.txt", Default, false},
    {24, "map screen", "m6a", "m6s_h", true, kMapHotspots, None, nullptr, Default, false},
    {25, "map screen", "m6b", "m6a_h", true, kMapHotspots, None, nullptr, Default, false},
    {26, "map screen", "m6c", "m6a_h", true, kMapHotspots, None, nullptr, Default, false},
    {27, "map screen", "m6d", "m6a_h", true, kMapHotspots, None, nullptr, Default, false},
    {28, "map screen", "m6e", "m6a_h", true, kMapHotspots, None, nullptr, Default, false},
    {29, "map screen", "m6f", "m6a_h", true, kMapHotspots, None, nullptr, Default, false},
    // The questions screen follows the same recipe, with the question map read before its list.
    {18, "questions screen", "m3s", "m3s_h", false, kQuestionsHotspots, List, "Questn.txt", Default, true},
};

constexpr TextPageSpec kTextPages[] = {
    // Command, text file, index entry (-1: none), first hotspot runs
    {11, "i001.txt", 0, 161},
    {12, "i002.txt", 1, 162},
    {13, "i003.txt", 2, 163},
    {30, "i004.txt", 3, 167},
    {34, "i005.txt", 4, 170},
    {36, "i006.txt", 5, 171},
    {41, "i008.txt", 6, 173},
    {43, "i009.txt", 7, 174},
    {45, "i010.txt", 8, 175},
    {49, "i011.txt", 9, 178},
    {52, "i012.txt", 10, 180},
    {54, "i013.txt", 11, 181},
    {57, "i014.txt", 12, 183},
    {59, "i015.txt", 13, 184},
    {62, "i016.txt", 14, 186},
    {64, "i017.txt", 15, 187},
    {66, "i018.txt", -1, 188},
    {68, "i019.txt", 16, 189},
    {75, "i020.txt", 18, 197},
    {77, "i021.txt", 19, 198},
    {79, "i022.txt", 20, 199},
    {81, "i023.txt", 21, 200},
    {83, "i024.txt", 22, 201},
    {88, "i025.txt", 23, 205},
    {90, "i026.txt", 24, 206},
    {93, "i027.txt", 25, 208},
    {96, "i028.txt", 39, 244},
    {98, "i029.txt", 26, 210},
    {100, "i030.txt", 27, 211},
    {102, "i032.txt", 28, 213},
    {104, "i033.txt", 29, 214},
    {109, "i034.txt", 30, 218},
    {111, "i035.txt", 31, 219},
    {114, "i036.txt", 32, 221},
    {117, "i037.txt", 33, 223},
    {119, "i038.txt", 34, 224},
    {131, "i039.txt", 35, 235},
    {133, "i040.txt", 36, 236},
    {136, "i041.txt", 17, 195},
    {139, "i042.txt", 37, 238},
    {145, "i043.txt", 38, 243},
    {147, "i044.txt", 40, 245},
};

// Continuation pages whose first hotspot leads to the index screen, like their second.
constexpr int32_t kPagesBackToIndex[] = {
    33, 35, 38, 42, 44, 48, 51, 53, 58, 61, 63, 65, 67, 74, 76, 78, 80, 82, 87,
    89, 92, 95, 97, 99, 101, 103, 108, 110, 113, 116, 118, 130, 132, 135, 138, 144, 146, 155,
};

// Continuation pages whose first hotspot plays the item's next video segment.
constexpr ContinuationPageSpec kPagesToNextSegment[] = {
    // Command, first hotspot runs
    {14, 164},
    {15, 165},
    {16, 166},
    {31, 168},
    {32, 169},
    {37, 172},
    {46, 176},
    {47, 177},
    {50, 179},
    {55, 182},
    {56, 182},
    {60, 185},
    {69, 190},
    {70, 191},
    {71, 192},
    {72, 193},
    {73, 194},
    {84, 202},
    {85, 203},
    {86, 204},
    {91, 207},
    {94, 209},
    {105, 215},
    {106, 216},
    {107, 217},
    {112, 220},
    {115, 222},
    {120, 225},
    {121, 226},
    {122, 227},
    {123, 228},
    {124, 229},
    {125, 230},
    {126, 231},
    {127, 232},
    {128, 233},
    {129, 234},
    {134, 237},
    {137, 196},
    {140, 239},
    {141, 240},
    {142, 241},
    {143, 242},
    {148, 245},
    {149, 246},
    {150, 247},
    {151, 248},
    {152, 249},
    {153, 250},
    {154, 251},
};

constexpr int32_t kIndexScreen = 10;

// Both groups in one table, in command order, so that a page is found by its number.
constexpr auto kContinuationPages = [] {
  std::array<ContinuationPageSpec, std::size(kPagesBackToIndex) + std::size(kPagesToNextSegment)> all{};
  auto out = all.begin();
  for (int32_t command : kPagesBackToIndex) *out++ = {command, kIndexScreen};
  out = std::copy(std::begin(kPagesToNextSegment), std::end(kPagesToNextSegment), out);
  std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.Command < b.Command; });
  return all;
}();

}  // namespace

std::span<const ScreenSpec> MenuScreens() { return kMenuScreens; }

std::span<const TextPageSpec> TextPages() { return kTextPages; }

std::span<const ContinuationPageSpec> ContinuationPages() { return kContinuationPages; }

const std::array<int32_t, 41> IndexEntryCommands{
    // Entry value 0 to 40 -> item page with text.
    11,   // 0
    12,   // 1
    13,   // 2
    30,   // 3
    34,   // 4
    36,   // 5
    41,   // 6
    43,   // 7
    45,   // 8
    49,   // 9
    52,   // 10
    54,   // 11
    57,   // 12
    59,   // 13
    62,   // 14
    64,   // 15
    68,   // 16
    136,  // 17
    75,   // 18
    77,   // 19
    79,   // 20
    81,   // 21
    83,   // 22
    88,   // 23
    90,   // 24
    93,   // 25
    98,   // 26
    100,  // 27
    102,  // 28
    104,  // 29
    109,  // 30
    111,  // 31
    114,  // 32
    117,  // 33
    119,  // 34
    131,  // 35
    133,  // 36
    139,  // 37
    145,  // 38
    96,   // 39
    147,  // 40
};

}  // namespace tavro::nav
