// The search across every text of the title (Ctrl+F): its hits, and opening the page of a
// hit by the same command the title's own buttons run, with the row selected.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "forms/search_box.h"
#include "title/search/title_texts.h"

namespace tavro::search {

// A page that holds the text searched for: the first row and line that hold it.
struct Found {
  int32_t command;
  std::string file;
  int row;
  platform::SearchHit hit;
};

// The pages whose shown text holds `query_utf8` (case and accents aside, spaces at its ends
// ignored), one hit per page, in the catalogue's order.
std::vector<Found> Search(const std::vector<TitleText>& texts, std::string_view query_utf8);

}  // namespace tavro::search
