// The current screen's two pictures, their loading by base name, the two wipes that
// reveal a new background strip by strip, the panel reset and the pointer nudge.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/surface.h"

namespace tavro::platform {
class Application;
class TForm;
}  // namespace tavro::platform

namespace tavro::screen {

// The wipe's pace: 630 steps across in about half a second, the same step time down.
inline constexpr int64_t kWipeStepUs = 794;
inline constexpr int kWipeAcrossSteps = 630;
inline constexpr int kWipeDownSteps = 470;
inline constexpr int kStripSize = 10;

class Screen {
 public:
  Screen(platform::Application& app, platform::TForm& form);

  // The folder of the pictures (ImageDir), set at start-up.
  std::string ImageDir;
  // Hides the text panel (ScrollBox1.Visible := false); set by the form.
  std::function<void()> HideTextPanel;

  // Start-up creates both pictures empty; the exit releases them.
  void CreateBitmaps();
  void ReleaseBitmaps();
  bool BitmapsExist() const { return BackBitmap != nullptr; }

  // Load ImageDir + Name + ".bmp" into BackBitmap / HighlightBitmap. A missing or damaged
  // file raises the platform's error and leaves the picture as it was.
  void LoadBackground(const std::string& Name);
  void LoadHighlight(const std::string& Name);

  void WipeAcross();
  void WipeDown();
  void ResetScreen();
  void NudgeCursor();

  std::unique_ptr<platform::Surface> BackBitmap;
  std::unique_ptr<platform::Surface> HighlightBitmap;

  // Strip copies made by wipes since start-up (tests read it).
  int64_t StripsDrawn() const { return strips_drawn_; }
  // Counts the wipes begun: each brings a new picture onto the window.
  uint64_t PictureCount() const { return pictures_; }

 private:
  // Copies strips 0..steps-1 of BackBitmap onto the window at the wipe's pace.
  void Sweep(int steps, bool across);
  void Load(std::unique_ptr<platform::Surface>& into, const std::string& Name, const char* trace_word);

  platform::Application& app_;
  platform::TForm& form_;
  int64_t strips_drawn_ = 0;
  uint64_t pictures_ = 0;
};

}  // namespace tavro::screen
