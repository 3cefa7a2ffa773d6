// The recipe that builds every screen and page from its row of the catalogue.
#pragma once

#include <cstdint>
#include <functional>

#include "title/nav/catalogue.h"

namespace tavro::platform {
class TForm;
}
namespace tavro::screen {
class Screen;
class Hotspots;
}  // namespace tavro::screen
namespace tavro::text {
class TextPanel;
}

namespace tavro::nav {

class Dispatcher;

// What a screen build works on.
struct ScreenParts {
  platform::TForm& form;
  screen::Screen& screen;
  screen::Hotspots& hotspots;
  text::TextPanel& panel;
  // The questions screen reads the question map at this point of its build.
  std::function<void()> ReadQuestionMap;
  // Told, with the screen's name, once a new screen has been wiped in.
  std::function<void(const char* name)> ScreenShown;
};

void BuildScreen(const ScreenSpec& desc, ScreenParts& parts);
// An item page with text (template "m2s0a").
void ShowTextPage(const TextPageSpec& page, ScreenParts& parts);
// A continuation page (template "m2s0b").
void ShowContinuationPage(int32_t FirstCommand, ScreenParts& parts);

// Enters every screen and page of the catalogue in the command table.
void RegisterScreens(Dispatcher& dispatcher, ScreenParts& parts);

}  // namespace tavro::nav
