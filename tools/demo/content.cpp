/*
 * Holds the demo title's made-up content as tables built into the program, and turns text into the
 * bytes of a panel file. The texts are UTF-8 in the source; TextPanelFile puts a header before
 * blocks of lines and passes each line through Utf8ToCp1252, which throws on a character it has no
 * byte for. The map tables share one coordinate space, in which the whole valley is 1000 by 700.
 * They are tied together only by equal numbers: roads repeat the coordinates of places, and the
 * river's ends lie inside the lake and the sea, so a change to one table often needs the same
 * change in another.
 */
#include "content.h"

#include <stdexcept>

namespace tavro::demo {

// Title, town, nearest village, what it is.
const std::array<Item, 41> kIndexItems{{
    {"Amber Bridge", "Velmor", "Brévin",
     "A three-arched stone bridge whose sandstone glows amber at sunset. Carts have crossed it for three hundred "
     "years."},
    {"Bell Tower", "Torvik", "Lüdden",
     "The square tower beside the guildhall. Its single bell rings the hours and, on feast days, a short tune."},
    {"Blue Heron", "Zarno", "Pérac",
     "The tallest bird of the reed beds. It stands still for minutes in the shallows before it strikes at a fish."},
    {"Boatbuilders' Yard", "Zarno", "Mühlbach",
     "Flat-bottomed river boats are still built here from larch planks, steamed and bent by hand."},
    {"Cheese Market", "Velmor", "Saint-Élo",
     "Every Thursday wheels of hard mountain cheese are weighed, tasted and sold under the arcades."},
    {"Clockmaker's Workshop", "Torvik", "Östermark",
     "A family workshop that has kept the valley's clocks going for four generations."},
    {"Copper Mine", "Torvik", "Lüdden",
     "Galleries cut into the hillside above the town. The last ore came out long ago; visitors walk the upper "
     "level."},
    {"Dyers' Lane", "Velmor", "Brévin",
     "A narrow lane by the stream where cloth was dyed with madder and woad. Its stones are still stained red and "
     "blue."},
    {"East Gate", "Zarno", "Pérac",
     "The only gate left of the town wall, with iron-bound doors and a watchman's room above the arch."},
    {"Ferry Crossing", "Zarno", "Mühlbach",
     "A cable ferry that carries walkers and bicycles over the river where no bridge was ever built."},
    {"Fishing Nets", "Zarno", "Pérac",
     "How the fishermen of the lower river knot, tar and mend their nets through the winter."},
    {"Flax Fields", "Velmor", "Saint-Élo",
     "In early summer the fields above the town turn pale blue with flax flowers; the fibre becomes linen."},
    {"Glassworks", "Torvik", "Östermark",
     "A furnace that melts river sand into green bottle glass. The glassblowers work in front of visitors."},
    {"Harvest Festival", "Velmor", "Brévin",
     "When the grain is in, the three towns meet for music, dancing and a procession of decorated carts."},
    {"Herb Garden", "Velmor", "Saint-Élo",
     "A walled garden of kitchen and medicinal herbs, laid out in beds by their uses."},
    {"Lantern Night", "Torvik", "Lüdden",
     "On the longest night children carry paper lanterns through the lanes down to the shore."},
    {"Lighthouse", "Zarno", "Pérac",
     "A white tower at the river mouth. Its lamp was turned by clockwork until the last keeper retired."},
    {"Lower Mill", "Velmor", "Brévin",
     "A water mill that still grinds rye and spelt when the stream runs high in spring."},
    {"Market Square", "Torvik", "Östermark",
     "The cobbled heart of the town, framed by gabled houses and the old weighing house."},
    {"Marsh Orchids", "Zarno", "Mühlbach",
     "Small purple orchids that flower in the wet meadows for a few weeks in June."},
    {"Night Watch", "Zarno", "Pérac",
     "A custom kept alive by volunteers: at ten o'clock a watchman walks the walls and calls the hour."},
    {"Old Library", "Velmor", "Saint-Élo",
     "A reading room of oak shelves holding the valley's charters, maps and parish books."},
    {"Orchard Terraces", "Velmor", "Brévin",
     "Terraces of apple, pear and plum trees on the sunny side of the valley."},
    {"Paper Mill", "Torvik", "Lüdden",
     "Rags were beaten into pulp here and pressed into sheets; the watermark shows a heron."},
    {"Pottery Kilns", "Zarno", "Mühlbach", "Wood-fired kilns where grey stoneware jugs are glazed with salt."},
    {"Quarry Road", "Torvik", "Östermark",
     "The steep road down which the sandstone for the bridges and churches was hauled."},
    {"Rope Walk", "Zarno", "Pérac", "A long covered alley where hemp was twisted into ropes for the river boats."},
    {"Salt Pans", "Zarno", "Mühlbach", "Shallow basins near the coast where sea water dries in the summer sun."},
    {"Shepherds' Huts", "Torvik", "Lüdden",
     "Stone huts on the high pastures, used by the shepherds from May to September."},
    {"Silver Birch Wood", "Velmor", "Saint-Élo",
     "A light wood of birches on sandy ground, loud with birdsong in the spring."},
    {"Spring Fair", "Torvik", "Östermark",
     "The first fair of the year, with livestock, tools and seedlings for sale."},
    {"Stone Circle", "Velmor", "Brévin",
     "Eleven standing stones on the ridge. Nobody knows who raised them, and the stories about them differ."},
    {"Tannery", "Zarno", "Pérac",
     "Hides were soaked in oak-bark pits here; the building is now a workshop for leatherworkers."},
    {"Tide Mill", "Zarno", "Mühlbach",
     "A mill driven by the tide: its pond fills at high water and the wheel turns as the water runs out."},
    {"Town Hall", "Zarno", "Pérac",
     "The town hall with its painted façade and a council chamber that is open to visitors."},
    {"Upper Lake", "Velmor", "Saint-Élo", "A cold, clear lake fed by snow-melt: the source of the valley's river."},
    {"Vineyards", "Torvik", "Lüdden",
     "Steep slopes of vines above the town, worked by hand; the harvest begins in October."},
    {"Weavers' Guild", "Velmor", "Brévin",
     "The guild house where the valley's linen was inspected, stamped and sold."},
    {"Well of Velmor", "Velmor", "Saint-Élo",
     "A covered well in the middle of the old town, once its only supply of fresh water."},
    {"Willow Baskets", "Zarno", "Mühlbach",
     "Willow rods from the river banks are cut in winter and woven into baskets and fences."},
    {"Winter Market", "Torvik", "Östermark",
     "Stalls of roasted chestnuts, wool and carved toys fill the square in December."},
}};

// Has the same fields as the index items but stands outside kIndexItems, so a loop over that array
// does not meet it. Zarno's town text mentions the wall by name.
const Item kUnlistedItem{"Harbour Wall", "Zarno", "Pérac",
                         "The curved stone wall that shelters the small harbour from the autumn gales."};

// Built on the first call and kept until the program ends, so callers may hold on to the
// reference. The last line of each text names the two villages that the items and Places() give to
// that town; rename a village in all three.
const std::array<TownText, 3>& TownTexts() {
  static const std::array<TownText, 3> towns{{
      {"Velmor",
       {"Velmor is the highest of the three towns, where the river leaves the Upper Lake.",
        "Its old town grew around a covered well; linen from the flax fields made it rich.",
        "Walks lead from the Amber Bridge to the Stone Circle on the ridge – about two hours there and back.",
        "Villages nearby: Brévin and Saint-Élo."}},
      {"Torvik",
       {"Torvik lies in the middle of the valley, on the north bank of the river.",
        "Copper from the hill and glass from the river sand kept its workshops busy for centuries.",
        "The Market Square hosts the Spring Fair in April and the Winter Market in December.",
        "Villages nearby: Lüdden and Östermark."}},
      {"Zarno",
       {"Zarno is the harbour town at the river mouth, behind its curved Harbour Wall.",
        "Fishermen, ropemakers and boatbuilders gave the lower town its narrow lanes.",
        "From the East Gate a path leads through the marshes to the lighthouse – bring boots.",
        "Villages nearby: Pérac and Mühlbach."}},
  }};
  return towns;
}

// The pointers refer to string literals, which live as long as the program. Neighbouring literals
// without a comma join into one paragraph, so a comma added at a line's end would split it, and
// one lost would merge two paragraphs.
const std::vector<const char*>& HelpParagraphs() {
  static const std::vector<const char*> help{
      "Click a button to go where its label says. A button lights up while you hold the mouse button down on it.",
      "Index, map list and questions: click a row of the list to select it, then click the first button below "
      "the list.",
      "An item page shows the item's text. “Play the item's video” plays its film; some items go on in several "
      "parts.",
      "While a video plays: Q leaves the title, M goes to the main menu, I to the index (to the questions after "
      "a question), N plays the next part. Escape ends the part.",
      "This is the tavro demo title: its pictures, texts and video are made up, so that the program can be tried "
      "without the real disc.",
  };
  return help;
}

// Each sheet is a name and two opposite corners, the smaller x and y first: the second sheet runs
// from (0, 0) to (460, 330). Sheets overlap, and all lie within the first. Their proportions
// differ, from about 1.24 to 1.43 wide to high, so a drawing scale cannot be taken over from one
// sheet to another.
const std::array<MapSheet, 6> kMapSheets{{
    {"The whole valley", 0, 0, 1000, 700},
    {"Velmor and the Upper Lake", 0, 0, 460, 330},
    {"Torvik and the north bank", 320, 60, 760, 380},
    {"Zarno and the harbour", 580, 360, 1000, 700},
    {"The marshes", 520, 440, 820, 660},
    {"The river from lake to sea", 60, 40, 940, 680},
}};

// Short stretches of the demo video: four seconds each at 15 frames per second.
const std::array<Question, 5> kQuestions{{
    {"How old is the Amber Bridge?", 1200, 1260},
    {"Why are the stones of Dyers' Lane red and blue?", 5500, 5560},
    {"What does the Tide Mill grind?", 13500, 13560},
    {"When do the marsh orchids flower?", 20000, 20060},
    {"Who calls the hour at night in Zarno?", 26000, 26060},
}};

// Name, x and y in the map's coordinates, then a flag that is true for the three towns and false
// for the six villages. Roads() repeats these coordinates as its end points, so a place moved here
// must be moved there too.
const std::vector<Place>& Places() {
  static const std::vector<Place> places{
      {"Velmor", 220, 200, true},     {"Torvik", 520, 240, true},      {"Zarno", 830, 545, true},
      {"Brévin", 320, 120, false},    {"Saint-Élo", 110, 290, false}, {"Lüdden", 610, 140, false},
      {"Östermark", 430, 370, false}, {"Pérac", 900, 430, false},     {"Mühlbach", 690, 610, false},
  };
  return places;
}

// Each outline is a flat list of x, y pairs, so its length must stay even: the lake's 16 numbers
// are 8 points. The last point does not repeat the first, so whoever draws an outline has to close
// it.
const std::vector<Area>& Areas() {
  static const std::vector<Area> areas{
      // The sea runs on beyond the valley's edge, so that no sheet shows land past it.
      {Area::Sea, {740, 700, 800, 640, 860, 600, 930, 560, 1000, 520, 1600, 480, 1600, 1200, 700, 1200}},
      {Area::Lake, {60, 90, 100, 60, 160, 55, 210, 75, 215, 110, 170, 135, 110, 135, 70, 120}},
      {Area::Marsh, {590, 520, 660, 500, 740, 520, 770, 570, 720, 610, 640, 600, 590, 570}},
      {Area::Wood, {40, 340, 90, 320, 150, 330, 180, 380, 140, 430, 70, 420}},
      {Area::Wood, {380, 60, 450, 40, 500, 70, 470, 110, 400, 110}},
  };
  return areas;
}

// One line of nine points as x, y pairs, from the lake to the sea. It starts at (190, 115), inside
// the lake's outline, and ends at (860, 620), just past the shore point (860, 600). Keep both ends
// in the water when changing an outline, or a gap will show between river and water.
const std::vector<double>& River() {
  static const std::vector<double> river{190, 115, 235, 175, 330, 225, 450, 262, 545, 300,
                                         640, 375, 735, 465, 800, 540, 860, 620};
  return river;
}

// Each road is a line of x, y pairs that starts and ends exactly on a place in Places(); the pairs
// between are bends. Velmor to Torvik goes from (220, 200) through (370, 205) to (520, 240).
// Lengths differ, from two points to four, so take the count from each vector.
const std::vector<std::vector<double>>& Roads() {
  static const std::vector<std::vector<double>> roads{
      {220, 200, 370, 205, 520, 240},            // Velmor - Torvik
      {520, 240, 600, 320, 700, 430, 830, 545},  // Torvik - Zarno
      {220, 200, 320, 120},                      // Velmor - Brévin
      {220, 200, 110, 290},                      // Velmor - Saint-Élo
      {520, 240, 610, 140},                      // Torvik - Lüdden
      {520, 240, 430, 370},                      // Torvik - Östermark
      {830, 545, 900, 430},                      // Zarno - Pérac
      {830, 545, 690, 610},                      // Zarno - Mühlbach
  };
  return roads;
}

// Decodes one character at a time and appends exactly one byte for it. A character without a byte
// ends the whole conversion with an exception that quotes the text, so a typing slip in the
// content shows up at once instead of as a wrong letter.
std::string Utf8ToCp1252(const std::string& utf8) {
  std::string out;
  // No step in the loop head: i moves on by the length of each sequence, further down.
  for (size_t i = 0; i < utf8.size();) {
    // char may be signed; without the cast a lead byte such as 0xC3 would be negative and pass the
    // test for ASCII below.
    const auto b = static_cast<unsigned char>(utf8[i]);
    uint32_t cp;
    size_t n;
    if (b < 0x80) {
      cp = b, n = 1;
    } else if ((b & 0xE0) == 0xC0) {
      // The lead byte gives the top bits and the length. For "é", the bytes C3 A9, cp starts as 3
      // and n is 2.
      cp = b & 0x1F, n = 2;
    } else if ((b & 0xF0) == 0xE0) {
      cp = b & 0x0F, n = 3;
    } else {
      // Reached by a continuation byte where a character should start, and by the lead bytes of
      // four-byte sequences, whose characters code page 1252 does not have.
      throw std::runtime_error("text outside code page 1252: " + utf8);
    }
    // Must come before the loop below, which reads the n - 1 bytes after the lead. A text cut off
    // after C3 stops here.
    if (i + n > utf8.size()) throw std::runtime_error("broken UTF-8: " + utf8);
    // Each further byte adds six bits. "é" becomes (3 << 6) | 0x29 = 0xE9; the dash E2 80 93 goes
    // from 2 to 0x80 and then to 0x2013.
    for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += n;
    // In these two ranges the code page's byte equals the code point, so 0xE9 goes out as it is.
    // 0x80 to 0x9F are left out because the code page has other characters there; such code points
    // find no row below and throw.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out += static_cast<char>(cp);
      continue;
    }
    // The characters code page 1252 places in 0x80 to 0x9F that this content uses.
    static constexpr struct {
      uint32_t cp;
      unsigned char byte;
    } kExtra[] = {{0x20AC, 0x80}, {0x2026, 0x85}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201C, 0x93},
                  {0x201D, 0x94}, {0x2022, 0x95}, {0x2013, 0x96}, {0x2014, 0x97}};
    // The table is searched to its end, so a code point must have only one row, or two bytes would
    // go out. The dash 0x2013 gives 0x96.
    bool found = false;
    for (const auto& e : kExtra) {
      if (e.cp == cp) {
        out += static_cast<char>(e.byte);
        found = true;
      }
    }
    // Also thrown for characters the code page does have but the table lacks, such as "œ", byte
    // 0x9C. New content that needs one needs a row for it first.
    if (!found) throw std::runtime_error("text outside code page 1252: " + utf8);
  }
  return out;
}

// Builds the whole file in memory: six "KEY=value" lines, a line of five stars, then each block
// followed by the same star line. Without blocks the header and its star line remain. rowCount is
// written as given and not compared with the blocks, so the caller must keep the two in step.
std::string TextPanelFile(const PanelBox& box, int rowCount, const std::vector<std::vector<std::string>>& blocks) {
  std::vector<std::string> lines{
      "LINES=" + std::to_string(rowCount),
      "BOXWIDTH=" + std::to_string(box.BoxWidth),
      "BOXHEIGHT=" + std::to_string(box.BoxHeight),
      "STARTX=" + std::to_string(box.StartX),
      "STARTY=" + std::to_string(box.StartY),
      "CELLHEIGHT=" + std::to_string(box.CellHeight),
      "*****",
  };
  // A star line closes every block, the last one too, and an empty block leaves two in a row. A
  // text line of exactly five stars could not be told from a separator.
  for (const auto& block : blocks) {
    lines.insert(lines.end(), block.begin(), block.end());
    lines.push_back("*****");
  }
  std::string text;
  // Converted line by line, so an exception quotes just the line at fault. The result holds code
  // page 1252 bytes with CR LF already in place: write it in binary mode, since text mode on
  // Windows would add a second CR, and do not convert it again.
  for (const auto& line : lines) text += Utf8ToCp1252(line) + "\r\n";
  return text;
}

}  // namespace tavro::demo
