// The hotspot table of the current screen, the hit test, the highlight and the two mouse
// handlers of Image1.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "platform/events.h"
#include "platform/geometry.h"

namespace tavro::platform {
class TForm;
class TMediaPlayer;
}  // namespace tavro::platform

namespace tavro::screen {

class Screen;

struct THotspot {
  platform::TRect HitRect;     // where the hit test looks
  platform::TRect DrawRect;    // where the highlight is drawn and later restored
  platform::TRect SourceRect;  // the part of HighlightBitmap drawn there
  int32_t Command = 0;
};

class Hotspots {
 public:
  static constexpr int kCapacity = 41;

  Hotspots(Screen& screen, platform::TForm& form, platform::TMediaPlayer& click);

  // Runs a command (the dispatcher's RunCommand); set by the form.
  std::function<void(int32_t)> RunCommand;

  void ClearHotspots() { HotspotCount = 0; }
  // Appends an entry and returns its index; a full table refuses it and returns -1.
  int AddHotspot(const platform::TRect& HitRect, const platform::TRect& DrawRect, const platform::TRect& SourceRect,
                 int32_t Command);
  // The command of the first hotspot whose HitRect strictly contains (X, Y), or 0. A hit
  // sets HitIndex and starts the click sound.
  int32_t FindHotspot(int32_t X, int32_t Y);
  void HighlightHotspot();
  void UnhighlightHotspot();

  void Image1MouseDown(platform::MouseButton Button, int32_t X, int32_t Y);
  void Image1MouseUp(platform::MouseButton Button, int32_t X, int32_t Y);

  std::array<THotspot, kCapacity> Table{};
  int HotspotCount = 0;
  // Kept across ClearHotspots: it may name an entry the new screen has not registered.
  int HitIndex = 0;

 private:
  Screen& screen_;
  platform::TForm& form_;
  platform::TMediaPlayer& click_;
};

}  // namespace tavro::screen
