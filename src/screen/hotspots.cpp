#include "screen/hotspots.h"

#include "platform/form.h"
#include "platform/media_player.h"
#include "screen/screen.h"

namespace tavro::screen {

Hotspots::Hotspots(Screen& screen, platform::TForm& form, platform::TMediaPlayer& click)
    : screen_(screen), form_(form), click_(click) {}

int Hotspots::AddHotspot(const platform::TRect& HitRect, const platform::TRect& DrawRect,
                         const platform::TRect& SourceRect, int32_t Command) {
  if (HotspotCount >= kCapacity) return -1;
  Table[static_cast<size_t>(HotspotCount)] = THotspot{HitRect, DrawRect, SourceRect, Command};
  return HotspotCount++;
}

int32_t Hotspots::FindHotspot(int32_t X, int32_t Y) {
  for (int i = 0; i < HotspotCount; ++i) {
    const platform::TRect& r = Table[static_cast<size_t>(i)].HitRect;
    if (r.Left < X && X < r.Right && r.Top < Y && Y < r.Bottom) {
      HitIndex = i;
      click_.Play();  // raises "No MCI device open" when the sound is not open
      return Table[static_cast<size_t>(i)].Command;
    }
  }
  return 0;
}

void Hotspots::HighlightHotspot() {
  if (HitIndex < 0 || HitIndex >= kCapacity || !screen_.HighlightBitmap) return;
  const THotspot& h = Table[static_cast<size_t>(HitIndex)];
  form_.Canvas().CopyRect(h.DrawRect, *screen_.HighlightBitmap, h.SourceRect);
  form_.CanvasChanged();
  // A repaint already pending must not erase the highlight at once.
  form_.ValidateRect(&h.DrawRect);
}

void Hotspots::UnhighlightHotspot() {
  if (HitIndex < 0 || HitIndex >= HotspotCount || !screen_.BackBitmap) return;
  const THotspot& h = Table[static_cast<size_t>(HitIndex)];
  form_.Canvas().CopyRect(h.DrawRect, *screen_.BackBitmap, h.DrawRect);
  form_.CanvasChanged();
}

void Hotspots::Image1MouseDown(platform::MouseButton, int32_t X, int32_t Y) {
  if (FindHotspot(X, Y) != 0) HighlightHotspot();
}

void Hotspots::Image1MouseUp(platform::MouseButton, int32_t, int32_t) {
  // While a command started by a release runs, the form's pointer is hidden: a release
  // then runs nothing, and only lifts the guard.
  if (form_.Cursor() != platform::crNone) {
    UnhighlightHotspot();
    platform::TPoint p = form_.CursorPos();
    int32_t command = FindHotspot(p.x, p.y);
    form_.SetCursor(platform::crNone);
    if (RunCommand) RunCommand(command);
  }
  form_.SetCursor(platform::crDefault);
  screen_.NudgeCursor();
}

}  // namespace tavro::screen
