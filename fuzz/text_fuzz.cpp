// libFuzzer target for the text panel reader: the input is a text panel file, loaded as a
// list screen loads it on the headless backend; then every shown row is clicked and a
// frame is drawn. A load either succeeds or raises one of the platform's errors; a click
// on a shown row selects that row; anything else is a finding.
#include <cstdint>

#include "fuzz_util.h"
#include "backend/headless/headless_backend.h"
#include "base/errors.h"
#include "forms/application.h"
#include "forms/form.h"
#include "replay/trace.h"
#include "title/text/text_panel.h"

using namespace tavro;
using platform::EventType;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzz::ScratchDir dir("text");
  dir.Write("t.txt", data, size);

  // Everything is built afresh for each input, so no state carries over between inputs.
  platform::HeadlessBackend backend;
  platform::Trace trace;
  platform::Application app(backend, trace);
  platform::TForm form(app);
  app.SetMainForm(&form);
  text::TextPanel panel(form, trace);
  panel.TextDir = dir.Path() + "/";

  platform::Surface frame;
  try {
    panel.ShowTextList("t.txt");
  } catch (const platform::PlatformError&) {
    if (panel.Visible()) fuzz::Fail("a failed load made the panel visible");
    app.Compose(frame);
    return 0;
  }
  if (!panel.Visible()) fuzz::Fail("a load did not show the panel");
  if (panel.LastRow() < -1 || panel.LastRow() >= text::TextPanel::kRows) fuzz::Fail("LastRow out of range");

  for (int k = 0; k < text::TextPanel::kRows; ++k) {
    const auto p = panel.ScrollBox1.PrepareRowClick(k);
    if (!p) continue;
    if (k > panel.LastRow()) fuzz::Fail("a hidden row offered a click");
    backend.PushMouse(EventType::MouseDown, p->x, p->y);
    backend.PushMouse(EventType::MouseUp, p->x, p->y);
    app.ProcessPending();
    if (!platform::kWindowRect.ContainsPixel(p->x, p->y)) continue;  // the window never sees such a click
    const text::TextRow& row = panel.TextRows()[static_cast<size_t>(k)];
    if (panel.Tag() != row.Value) fuzz::Fail("a click on a row did not select its value");
    if (row.Panel->BevelOuter != text::TBevelCut::bvLowered) fuzz::Fail("a clicked row is not lowered");
  }
  app.Compose(frame);
  if (frame.Width() != platform::kWindowWidth || frame.Height() != platform::kWindowHeight)
    fuzz::Fail("the frame is not the window's size");
  return 0;
}
