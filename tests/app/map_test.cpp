// tavro --map: the navigation graph drawn from the title's own tables.
#include "app/title_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "../support/run_program.h"
#include "../support/temp_dir.h"

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(TitleMap, EveryRouteOfTheTablesIsAnEdge) {
  const std::string dot = tavro::app::BuildTitleMap().dot;
  const char* edges[] = {
      "start -> c1 [label=\"start-up\"]",
      "c1 -> c2 [label=\"Timer1, 185 ms\"]",
      "c3 -> c4 [label=\"section screen \\\"m0s\\\"\"]",   // a hotspot, labelled where it leads
      "c156 -> c136 [label=\"index row 17\"]",             // the index rows
      "c22 -> c29 [label=\"map row 5\"]",                  // the map rows
      "c22 -> c23 [label=\"any other row\"]",
      "c30 -> c167 [label=\"play\"]",                      // an item page's first button
      "c163 -> c164 [label=\"N\"]",                        // N goes on
      "c166 -> c10 [label=\"N\"]",                         // to the index at a sequence's end
      "c8 -> c3 [label=\"N\"]",                            // command 8's N is its return command
      "c163 -> c14 [label=\"end\"",                        // the end runs the return command
      "c163 -> c10 [label=\"I\"]",
      "c163 -> c3 [label=\"M\"]",
      "c163 -> c157 [label=\"Q\"]",
      "c19 -> c18 [label=\"N at the end mark, I, end\"]",  // the question player
      "c158 -> c157 [label=\"Timer2, 3 s\"]",
  };
  for (const char* e : edges) EXPECT_TRUE(Contains(dot, e)) << e;
  // A "QM" segment has no I or N route.
  EXPECT_FALSE(Contains(dot, "c2 -> c10 [label=\"I\"]"));
  EXPECT_FALSE(Contains(dot, "c2 -> c3 [label=\"N\"]"));
  // Nodes name their pictures and text files.
  EXPECT_TRUE(Contains(dot, "c11 [label=\"11 item page\\nm2s0a.bmp / m2s0a_h.bmp\\ni001.txt\""));
  EXPECT_TRUE(Contains(dot, "c18 [label=\"18 questions screen\\nm3s.bmp / m3s_h.bmp\\nQuestn.txt\\nQMap.txt\""));
}

TEST(TitleMap, CommandsNothingReachesAreListed) {
  auto map = tavro::app::BuildTitleMap();
  auto unreachable = [&](int32_t c) {
    return std::find(map.unreachable.begin(), map.unreachable.end(), c) != map.unreachable.end();
  };
  // 9 is run by no screen; 37, 55 and 148 are pages no segment returns to; 66 is the item
  // page without an index row, so 188, played only from it, is never reached either.
  for (int32_t c : {9, 37, 55, 66, 148, 188}) EXPECT_TRUE(unreachable(c)) << c;
  for (int32_t c : {1, 2, 3, 19, 22, 38, 155, 156, 157, 158, 172, 189, 252}) EXPECT_FALSE(unreachable(c)) << c;
  EXPECT_TRUE(Contains(map.dot, "//   188 video 22022-24511\n"));
  EXPECT_EQ(map.unreachable.size(), map.unreachable_names.size());
}

TEST(TitleMap, GraphvizReadsIt) {
#ifdef _WIN32
  GTEST_SKIP() << "Graphviz is not built for Windows here; the map's text is the same on every system";
#endif
  const tavro::testing::TempDir dir("tavro_map");
  dir.Write("map.dot", tavro::app::BuildTitleMap().dot);
  // sfdp: Graphviz's parser and a renderer, without the seconds dot's layout takes here.
  tavro::testing::ProgramRun sfdp;
  sfdp.argv = {"sfdp", "-Tsvg", dir.P("map.dot"), "-o", dir.P("map.svg")};
  const tavro::testing::RunResult r = tavro::testing::RunProgram(sfdp);
  EXPECT_EQ(r.status, 0) << r.err << " (graphviz is in scripts/tavro's packages)";
  EXPECT_GT(std::filesystem::file_size(dir / "map.svg"), 10000u);
}

}  // namespace
