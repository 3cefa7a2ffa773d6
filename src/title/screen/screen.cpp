/*
 * Loads a screen's two pictures and reveals the background on the window strip by strip, at a pace
 * set by the clock. Loading alone shows nothing: a wipe copies BackBitmap to the window and then
 * hands it to the image, so the background has to be loaded first.
 */
#include "title/screen/screen.h"

#include <algorithm>

#include "formats/bmp.h"
#include "forms/application.h"
#include "forms/form.h"

namespace tavro::screen {

using platform::TRect;

Screen::Screen(platform::Application& app, platform::TForm& form) : app_(app), form_(form) {}

void Screen::CreateBitmaps() {
  BackBitmap = std::make_unique<platform::Surface>();
  HighlightBitmap = std::make_unique<platform::Surface>();
}

void Screen::ReleaseBitmaps() {
  HighlightBitmap.reset();
  BackBitmap.reset();
}

void Screen::Load(std::unique_ptr<platform::Surface>& into, const std::string& Name, const char* trace_word) {
  app_.GetTrace().Line(std::string(trace_word) + " " + Name);
  // Read before the old surface is touched, so an exception here leaves the previous picture in
  // place.
  platform::Surface picture = platform::LoadBmpFile(ImageDir + Name + ".bmp");
  // After ReleaseBitmaps there is no surface to fill; otherwise the existing one keeps its address
  // and only its contents change.
  if (!into) into = std::make_unique<platform::Surface>();
  *into = std::move(picture);
}

void Screen::LoadBackground(const std::string& Name) { Load(BackBitmap, Name, "background"); }
void Screen::LoadHighlight(const std::string& Name) { Load(HighlightBitmap, Name, "highlight"); }

void Screen::Sweep(int steps, bool across) {
  static const platform::Surface kEmpty;
  const platform::Surface& from = BackBitmap ? *BackBitmap : kEmpty;
  ++pictures_;
  // The strips are drawn in order straight onto the window; each display frame shows the
  // ones whose time has come, and the wait between frames sleeps.
  const int64_t start = app_.NowUs();
  int k = 0;
  while (k < steps) {
    // The number of strips due by now, with the first due at once. If a step took 1000 us, 2500 us
    // would give 3, so strips 0 to 2 are drawn; a slow frame catches up by drawing several.
    const int64_t due = std::min<int64_t>(steps, (app_.NowUs() - start) / kWipeStepUs + 1);
    for (; k < due; ++k) {
      TRect r = across ? TRect{k, 0, k + kStripSize, platform::kWindowHeight}
                       : TRect{0, k, platform::kWindowWidth, k + kStripSize};
      form_.Canvas().CopyRect(r, from, r);
      ++strips_drawn_;
    }
    form_.CanvasChanged();
    app_.Present();
    if (k < steps) {
      // Sleeps about 16,666 us, or less when the wipe's end comes sooner.
      const int64_t next_frame = app_.NowUs() + 1'000'000 / 60;
      const int64_t last_step = start + int64_t{steps} * kWipeStepUs;
      app_.GetBackend().SleepUs(std::min(next_frame, last_step) - app_.NowUs());
    }
  }
}

void Screen::WipeAcross() {
  form_.SetImageCursor(platform::crNone);
  Sweep(kWipeAcrossSteps, true);
  // A repaint already pending must not draw the old picture over the new one.
  form_.ValidateRect(nullptr);
  // The sweep drew on the canvas only; the image needs the picture too for later repaints.
  form_.AssignImagePicture(BackBitmap ? *BackBitmap : platform::Surface());
  form_.SetImageCursor(platform::crDefault);
}

void Screen::WipeDown() {
  form_.SetImageCursor(platform::crNone);
  Sweep(kWipeDownSteps, false);
  form_.AssignImagePicture(BackBitmap ? *BackBitmap : platform::Surface());
  form_.SetImageCursor(platform::crDefault);
}

void Screen::ResetScreen() {
  // Hidden first, so that the repaint below covers the panel's place.
  if (HideTextPanel) HideTextPanel();
  form_.RepaintImage();
  app_.Present();
}

void Screen::NudgeCursor() {
  platform::TPoint p = form_.CursorPos();
  // The pointer is not moved back: each call leaves it one pixel lower, from (100, 200) to (100,
  // 201).
  form_.SetCursorPos({p.x, p.y + 1});
}

}  // namespace tavro::screen
