/*
 * Draws the title's navigation as Graphviz text and finds the commands nothing leads to.
 * BuildTitleMap goes through the screen, page and clip tables and hands each command to a Builder
 * as a node and each way out of it as an edge. The Builder writes the DOT text as they arrive and
 * also keeps names and edges, which Finish walks from "start" to tell reached commands from the
 * rest. Nodes and edges may come in any order, but Finish must come last, since it takes the text
 * and the walk from what was added before it.
 */
#include "app/title_map.h"

#include <map>
#include <queue>
#include <set>
#include <sstream>

#include "title/form1.h"
#include "title/nav/catalogue.h"
#include "title/video/clip_table.h"
#include "title/video/playback.h"

namespace tavro::app {
namespace {

// Command numbers that the edges below name directly, so they must agree with the tables. Graphviz
// draws a bare box for an id that has edges but no node statement, so a wrong number would show as
// an unlabelled box and not as an error.
constexpr int32_t kMainMenu = 3, kIndex = 10, kQuestions = 18, kQuestionPlayer = 19, kMapJump = 22, kMapList = 23,
                  kIndexJump = 156, kExit = 157, kClosing = 158;

// Makes a DOT string: a"b becomes "a\"b". Backslashes are doubled because Graphviz would otherwise
// read them as the start of an escape.
std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '\n') {
      out += "\\n";  // a line break in the label
      continue;
    }
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Command 10 becomes c10. The same id stands in the DOT text and is the key of out_, so the
// drawing and the walk agree only while both get it here.
std::string Node(int32_t command) { return "c" + std::to_string(command); }

std::string Pictures(const std::string& background, const std::string& highlight) {
  return background + ".bmp / " + highlight + ".bmp";
}

class Builder {
 public:
  // attrs is pasted in right after the label, so it must be empty or begin with a comma. It is not
  // quoted here, unlike the label.
  void AddNode(int32_t command, const std::string& label, const std::string& attrs) {
    // The first line of the label serves as the name in the unreachable list. Without a line break
    // find gives npos, and substr then keeps the whole label.
    names_[command] = label.substr(0, label.find('\n'));
    nodes_ << "  " << Node(command) << " [label=" << Quote(std::to_string(command) + " " + label) << attrs << "];\n";
  }
  // Takes the source as an id because "start" has no command number. The target needs no node yet.
  void AddEdge(const std::string& from, int32_t to, const std::string& label, const std::string& attrs = "") {
    // Returning before both writes keeps c0 out of the drawing as well as out of the walk.
    if (to == 0) return;  // a button that runs nothing
    edges_ << "  " << from << " -> " << Node(to) << " [label=" << Quote(label) << attrs << "];\n";
    out_[from].insert(to);
  }
  void AddEdge(int32_t from, int32_t to, const std::string& label, const std::string& attrs = "") {
    AddEdge(Node(from), to, label, attrs);
  }

  TitleMap Finish() {
    // Everything start-up and the routes lead to, from the start on.
    std::set<int32_t> reached;
    std::queue<std::string> todo;
    todo.push("start");
    // Ids already queued. The navigation is full of loops, such as a page to the main menu and
    // back, and without this set the walk would not end.
    std::set<std::string> seen{"start"};
    while (!todo.empty()) {
      std::string n = todo.front();
      todo.pop();
      // For a node without edges the lookup adds an empty set to out_, so a dead end such as the
      // exit needs no special case.
      for (int32_t to : out_[n]) {
        reached.insert(to);
        if (seen.insert(Node(to)).second) todo.push(Node(to));
      }
    }
    TitleMap map;
    std::ostringstream dot;
    dot << "// The title's navigation: screens and pages, the buttons on them, the list rows,\n"
           "// every video segment with the routes by the key that ends it. Render with\n"
           "// dot -Tsvg map.dot -o map.svg\n"
           "digraph tavro {\n"
           "  rankdir=LR;\n"
           "  node [shape=box, fontname=\"DejaVu Sans\", fontsize=10];\n"
           "  edge [fontname=\"DejaVu Sans\", fontsize=8];\n"
           "  start [shape=circle, label=\"start\"];\n"
        << nodes_.str() << edges_.str() << "}\n";
    // names_ is ordered by command, so the list comes out ascending. Both vectors grow together
    // and share their indexes.
    for (const auto& [command, name] : names_) {
      if (reached.count(command)) continue;
      map.unreachable.push_back(command);
      map.unreachable_names.push_back(name);
    }
    // The list follows the closing brace as DOT comments, so it does not change the picture.
    dot << "// Commands that start-up, no screen, row or route reaches:\n";
    for (size_t i = 0; i < map.unreachable.size(); ++i)
      dot << "//   " << map.unreachable[i] << " " << map.unreachable_names[i] << "\n";
    if (map.unreachable.empty()) dot << "//   none\n";
    map.dot = dot.str();
    return map;
  }

 private:
  std::ostringstream nodes_, edges_;
  std::map<int32_t, std::string> names_;
  std::map<std::string, std::set<int32_t>> out_;
};

// The routes out of a segment by the key that ends it.
void VideoRoutes(Builder& b, int32_t command, uint8_t return_command, const std::string& keys) {
  // Dashed marks the way taken when the segment runs out without a key. A return command of 0
  // draws nothing, as AddEdge drops it.
  b.AddEdge(command, return_command, "end", ", style=dashed");
  for (char k : keys) {
    switch (k) {
      case 'N': b.AddEdge(command, video::CommandAfterN(command, return_command), "N"); break;
      // The index key follows where the segment was started from: a return command of 18 leads to
      // 18, and any other, say 3, leads to 10.
      case 'I': b.AddEdge(command, return_command == kQuestions ? kQuestions : kIndex, "I"); break;
      case 'M': b.AddEdge(command, kMainMenu, "M"); break;
      case 'Q': b.AddEdge(command, kExit, "Q"); break;
      default: break;
    }
  }
}

}  // namespace

TitleMap BuildTitleMap() {
  Builder b;
  const std::string screen = ", style=filled, fillcolor=\"#dde8f7\"";
  const std::string page = ", style=filled, fillcolor=\"#eeeeee\"";
  const std::string clip = ", shape=ellipse, style=filled, fillcolor=\"#fbe3c4\"";
  const std::string special = ", shape=octagon";

  // "start" gets no AddNode, because Finish writes its node itself. This edge is the root of the
  // whole walk: without it every command would be listed as unreachable.
  b.AddEdge("start", 1, "start-up");
  for (const nav::ScreenSpec& s : nav::MenuScreens()) {
    std::string label = s.Name + std::string("\n") + Pictures(s.Background, s.Highlight);
    if (s.TextFile) label += std::string("\n") + s.TextFile;
    if (s.ReadsQuestionMap) label += std::string("\n") + kQuestionMapFile;
    b.AddNode(s.Command, label, screen);
    for (const nav::HotspotSpec& h : s.Hotspots) b.AddEdge(s.Command, h.Command, h.LeadsTo);
  }
  // A timer makes this move and not a hotspot, so the edge is added by hand.
  b.AddEdge(1, 2, "Timer1, 185 ms");

  for (const nav::TextPageSpec& p : nav::TextPages()) {
    b.AddNode(p.Command, "item page\n" + Pictures(nav::kTextPageBackground, nav::kTextPageHighlight) + "\n" + p.TextFile,
              page);
    b.AddEdge(p.Command, p.FirstCommand, "play");
    b.AddEdge(p.Command, kIndex, "index screen");
    b.AddEdge(p.Command, kMainMenu, "main menu");
  }
  for (const nav::ContinuationPageSpec& p : nav::ContinuationPages()) {
    b.AddNode(p.Command, "continuation page\n" + Pictures(nav::kContinuationBackground, nav::kContinuationHighlight),
              page);
    // A page whose first command is 10 leads straight to the index, so "play" would be the wrong
    // label.
    b.AddEdge(p.Command, p.FirstCommand, p.FirstCommand == kIndex ? "index screen" : "play");
    b.AddEdge(p.Command, kIndex, "index screen");
    b.AddEdge(p.Command, kMainMenu, "main menu");
  }

  b.AddNode(kIndexJump, "selected index entry", special);
  for (size_t v = 0; v < nav::IndexEntryCommands.size(); ++v)
    b.AddEdge(kIndexJump, nav::IndexEntryCommands[v], "index row " + std::to_string(v));
  b.AddNode(kMapJump, "selected map entry", special);
  // Rows 0 to 5 give commands 24 to 29. The list itself, 23, takes the other rows.
  for (int32_t v = 0; v <= 5; ++v) b.AddEdge(kMapJump, kMapList + 1 + v, "map row " + std::to_string(v));
  b.AddEdge(kMapJump, kMapList, "any other row");

  for (const video::ClipEntry& c : video::ClipCatalogue()) {
    // The keys depend on the segment's start position. One string feeds both the label and the
    // routes.
    const char* keys = video::AllowedKeysFor(c.StartPos);
    b.AddNode(c.Command,
              "video " + std::to_string(c.StartPos) + "-" + std::to_string(c.EndPos) + "\nkeys " + keys, clip);
    VideoRoutes(b, c.Command, c.ReturnCommand, keys);
  }
  b.AddNode(kQuestionPlayer, "question player\nthe selected row of " + std::string(kQuestionMapFile), clip);
  // An edge to itself does not make 19 reached: the walk must first arrive there from elsewhere.
  b.AddEdge(kQuestionPlayer, kQuestionPlayer, "N: the next question");
  b.AddEdge(kQuestionPlayer, kQuestions, "N at the end mark, I, end");
  b.AddEdge(kQuestionPlayer, kMainMenu, "M");
  b.AddEdge(kQuestionPlayer, kExit, "Q");

  // No edge added by hand here leads to 158, so it counts as reached only if a table or
  // CommandAfterN names it.
  b.AddNode(kClosing, "closing screen\n" + std::string(kClosingBackground) + ".bmp", special);
  b.AddEdge(kClosing, kExit, "Timer2, 3 s");
  b.AddNode(kExit, "exit", special);
  return b.Finish();
}

}  // namespace tavro::app
