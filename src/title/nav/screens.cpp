/*
 * Turns catalogue rows into visible screens, and enters one closure per row in the dispatcher's
 * table so that a command number builds its screen. The order of a build matters: the background
 * must be loaded before the wipe draws it, and the old hotspots must be cleared before new ones
 * are added. The closures keep a reference to ScreenParts, which must therefore outlive the table.
 */
#include "title/nav/screens.h"

#include "forms/form.h"
#include "title/nav/dispatcher.h"
#include "title/screen/hotspots.h"
#include "title/screen/screen.h"
#include "title/text/text_panel.h"

namespace tavro::nav {
namespace {

void AddButton(ScreenParts& p, const platform::TRect& r, int32_t command) { p.hotspots.AddHotspot(r, r, r, command); }

// PanelKind::None matches neither branch, so the null file name of such a row is never passed on.
void ShowPanel(ScreenParts& p, PanelKind kind, const char* file) {
  if (kind == PanelKind::Navy) p.panel.ShowTextNavy(file);
  else if (kind == PanelKind::List) p.panel.ShowTextList(file);
}

void Shown(ScreenParts& p, const char* name) {
  // The callback is optional, and calling an empty std::function would throw.
  if (p.ScreenShown) p.ScreenShown(name);
}

// The pages' end: the normal pointer, shown at once by the nudge.
void PointerDefault(ScreenParts& p) {
  p.form.SetCursor(platform::crDefault);
  p.screen.NudgeCursor();
}

}  // namespace

void BuildScreen(const ScreenSpec& s, ScreenParts& p) {
  if (s.ResetFirst) p.screen.ResetScreen();
  p.screen.LoadBackground(s.Background);
  p.screen.WipeAcross();
  Shown(p, s.Name);
  p.hotspots.ClearHotspots();  // only now: the old buttons live on while the wipe runs
  p.screen.LoadHighlight(s.Highlight);
  for (const HotspotSpec& h : s.Hotspots) AddButton(p, h.Rect, h.Command);
  if (s.ReadsQuestionMap && p.ReadQuestionMap) p.ReadQuestionMap();
  ShowPanel(p, s.Panel, s.TextFile);
  switch (s.Pointer) {
    case PointerAtEnd::Default:
      PointerDefault(p);
      break;
    case PointerAtEnd::Hidden:
      // The wipe has set the image's cursor back to crDefault, so it has to be hidden again here,
      // along with the form's.
      p.form.SetImageCursor(platform::crNone);
      p.form.SetCursor(platform::crNone);
      p.screen.NudgeCursor();
      break;
    case PointerAtEnd::Untouched:
      // The form's cursor stays as the build found it.
      break;
  }
}

void ShowTextPage(const TextPageSpec& page, ScreenParts& p) {
  p.screen.ResetScreen();
  p.screen.LoadBackground(kTextPageBackground);
  p.screen.WipeAcross();
  Shown(p, "item page");
  p.hotspots.ClearHotspots();
  p.screen.LoadHighlight(kTextPageHighlight);
  AddButton(p, kTextPageButtons[0], page.FirstCommand);
  AddButton(p, kTextPageButtons[1], 10);
  AddButton(p, kTextPageButtons[2], 3);
  p.panel.ShowTextNavy(page.TextFile);
  PointerDefault(p);
}

void ShowContinuationPage(int32_t FirstCommand, ScreenParts& p) {
  p.screen.ResetScreen();
  p.screen.LoadBackground(kContinuationBackground);
  p.screen.WipeAcross();
  Shown(p, "continuation page");
  p.hotspots.ClearHotspots();
  p.screen.LoadHighlight(kContinuationHighlight);
  AddButton(p, kContinuationPageButtons[0], FirstCommand);
  AddButton(p, kContinuationPageButtons[1], 10);
  AddButton(p, kContinuationPageButtons[2], 3);
  PointerDefault(p);
}

void RegisterScreens(Dispatcher& d, ScreenParts& p) {
  // s refers to the catalogue row itself, so the closure holds that row and not a loop copy; the
  // tables must stay in place while commands can run. A command number listed twice would keep the
  // later body.
  for (const ScreenSpec& s : MenuScreens()) d.SetBody(s.Command, [&s, &p] { BuildScreen(s, p); });
  for (const TextPageSpec& page : TextPages()) d.SetBody(page.Command, [&page, &p] { ShowTextPage(page, p); });
  for (const ContinuationPageSpec& c : ContinuationPages()) {
    // Copied out so that this closure needs nothing from the row later.
    int32_t first = c.FirstCommand;
    d.SetBody(c.Command, [first, &p] { ShowContinuationPage(first, p); });
  }
}

}  // namespace tavro::nav
