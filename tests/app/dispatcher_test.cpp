// The command dispatcher and the two selection jumps.
#include <gtest/gtest.h>

#include "replay/trace.h"
#include "title/nav/dispatcher.h"
#include "title_fixture.h"

namespace tavro::testing {
namespace {

// Checks command dispatch at two levels. The first test uses the whole title: a number without a
// body must change only the current command and the trace, leaving hotspots and picture alone. The
// second uses a bare dispatcher whose bodies record their numbers, to see which command each index
// or map tag opens.
TEST_F(TitleTest, NumbersWithoutABodyOnlyBecomeTheCurrentCommand) {
  Start();
  Advance(185);  // on the main menu
  const auto frame = backend.last_frame();
  const int hotspots = form().hotspots.HotspotCount;
  for (int32_t n : {0, 17, 39, 40, 159, 160, 212, 253, -1, 1000}) {
    trace.ClearLines();
    form().RunCommand(n);
    EXPECT_EQ(form().dispatcher.CurrentCommand, n);
    EXPECT_EQ(trace.Lines(), std::vector<std::string>{"command " + std::to_string(n)});
    EXPECT_EQ(form().hotspots.HotspotCount, hotspots);
  }
  app->Present();
  EXPECT_EQ(backend.last_frame(), frame);
}

TEST(SelectionJumps, IndexAndMapEntriesChooseTheirCommand) {
  platform::Trace trace;
  nav::Dispatcher d(trace);
  std::vector<int32_t> ran;
  for (int32_t n = 0; n <= nav::kLastCommand; ++n) d.SetBody(n, [&ran, n] { ran.push_back(n); });
  // Tag 5 opens 36 from the index and 29 from the map. Tag 41 is past the index's end and opens
  // nothing there, while the map falls back to 23.
  struct Case {
    int32_t tag;
    int32_t index_opens;  // -1: nothing runs, the current command stays 156
    int32_t map_opens;
  } cases[] = {
      {0, 11, 24}, {1, 12, 25}, {3, 30, 27},  {5, 36, 29},     {6, 41, 23},      {17, 136, 23},
      {39, 96, 23}, {40, 147, 23}, {41, -1, 23}, {43, -1, 23}, {-1, -1, 23}, {INT32_MIN, -1, 23},
  };
  for (const auto& c : cases) {
    ran.clear();
    // Gives every row the same known current command, so a jump that does nothing still leaves 156
    // behind.
    d.RunCommand(156);
    nav::OpenIndexEntry(d, c.tag);
    if (c.index_opens < 0) {
      EXPECT_EQ(ran, std::vector<int32_t>{156}) << c.tag;
      EXPECT_EQ(d.CurrentCommand, 156);
    } else {
      EXPECT_EQ(ran, (std::vector<int32_t>{156, c.index_opens})) << c.tag;
      EXPECT_EQ(d.CurrentCommand, c.index_opens);
    }
    ran.clear();
    nav::OpenMapEntry(d, c.tag);
    EXPECT_EQ(ran, std::vector<int32_t>{c.map_opens}) << c.tag;
  }
}

}  // namespace
}  // namespace tavro::testing
