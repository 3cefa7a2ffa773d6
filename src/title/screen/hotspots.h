// The hotspot table of the current screen, the hit test, the highlight and the two mouse
// handlers of Image1.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "backend/events.h"
#include "base/geometry.h"
#include "forms/spatial_focus.h"

namespace tavro::platform {
class Surface;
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

  void ClearHotspots() {
    HotspotCount = 0;
    focus_ = -1;
  }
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

  // Keyboard focus. Its stops are the hotspots in reading order (TabOrder), then one stop
  // after them, the text panel, while PanelStop says there is one. A new picture on the
  // window drops the focus.
  std::function<bool()> PanelStop;
  // Tab and Shift+Tab: the next or the previous stop, wrapping around; from no focus, the
  // first or the last.
  void MoveFocus(bool backward);
  // The hotspots whose rectangle holds a point a press could hit, as a reader meets them:
  // line by line from the top, each line from the left.
  std::vector<int> TabOrder() const;
  // The panel stop's rectangle on the window, for moves by place; set by the form.
  std::function<platform::TRect()> PanelBounds;
  // A game controller's direction: the nearest stop that way, by the stops' rectangles
  // (platform::NearestStop), measured from the focused stop's rectangle or, with
  // from_centre, from its centre alone; from no focus, the first stop, as Tab. False when
  // no stop lies that way (the focus stays).
  bool MoveFocusToward(platform::FocusDirection direction, bool from_centre = false);
  // The hotspot that holds the focus, or -1.
  int FocusedHotspot() const;
  bool PanelFocused() const;
  // The focused stop's place among the stops the focus can reach, from 1, with their
  // number in `stops`; 0 when no stop has the focus.
  int FocusPlace(int* stops) const;
  // Told when the focus has moved (Tab, Shift+Tab, a game controller's direction).
  std::function<void()> OnFocusMoved;
  // Enter and Space: a press and a release of the left button at the focused hotspot's
  // centre, through the mouse handlers, each step handled as its own event would be.
  void ClickFocused();
  // The focused hotspot as the window shows it: its highlight, and a dotted frame inside.
  void PaintFocus(platform::Surface& out) const;

 private:
  bool Reachable(int index) const;
  // The stop that holds the focus (-1 none, HotspotCount the panel).
  int FocusStop() const;
  void SetFocusStop(int stop);

  Screen& screen_;
  platform::TForm& form_;
  platform::TMediaPlayer& click_;
  int focus_ = -1;
  uint64_t focus_picture_ = 0;  // the screen's picture count when the focus was set
};

}  // namespace tavro::screen
