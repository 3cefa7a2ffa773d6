// tavro --map: the title's navigation as a Graphviz graph, drawn from the tables the
// title runs on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavro::app {

struct TitleMap {
  std::string dot;
  // Commands with a body that neither start-up nor any screen, row or route reaches.
  std::vector<int32_t> unreachable;
  // What each of them is, in words.
  std::vector<std::string> unreachable_names;
};

TitleMap BuildTitleMap();

}  // namespace tavro::app
