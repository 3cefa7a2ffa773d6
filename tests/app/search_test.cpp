// The search across the title's texts: what it finds, how a hit opens its page, and the box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "title/search/title_search.h"
#include "title_fixture.h"

namespace tavro::testing {
namespace {

using namespace platform;

// The fixture lays three pages holding "creme" among the title's texts, opens the main menu, and
// then drives the search box through queued events alone. Search does one whole round: it opens
// the box, types, takes a copy of the box's state and sends the closing keys. The tests compare
// that copy with what the title shows and traces afterwards.
class SearchTest : public TitleTest {
 protected:
  void SetUp() override {
    TitleTest::SetUp();
    // Code page 1252: "Crème Brûlée" as its heading.
    WriteFile("txtfiles/i002.txt", "LINES=2\r\n*****\r\nCr\xE8me Br\xFBl\xE9" "e\r\n*****\r\nA pudding.\r\n*****\r\n");
    // A row the header does not show holds the word too: it is not found.
    WriteFile("txtfiles/i003.txt",
              "LINES=4\r\n*****\r\nValley\r\n*****\r\none\r\n*****\r\ntwo\r\n*****\r\nthe CREME of it\r\n*****\r\n"
              "creme, hidden\r\n*****\r\n");
    // A long list whose row 25 is out of view when it opens.
    std::string index = "LINES=30\r\nBOXHEIGHT=200\r\nCELLHEIGHT=40\r\n*****\r\n";
    // Only row 25 holds the word. With cells 40 high in a box 200 high about five rows show at
    // once, so the row can be seen only after scrolling.
    for (int k = 0; k < 30; ++k) index += (k == 25 ? std::string("Creme store") : "entry " + std::to_string(k)) + "\r\n*****\r\n";
    WriteFile("txtfiles/index2.txt", index);
    OnMainMenu();
    trace.ClearLines();
  }
  void Key(int code) { PushKey(code); }
  // The whole text goes in as a single event, its bytes unchanged, so a test can also send broken
  // UTF-8 or a zero byte.
  void Type(const std::string& text) {
    Event e;
    e.type = EventType::Text;
    e.text = text;
    backend.Push(e);
  }
  // Opens the box, types `query`, and keeps what the box shows once the typing is handled;
  // then the keys in `then`.
  std::optional<SearchBoxState> Search(const std::string& query, const std::vector<int>& then,
                                       const std::function<void()>& meanwhile = {}) {
    std::optional<SearchBoxState> shown;
    backend.on_wait = [&] {
      // The first wait with an open box takes the copy; `shown` then keeps later waits from
      // sending the keys again. The keys are pushed here and not queued with the query, because
      // Escape or Enter would close the box before it was copied.
      if (!shown && app->CurrentSearch()) {
        shown = app->CurrentSearch();
        if (meanwhile) meanwhile();
        for (int k : then) Key(k);
      }
    };
    Key(kKeyCtrlF);
    Type(query);
    app->ProcessPending();
    // The hook holds references to this call's locals, so it must be gone before the function
    // returns.
    backend.on_wait = nullptr;
    return shown;
  }
};

TEST_F(SearchTest, FindsEveryShownPageOnceCaseAndAccentsAside) {
  auto box = Search("cr\xC3\x88ME", {kKeyEscape});  // "crÈME" typed
  ASSERT_TRUE(box);
  ASSERT_EQ(box->hits.size(), 3u);
  EXPECT_EQ(box->hits[0].heading, "index screen");
  EXPECT_EQ(box->hits[0].line, "Creme store");
  EXPECT_EQ(box->hits[1].heading, "Crème Brûlée");
  EXPECT_EQ(box->hits[1].line, "Crème Brûlée");
  // The mark counts bytes of the UTF-8 line: "Crème" takes 6 of them, one more than its letters.
  // In "the CREME of it" below, the mark begins at 4 and is 5 long.
  EXPECT_EQ(box->hits[1].line.substr(box->hits[1].mark_begin, box->hits[1].mark_length), "Crème");
  EXPECT_EQ(box->hits[2].heading, "Valley");
  EXPECT_EQ(box->hits[2].line.substr(box->hits[2].mark_begin, box->hits[2].mark_length), "CREME");
  EXPECT_EQ(box->selected, 0);
  EXPECT_EQ(Traced("search"), (std::vector<std::string>{"cr\xC3\x88ME"}));
  EXPECT_EQ(Traced("found"), (std::vector<std::string>{"3"}));
}

TEST_F(SearchTest, EnterOpensTheHitsPageByItsCommandWithTheRowSelectedAndInView) {
  auto box = Search("creme", {kKeyEnter});
  ASSERT_TRUE(box);
  EXPECT_EQ(Commands(), (std::vector<int>{10}));
  const auto& panel = form().panel;
  ASSERT_TRUE(panel.Visible());
  EXPECT_EQ(panel.SelectedRow(), 25);
  EXPECT_EQ(panel.Tag(), 25) << "selected as a click selects it";
  const int64_t top = panel.TextRows()[25].Panel->Top;  // in the box's view
  EXPECT_GT(panel.ScrollBox1.VertPosition(), 0);
  EXPECT_GE(top, 0);
  EXPECT_LE(top + panel.CellHeight(), panel.ScrollBox1.Height());

  trace.ClearLines();
  // The first hit is selected when the box opens, so two steps down reach the third. Its rows
  // count from 0 with the heading as row 0: Valley, one, two, the CREME of it.
  Search("creme", {kKeyDown, kKeyDown, kKeyEnter});  // the third hit: page 13, row 3
  EXPECT_EQ(Commands(), (std::vector<int>{13}));
  EXPECT_EQ(form().panel.SelectedRow(), 3);
}

TEST_F(SearchTest, EscapeLeavesTheScreenAsItWas) {
  Key(kKeyTab);  // a focused button, drawn lit
  app->ProcessPending();
  const Surface before = Frame();
  // The frame is compared while the box is open; without this, the equality below would also hold
  // for a box that was never drawn.
  auto box = Search("creme", {kKeyEscape}, [&] { EXPECT_NE(Frame(), before) << "the box shows inside the window"; });
  ASSERT_TRUE(box);
  EXPECT_FALSE(app->CurrentSearch());
  EXPECT_EQ(Frame(), before);
  EXPECT_TRUE(Commands().empty());
  EXPECT_EQ(form().hotspots.FocusedHotspot(), form().hotspots.TabOrder().front()) << "the focus is kept";
}

TEST_F(SearchTest, AnyQueryIsSafeAndAnUnreadableTextIsLeftOutWithItsReason) {
  WriteFile("txtfiles/velmor.txt", "LINES=many\r\n*****\r\ncreme\r\n*****\r\n");
  ::testing::internal::CaptureStderr();
  // The explicit length 3 keeps the zero byte and the "b" after it, which a plain literal would
  // lose.
  for (const std::string& q : {std::string("\xFF\xFE\x80"), std::string("a\0b", 3), std::string(300, 'e'),
                              std::string("\xE2\x82\xAC"), std::string("   ")}) {
    auto box = Search(q, {kKeyEscape});
    ASSERT_TRUE(box) << q;
    EXPECT_TRUE(box->hits.empty()) << q;
  }
  auto box = Search("creme", {kKeyEscape});
  // Taken before the assertion below, which could leave the test with stderr still captured.
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->hits.size(), 3u) << "velmor.txt, whose header the panel cannot read, is left out";
  EXPECT_NE(err.find("velmor.txt is left out of the search: 'many' is not a valid integer value"), std::string::npos) << err;
}

// Each byte of a page folds to exactly one byte, so Æ becomes "a" and not "ae", and a position in
// the folded text is the same position in the page. The query comes as UTF-8 and folds to the same
// letters, É from two bytes and the curly quote from three.
TEST(SearchFolding, FoldsCaseAccentsQuotesAndDashesByteForByte) {
  EXPECT_EQ(search::FoldCp1252("\xC9t\xE9 \xC6 \x8A\x9F \x92 \x96"), "ete a sy ' -");
  EXPECT_EQ(search::FoldQuery("\xC3\x89t\xC3\xA9 \xE2\x80\x99"), "ete '");
  EXPECT_EQ(search::FoldQuery("\xF0\x9F\x98\x80"), std::string(1, '\0')) << "outside the code page: matches nothing";
  EXPECT_EQ(search::FoldQuery("\xC3"), std::string(1, '\0')) << "a broken sequence";
}

}  // namespace
}  // namespace tavro::testing
