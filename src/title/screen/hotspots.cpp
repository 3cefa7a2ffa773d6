#include "title/screen/hotspots.h"

#include <algorithm>
#include <cstddef>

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

std::vector<int> Hotspots::TabOrder() const {
  std::vector<int> order;
  for (int i = 0; i < HotspotCount; ++i)
    if (Reachable(i)) order.push_back(i);
  auto rect = [&](int i) -> const platform::TRect& { return Table[static_cast<size_t>(i)].HitRect; };
  // Top to bottom first, then in lines: a button belongs to the line of the topmost one
  // not yet placed when the two share at least half the shorter one's height (buttons of
  // one row need not line up to the pixel), and a line reads left to right.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return rect(a).Top != rect(b).Top ? rect(a).Top < rect(b).Top : rect(a).Left < rect(b).Left;
  });
  for (size_t start = 0; start < order.size();) {
    const platform::TRect& first = rect(order[start]);
    size_t end = start + 1;
    while (end < order.size()) {
      const platform::TRect& r = rect(order[end]);
      const int64_t overlap = std::min<int64_t>(first.Bottom, r.Bottom) - std::max<int64_t>(first.Top, r.Top);
      const int64_t shorter = std::min<int64_t>(int64_t{first.Bottom} - first.Top, int64_t{r.Bottom} - r.Top);
      if (2 * overlap < shorter) break;
      ++end;
    }
    std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(start), order.begin() + static_cast<std::ptrdiff_t>(end),
                     [&](int a, int b) { return rect(a).Left < rect(b).Left; });
    start = end;
  }
  return order;
}

void Hotspots::MoveFocus(bool backward) {
  // The stops: the buttons in reading order, then the panel.
  std::vector<int> stops = TabOrder();
  if (PanelStop && PanelStop()) stops.push_back(HotspotCount);
  if (stops.empty()) return;
  const int n = static_cast<int>(stops.size());
  const auto at = std::find(stops.begin(), stops.end(), FocusStop());
  int next = 0;
  if (at == stops.end()) next = backward ? n - 1 : 0;
  else next = (static_cast<int>(at - stops.begin()) + (backward ? n - 1 : 1)) % n;
  SetFocusStop(stops[static_cast<size_t>(next)]);
}

int Hotspots::FocusPlace(int* count) const {
  // The place among the stops in the order Tab visits them.
  std::vector<int> stops = TabOrder();
  if (PanelStop && PanelStop()) stops.push_back(HotspotCount);
  if (count) *count = static_cast<int>(stops.size());
  const int stop = FocusStop();
  if (stop < 0) return 0;
  const auto at = std::find(stops.begin(), stops.end(), stop);
  return at == stops.end() ? 0 : static_cast<int>(at - stops.begin()) + 1;
}

void Hotspots::SetFocusStop(int stop) {
  focus_ = stop;
  focus_picture_ = screen_.PictureCount();
  form_.CanvasChanged();
  if (OnFocusMoved) OnFocusMoved();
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
