// What the title says: a keyboard walk with speech on, F2, and speech left off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "title_fixture.h"

namespace tavro::testing {
namespace {

using namespace platform;

class SpeechTest : public TitleTest {
 protected:
  // A fresh title on the main menu.
  void Restart(bool speech) {
    options.speech = speech;
    OnMainMenu();
  }
  void Key(int code) { PushKey(code); }
  // The "say" lines of what the keys given caused.
  std::vector<std::string> SaidAfter(const std::vector<int>& keys) {
    trace.ClearLines();
    for (int k : keys) Key(k);
    app->ProcessPending();
    return Traced("say");
  }
};

TEST_F(SpeechTest, AKeyboardWalkSaysEachStopPanelRowBoxAndScreenOnce) {
  Restart(true);
  EXPECT_EQ(Traced("say"), (std::vector<std::string>{"splash screen", "main menu"}));
  const std::string missing_index = "Cannot open file " + Root() + "/txtfiles/index2.txt. OK";
  struct Step {
    const char* what;
    std::vector<int> keys;
    std::vector<std::string> said;
    std::function<void()> before;
  } steps[] = {
      // The main menu's buttons in reading order: video, map list, questions, index, section, ...
      {"the first button", {kKeyTab}, {"video, 1 of 8"}, {}},
      {"on to the section button", {kKeyTab, kKeyTab, kKeyTab, kKeyTab},
       {"map list screen, 2 of 8", "questions screen, 3 of 8", "index screen, 4 of 8", "section screen, 5 of 8"}, {}},
      {"the section screen", {kKeyEnter}, {"section screen"}, {}},
      {"its first button, with the text's heading", {kKeyTab}, {"text screen: velmor.txt, 1 of 4"}, {}},
      {"the text screen and its panel", {kKeyEnter}, {"text screen", "velmor.txt. second. third"}, {}},
      {"Down onto the first row", {kKeyDown}, {"velmor.txt"}, {}},
      {"Down onto the second", {kKeyDown}, {"second"}, {}},
      {"Down at the last but one row", {kKeyDown}, {"third"}, {}},
      {"Down at the last row says nothing", {kKeyDown}, {}, {}},
      {"Up", {kKeyUp}, {"second"}, {}},
      {"R reads on from the selected row", {'R'}, {"second", "third"}, {}},
      {"Escape silences", {kKeyEscape}, {}, {}},
      {"Shift+Tab from no focus: the panel", {kKeyShiftTab}, {"text panel, 3 of 3"}, {}},
      {"the main menu button", {kKeyShiftTab}, {"main menu, 2 of 3"}, {}},
      {"the main menu", {kKeyEnter}, {"main menu"}, {}},
      {"to the index button", {kKeyTab, kKeyTab, kKeyTab, kKeyTab},
       {"video, 1 of 8", "map list screen, 2 of 8", "questions screen, 3 of 8", "index screen, 4 of 8"}, {}},
      {"the index and its list", {kKeyEnter}, {"index screen", "index2.txt. second. third"}, {}},
      {"its first entry", {kKeyDown}, {"index2.txt"}, {}},
      {"the button that opens it", {kKeyTab}, {"item page: i001.txt, 1 of 3"}, {}},
      {"the item page and its text", {kKeyEnter}, {"item page", "i001.txt. second. third"}, {}},
      // Row 0 keeps the selected look the index gave it: Down goes on from there.
      {"its rows", {kKeyDown, kKeyDown}, {"second", "third"}, {}},
      {"its buttons", {kKeyTab, kKeyTab}, {"video, 1 of 4", "index screen, 2 of 4"}, {}},
      // (The item page's rows moved the selection value to 2: the index now leads to i003.)
      // The index's text is gone: the screen is built up to its panel, and the error's box
      // speaks (Enter, queued behind, answers it).
      {"a message box", {kKeyEnter, kKeyEnter}, {"index screen", missing_index},
       [this] { RemoveFile("txtfiles/index2.txt"); }},
      {"the index without its panel", {kKeyTab, kKeyTab}, {"item page: i003.txt, 1 of 2", "main menu, 2 of 2"}, {}},
      // The first release only lifts the pointer guard the failed build left behind.
      {"the main menu again", {kKeyEnter, kKeyEnter}, {"main menu"}, {}},
      {"its last button", {kKeyShiftTab}, {"exit, 8 of 8"}, {}},
      {"the closing screen", {kKeyEnter}, {"closing screen"}, {}},
  };
  for (const Step& s : steps) {
    if (s.before) s.before();
    EXPECT_EQ(SaidAfter(s.keys), s.said) << s.what;
  }
  // A screen's name and its panel's first rows queue; everything else interrupts, and
  // Escape stops the speech output.
  const auto& log = backend.speech.log;
  auto at = [&](const std::string& entry) { return std::find(log.begin(), log.end(), entry) != log.end(); };
  EXPECT_TRUE(at("say text screen"));
  EXPECT_TRUE(at("queue velmor.txt. second. third"));
  EXPECT_TRUE(at("say second"));
  EXPECT_TRUE(at("queue third"));
  EXPECT_TRUE(at("stop"));
  EXPECT_EQ(backend.speech_opens(), 1);
}

TEST_F(SpeechTest, F2SwitchesSpeechOnAndOffAndSaysSo) {
  Restart(false);
  EXPECT_TRUE(Traced("say").empty());
  EXPECT_TRUE(SaidAfter({kKeyTab}).empty());
  EXPECT_EQ(backend.speech_opens(), 0) << "speech output is opened only when speech is asked for";
  EXPECT_EQ(SaidAfter({kKeyF2, kKeyTab}), (std::vector<std::string>{"speech on", "map list screen, 2 of 8"}));
  EXPECT_EQ(SaidAfter({kKeyF2, kKeyTab}), (std::vector<std::string>{"speech off"}));
  EXPECT_EQ(SaidAfter({kKeyF2}), (std::vector<std::string>{"speech on"}));
  EXPECT_EQ(backend.speech_opens(), 1);
  // Ctrl silences in every loop and reaches nothing else.
  backend.speech.log.clear();
  EXPECT_TRUE(SaidAfter({kKeyCtrl}).empty());
  EXPECT_EQ(backend.speech.log, (std::vector<std::string>{"stop"}));
}

TEST_F(SpeechTest, WithoutASpeechOutputTheTitleGoesOnAndStillTracesWhatItWouldSay) {
  backend.speech_available = false;
  Restart(true);
  EXPECT_EQ(SaidAfter({kKeyTab}), (std::vector<std::string>{"video, 1 of 8"}));
  EXPECT_TRUE(backend.speech.log.empty());
}

}  // namespace
}  // namespace tavro::testing
