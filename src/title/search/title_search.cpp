/*
 * Matches the folded query against the folded copy of each line, then cuts the shown words from
 * the unfolded line at the same place, which works because both copies have the same rows, lines
 * and byte lengths.
 */
#include "title/search/title_search.h"

#include "base/cp1252.h"

namespace tavro::search {

std::vector<Found> Search(const std::vector<TitleText>& texts, std::string_view query_utf8) {
  const size_t a = query_utf8.find_first_not_of(' ');
  // Spaces alone find nothing; an empty string would match the first line of a text.
  if (a == std::string_view::npos) return {};
  const std::string folded = FoldQuery(query_utf8.substr(a, query_utf8.find_last_not_of(' ') - a + 1));
  std::vector<Found> found;
  for (const TitleText& t : texts) {
    bool hit = false;
    for (size_t r = 0; r < t.folded.size() && !hit; ++r) {
      for (size_t l = 0; l < t.folded[r].size() && !hit; ++l) {
        const size_t at = t.folded[r][l].find(folded);
        if (at == std::string::npos) continue;
        hit = true;
        const std::string& line = t.text.rows[r][l];
        // Converting in three pieces gives the mark's place in UTF-8 bytes: if a single é stands
        // before the match, at is 1 but before.size() is 2.
        const std::string before = platform::Cp1252ToUtf8(std::string_view(line).substr(0, at));
        const std::string marked = platform::Cp1252ToUtf8(std::string_view(line).substr(at, folded.size()));
        const std::string after = platform::Cp1252ToUtf8(std::string_view(line).substr(at + folded.size()));
        found.push_back(Found{t.command, t.file, static_cast<int>(r),
                              platform::SearchHit{t.heading, before + marked + after, before.size(), marked.size()}});
      }
    }
  }
  return found;
}

}  // namespace tavro::search
