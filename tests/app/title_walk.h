// One walk through every kind of screen, by keyboard and by game controller: the main menu,
// a section and its text screen, the index and an item page with its rows and segments, an
// error's message box, the questions with a chain of segments, and the closing screen.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "backend/pad.h"
#include "title/nav/catalogue.h"
#include "title_fixture.h"

namespace tavro::testing {

struct WalkStep {
  std::vector<int> keys;
  std::vector<platform::PadButton> pad;
};

inline const std::vector<WalkStep>& TitleWalk() {
  using D = platform::PadButton;
  const int tab = platform::kKeyTab, enter = platform::kKeyEnter, down = platform::kKeyDown;
  static const std::vector<WalkStep> walk = {
      {{tab, tab, tab, tab, tab, enter}, {D::DPadDown, D::DPadLeft, D::DPadDown, D::A}},  // the section screen
      {{tab, enter}, {D::DPadUp, D::A}},                                       // its first text screen
      {{tab, tab, enter}, {D::DPadDown, D::DPadRight, D::A}},                  // the main menu
      {{tab, tab, tab, tab, enter}, {D::DPadDown, D::DPadDown, D::A}},  // the index
      {{down, down, down, tab, enter},                                         // its third entry
       {D::DPadUp, D::DPadUp, D::DPadDown, D::DPadDown, D::DPadDown, D::DPadLeft, D::A}},
      {{down, platform::kKeyPageDown, platform::kKeyPageUp, tab, platform::kKeySpace},  // the page's rows, its segments
       {D::DPadUp, D::DPadUp, D::DPadDown, D::RightShoulder, D::LeftShoulder, D::DPadLeft, D::A}},
      {{tab, tab, enter}, {D::DPadDown, D::DPadRight, D::A}},  // the index: the main menu
      {{tab, tab, tab, tab, tab, tab, tab, enter, platform::kKeyEscape},  // help: its text is missing
       {D::DPadDown, D::DPadDown, D::DPadDown, D::DPadRight, D::A, D::B}},
      // The error left the pointer guard up: the first release only lifts it (as a click's).
      {{tab, enter, enter}, {D::DPadUp, D::A, D::A}},                              // help: the main menu
      {{tab, tab, tab, enter}, {D::DPadDown, D::DPadRight, D::A}},  // the questions
      {{down, down, tab, enter},                                                   // the second: a chain
       {D::DPadUp, D::DPadUp, D::DPadDown, D::DPadDown, D::DPadLeft, D::A}},
      {{platform::kKeyShiftTab, platform::kKeyShiftTab, enter}, {D::DPadDown, D::DPadRight, D::A}},  // the main menu
      {{platform::kKeyShiftTab, enter}, {D::DPadDown, D::DPadRight, D::DPadDown, D::A}},  // closing
  };
  return walk;
}

// The commands the walk runs.
inline const std::vector<int>& TitleWalkCommands() {
  static const std::vector<int> commands{4, 5, 3, 10, 156, 13, 163, 164, 165, 166, 10, 3, 20, 3, 18, 19, 18, 3, 158, 157};
  return commands;
}

class TitleWalkTest : public TitleTest {
 protected:
  // Walks a fresh title to its end; `deliver` queues a step's input on the headless backend
  // (a step's input is handled together: a message box it opens takes the next of it).
  // The whole trace.
  std::vector<std::string> Walk(const std::function<void(const WalkStep&)>& deliver) {
    Build();
    Start();
    Advance(185);  // the opening video ends by itself: the main menu
    trace.ClearLines();
    for (const auto& s : nav::MenuScreens())
      if (s.Command == 20) RemoveFile(std::string("txtfiles/") + s.TextFile);
    // The page's segment and the two after it go on with N; the questions' chain too.
    video.results = {'N', 'N', 'N', 'N', 'N', 'N'};
    for (const WalkStep& s : TitleWalk()) {
      deliver(s);
      app->ProcessPending();
    }
    Advance(3000);
    EXPECT_TRUE(app->Terminated());
    return trace.Lines();
  }
  void QueueKey(int key) {
    platform::Event e;
    e.type = platform::EventType::Key;
    e.key = key;
    backend.Push(e);
  }
  std::vector<std::string> KeyboardWalk() {
    return Walk([this](const WalkStep& s) {
      for (int k : s.keys) QueueKey(k);
    });
  }
};

}  // namespace tavro::testing
