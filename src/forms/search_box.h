// The search box of the form library: a modal box inside the window with a line to type
// into and the list of what was found, drawn as the message boxes are.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "base/geometry.h"

namespace tavro::platform {

// One thing found: where it is (a heading) and the line that holds the text typed, with the
// found part marked (byte offsets into `line`). All UTF-8.
struct SearchHit {
  std::string heading;
  std::string line;
  size_t mark_begin = 0;
  size_t mark_length = 0;
};

// The box on show: the text typed, the hits for it, the one selected (-1 none) and the first
// one in view.
struct SearchBoxState {
  std::string query;
  std::vector<SearchHit> hits;
  int selected = -1;
  int first_shown = 0;
  TRect rect, field, list;
  // The rectangle of hit i in the window, empty when it is out of view.
  TRect HitRect(int i) const;
  // How many hits the list shows at once.
  static int RowsShown();
};

// What the box asks of its owner.
struct SearchBoxClient {
  // The hits for this text (UTF-8, as typed; never empty).
  std::function<std::vector<SearchHit>(const std::string& query)> Find;
  enum class Change { Opened, Found, Moved };
  // Told when the box opens, when new hits have come in and when the selection moves.
  std::function<void(const SearchBoxState&, Change)> OnChange;
};

}  // namespace tavro::platform
