#include "title/screen/hotspots.h"

#include "base/surface.h"
#include "forms/application.h"
#include "forms/form.h"
#include "forms/media_player.h"
#include "title/screen/screen.h"

namespace tavro::screen {
namespace {

// The focus frame lies this far inside the hotspot's rectangle, clear of its edge.
constexpr int kFocusInset = 2;

}  // namespace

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

bool Hotspots::Reachable(int index) const {
  // The hit test is strict on all four sides: a rectangle narrower than 3 pixels holds no
  // point a press could hit.
  const platform::TRect& r = Table[static_cast<size_t>(index)].HitRect;
  return int64_t{r.Right} - r.Left >= 2 && int64_t{r.Bottom} - r.Top >= 2;
}

int Hotspots::FocusStop() const {
  if (focus_ < 0 || focus_picture_ != screen_.PictureCount()) return -1;
  if (focus_ < HotspotCount) return focus_;
  if (focus_ == HotspotCount && PanelStop && PanelStop()) return focus_;
  return -1;
}

int Hotspots::FocusedHotspot() const {
  const int stop = FocusStop();
  return stop < HotspotCount ? stop : -1;
}

bool Hotspots::PanelFocused() const { return FocusStop() == HotspotCount; }

void Hotspots::MoveFocus(bool backward) {
  const bool panel = PanelStop && PanelStop();
  const int stops = HotspotCount + (panel ? 1 : 0);
  const int from = FocusStop();
  int next = from;
  for (int tried = 0; tried < stops; ++tried) {
    if (next < 0) next = backward ? stops - 1 : 0;
    else next = (next + (backward ? stops - 1 : 1)) % stops;
    if (next == HotspotCount || Reachable(next)) {
      SetFocusStop(next);
      return;
    }
  }
}

void Hotspots::SetFocusStop(int stop) {
  focus_ = stop;
  focus_picture_ = screen_.PictureCount();
  form_.CanvasChanged();
}

bool Hotspots::MoveFocusToward(platform::FocusDirection direction, bool from_centre) {
  const int from = FocusStop();
  if (from < 0) {
    MoveFocus(false);
    return FocusStop() >= 0;
  }
  // Every stop by its rectangle; those a press cannot hit are left empty, so never reached.
  std::array<platform::TRect, kCapacity + 1> rects{};
  for (int i = 0; i < HotspotCount; ++i)
    if (Reachable(i)) rects[static_cast<size_t>(i)] = Table[static_cast<size_t>(i)].HitRect;
  const bool panel = PanelStop && PanelStop() && PanelBounds;
  if (panel) rects[static_cast<size_t>(HotspotCount)] = PanelBounds();
  if (from_centre) {
    platform::TRect& r = rects[static_cast<size_t>(from)];
    const int32_t x = static_cast<int32_t>((int64_t{r.Left} + r.Right) / 2);
    const int32_t y = static_cast<int32_t>((int64_t{r.Top} + r.Bottom) / 2);
    r = {x, y, x + 1, y + 1};
  }
  const int to = platform::NearestStop(std::span(rects.data(), static_cast<size_t>(HotspotCount + (panel ? 1 : 0))),
                                       from, direction);
  if (to < 0) return false;
  SetFocusStop(to);
  return true;
}

void Hotspots::ClickFocused() {
  const int index = FocusedHotspot();
  if (index < 0) return;
  const platform::TRect& r = Table[static_cast<size_t>(index)].HitRect;
  const platform::TPoint centre{static_cast<int32_t>((int64_t{r.Left} + r.Right) / 2),
                                static_cast<int32_t>((int64_t{r.Top} + r.Bottom) / 2)};
  // The pointer goes where the press happens: the release reads its position.
  form_.SetCursorPos(centre);
  platform::Application& app = form_.App();
  for (platform::EventType type : {platform::EventType::MouseDown, platform::EventType::MouseUp}) {
    platform::Event e;
    e.type = type;
    e.x = form_.CursorPos().x;
    e.y = form_.CursorPos().y;
    e.button = platform::MouseButton::Left;
    app.Guarded([&] { form_.DispatchMouse(e); });
    app.RefreshPointer();
  }
}

void Hotspots::PaintFocus(platform::Surface& out) const {
  const int index = FocusedHotspot();
  if (index < 0) return;
  const THotspot& h = Table[static_cast<size_t>(index)];
  // The same picture as a press shows; nothing once the pictures are released.
  if (screen_.HighlightBitmap) out.CopyRect(h.DrawRect, *screen_.HighlightBitmap, h.SourceRect);
  const platform::TRect& d = h.DrawRect;
  const bool room = d.Width() > 2 * kFocusInset + 1 && d.Height() > 2 * kFocusInset + 1;
  const int in = room ? kFocusInset : 0;
  out.DottedFrame({d.Left + in, d.Top + in, d.Right - in, d.Bottom - in});
}

}  // namespace tavro::screen
