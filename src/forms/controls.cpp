/*
 * Implements a scroll box that lays out rows of read-only text, draws them with its own vertical
 * scroll bar and turns pointer input into scrolling, focus and clicks. Rectangles are not stored:
 * each is worked out on demand from the bounds, the rows' Top values and position_, so painting
 * and hit-testing agree. Arrows, track, thumb, wheel, finger and keys all end in SetVertPosition,
 * which moves the rows and asks the form to repaint. A press begun in MouseDown lives in shared
 * fields that MouseMove, the repeat timer and MouseUp read, and StopPress ends it for the bar.
 */
#include "forms/controls.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "backend/backend.h"

namespace tavro::platform {

namespace {

// Window coordinates far outside the window are kept well inside int32_t, so that rows
// laid out millions of pixels down still give valid rectangles.
constexpr int64_t kCoordLimit = int64_t{1} << 30;
// A rectangle with both edges beyond the same limit collapses to no size: top 2,000,000,000 and
// bottom 2,000,000,040 both become 1,073,741,824.
int32_t Coord(int64_t v) { return static_cast<int32_t>(std::clamp(v, -kCoordLimit, kCoordLimit)); }

// Shrinking past nothing gives the default rectangle rather than one with crossed edges: a width
// of 3 inset by 1 leaves 1, a width of 2 leaves none.
TRect Inset(const TRect& r, int by) {
  TRect out{r.Left + by, r.Top + by, r.Right - by, r.Bottom - by};
  return out.Empty() ? TRect{} : out;
}

void Fill(Surface& s, const TRect& r, const TRect& clip, uint32_t color) { s.FillRect(Intersect(r, clip), color); }

// A one-pixel frame: `tl` along the top and left edges, `br` along the bottom and right.
void Frame(Surface& s, const TRect& r, const TRect& clip, uint32_t tl, uint32_t br) {
  if (r.Empty()) return;
  Fill(s, {r.Left, r.Top, r.Right, r.Top + 1}, clip, tl);
  Fill(s, {r.Left, r.Top, r.Left + 1, r.Bottom}, clip, tl);
  // Drawn after the light edges, so the bottom left and top right corner pixels take `br`.
  Fill(s, {r.Left, r.Bottom - 1, r.Right, r.Bottom}, clip, br);
  Fill(s, {r.Right - 1, r.Top, r.Right, r.Bottom}, clip, br);
}

// A raised push button of the scroll bar, or a pressed one (flat, grey edge).
void Button(Surface& s, const TRect& r, bool pressed) {
  s.FillRect(r, clSilver);
  if (pressed) {
    Frame(s, r, r, clBtnShadow, clBtnShadow);
  } else {
    Frame(s, r, r, clSilver, clBlack);
    Frame(s, Inset(r, 1), r, clBtnHighlight, clBtnShadow);
  }
}

// The arrow glyph: a black triangle seven pixels wide, four high.
void ArrowGlyph(Surface& s, const TRect& r, bool up, bool pressed) {
  const int shift = pressed ? 1 : 0;
  // An even width has no middle pixel, so the left one of the two is taken. For Left 100 and Right
  // 116 the centre is 108 - 1 = 107, and the widest row covers pixels 104 to 110.
  const int cx = (r.Left + r.Right) / 2 + shift - (r.Width() % 2 == 0 ? 1 : 0);
  const int cy = (r.Top + r.Bottom) / 2 + shift;
  for (int i = 0; i < 4; ++i) {
    // Going down, the rows are 1, 3, 5 and 7 pixels wide for the up arrow, and the reverse for the
    // down arrow.
    const int half = up ? i : 3 - i;
    const int y = cy - 2 + i;
    Fill(s, {cx - half, y, cx + half + 1, y + 1}, r, clBlack);
  }
}

// The track's dither of two colours.
void Dither(Surface& s, const TRect& r, uint32_t a, uint32_t b) {
  // The loop writes straight into the surface's rows, so the rectangle must first be cut to the
  // surface's bounds.
  TRect c = Intersect(r, s.Bounds());
  for (int y = c.Top; y < c.Bottom; ++y) {
    uint32_t* row = s.Row(y);
    // The parity comes from surface coordinates, not from the rectangle's corner, so a part
    // dithered again over the track keeps the same checker phase.
    for (int x = c.Left; x < c.Right; ++x) row[x] = ((x + y) & 1) ? a : b;
  }
}

// The text's distance from the memo's left and right edges.
constexpr int kTextMargin = 2;

}  // namespace

// ---- TScrollBox: geometry

TScrollBox::TScrollBox(TForm& form) : form_(form), repeat_(form.App()) {
  repeat_.OnTimer = [this] { RepeatStep(); };
}

TScrollBox::~TScrollBox() = default;

void TScrollBox::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  if (!visible) {
    // A hidden window keeps neither the focus nor a press.
    focus_box_ = false;
    focus_memo_ = nullptr;
    pressed_memo_ = nullptr;
    touch_down_ = touch_drag_ = false;
    StopPress();
  }
  Changed();
}

TRect TScrollBox::BoundsRect() const {
  return TRect{Coord(left_), Coord(top_), Coord(int64_t{left_} + std::max(width_, 0)),
               Coord(int64_t{top_} + std::max(height_, 0))};
}

void TScrollBox::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  Changed();
}

TRect TScrollBox::ClientRect() const { return Inset(BoundsRect(), 1); }

// The one-pixel border takes two pixels of the height; a box of height 2 or less shows nothing.
int64_t TScrollBox::ViewHeight() const { return std::max<int64_t>(0, int64_t{height_} - 2); }

// Top already has the scroll position taken off, so adding it back gives a figure that scrolling
// doesn't change: a row with Top 300 and height 40 at position 200 reaches down to 540. Hidden
// rows don't count.
int64_t TScrollBox::VertRange() const {
  int64_t range = 0;
  for (const TPanel* p : panels_) {
    if (p->Visible) range = std::max(range, p->Top + position_ + std::max(p->Height, 0));
  }
  return range;
}

int64_t TScrollBox::MaxVertPosition() const { return std::max<int64_t>(0, VertRange() - ViewHeight()); }

void TScrollBox::SetVertPosition(int64_t position) {
  position = std::clamp<int64_t>(position, 0, MaxVertPosition());
  const int64_t delta = position - position_;
  if (delta == 0) return;
  // Hidden rows move too, so that Top + position_ stays constant for every row and one shown later
  // appears in its right place.
  for (TPanel* p : panels_) p->Top -= delta;
  position_ = position;
  Changed();
}

TRect TScrollBox::ViewRect() const {
  TRect c = ClientRect();
  // Whether the bar shows depends on heights alone, so narrowing the view for it can't change the
  // answer.
  if (!c.Empty() && VertBarVisible()) c.Right = std::max(c.Left, c.Right - kBarWidth);
  return c.Empty() ? TRect{} : c;
}

TRect TScrollBox::VertBarRect() const {
  TRect c = ClientRect();
  if (c.Empty() || !VertBarVisible()) return {};
  return TRect{std::max(c.Left, c.Right - kBarWidth), c.Top, c.Right, c.Bottom};
}

TRect TScrollBox::UpArrowRect() const {
  TRect bar = VertBarRect();
  if (bar.Empty()) return {};
  // In a bar lower than two full arrows each gets half, so they never overlap: a height of 21
  // gives two arrows of 10 and a track of one pixel.
  const int a = std::min(kBarWidth, bar.Height() / 2);
  TRect r{bar.Left, bar.Top, bar.Right, bar.Top + a};
  return r.Empty() ? TRect{} : r;
}

TRect TScrollBox::DownArrowRect() const {
  TRect bar = VertBarRect();
  if (bar.Empty()) return {};
  const int a = std::min(kBarWidth, bar.Height() / 2);
  TRect r{bar.Left, bar.Bottom - a, bar.Right, bar.Bottom};
  return r.Empty() ? TRect{} : r;
}

TRect TScrollBox::TrackRect() const {
  TRect bar = VertBarRect();
  if (bar.Empty()) return {};
  TRect r{bar.Left, UpArrowRect().Bottom, bar.Right, DownArrowRect().Top};
  return r.Empty() ? TRect{} : r;
}

TRect TScrollBox::ThumbRect() const {
  TRect track = TrackRect();
  const int64_t length = track.Height();
  // This also keeps the clamp below valid, since its lower bound may not exceed the track's
  // length.
  if (length < kMinThumb) return {};
  const int64_t range = VertRange(), page = ViewHeight(), max = MaxVertPosition();
  if (range <= 0 || max <= 0) return {};
  // The thumb's share of the track is the share of the rows that the box shows.
  const int64_t thumb = std::clamp<int64_t>(length * page / range, kMinThumb, length);
  // The free part of the track maps onto the scroll range. With a track of 168, a view of 200 and
  // a range of 800, the thumb is 42 high; at position 300 of 600 it starts 126 * 300 / 600 = 63
  // pixels down, and at 600 it ends flush with the track.
  const int64_t top = track.Top + (length - thumb) * position_ / max;
  return TRect{track.Left, static_cast<int32_t>(top), track.Right, static_cast<int32_t>(top + thumb)};
}

TRect TScrollBox::PanelRect(const TPanel& panel) const {
  const TRect c = ClientRect();
  const int64_t left = int64_t{c.Left} + panel.Left;
  const int64_t top = int64_t{c.Top} + panel.Top;
  return TRect{Coord(left), Coord(top), Coord(left + std::max(panel.Width, 0)), Coord(top + std::max(panel.Height, 0))};
}

TRect TScrollBox::MemoRect(const TPanel& panel) const {
  const TRect r = PanelRect(panel);
  return panel.BevelOuter == TBevelCut::bvNone ? r : Inset(r, 1);
}

void TScrollBox::ScrollPages(int64_t pages) { SetVertPosition(position_ + pages * ViewHeight()); }

void TScrollBox::ScrollIntoView(const TPanel& panel) {
  // Rows lie one pixel apart: the pixel above a row comes into view with it.
  const int64_t top = panel.Top - 1;
  // Both edges are relative to the current view, so they act as distances to scroll. In a view of
  // 200, a row with Top 250 and height 40 needs 290 - 200 = 90; with height 300 it would need 350,
  // but the smaller 249 wins and its top stays in sight.
  const int64_t bottom = panel.Top + std::max(panel.Height, 0);
  if (top < 0) SetVertPosition(position_ + top);
  else if (bottom > ViewHeight()) SetVertPosition(position_ + std::min(top, bottom - ViewHeight()));
}

// ---- focus

void TScrollBox::SetFocus() {
  focus_memo_ = nullptr;
  focus_box_ = true;
}

void TScrollBox::FocusMemo(TMemo* memo) {
  focus_box_ = false;
  // Set before OnEnter runs, so the handler already finds this memo focused. OnEnter runs on each
  // call, even when the memo had the focus before.
  focus_memo_ = memo;
  if (memo->OnEnter) memo->OnEnter(memo);
}

// ---- drawing

void TScrollBox::Paint(Surface& target, Backend& backend) {
  const TRect box = BoundsRect();
  if (box.Empty()) return;
  Frame(target, box, box, clDkGray, clDkGray);
  const TRect client = ClientRect();
  // No colour of its own: the form's black shows where no row covers it.
  target.FillRect(client, clBlack);
  const TRect view = ViewRect();
  for (const TPanel* p : panels_) {
    if (p->Visible) PaintPanel(target, backend, *p, view);
  }
  if (VertBarVisible()) PaintBar(target);
  if (ShowsKeyFocus && ShowsKeyFocus()) target.DottedFrame(box);
}

void TScrollBox::PaintPanel(Surface& s, Backend& backend, const TPanel& panel, const TRect& view) const {
  const TRect pr = PanelRect(panel);
  const TRect clip = Intersect(pr, view);
  if (clip.Empty()) return;
  s.FillRect(clip, clSilver);
  // The frame is given the whole panel and only its drawing is clipped, so a row cut off by the
  // view shows no false edge at the cut.
  if (panel.BevelOuter == TBevelCut::bvRaised) Frame(s, pr, clip, clBtnHighlight, clBtnShadow);
  else if (panel.BevelOuter == TBevelCut::bvLowered) Frame(s, pr, clip, clBtnShadow, clBtnHighlight);

  const TMemo* memo = panel.Memo;
  if (!memo || !memo->Visible) return;
  const TRect mr = MemoRect(panel);
  const TRect mclip = Intersect(mr, view);
  if (mclip.Empty()) return;
  TRect inner = mr;
  if (memo->BorderStyle == TBorderStyle::bsSingle) {
    if (memo->Ctl3D) {
      Frame(s, mr, mclip, clBtnShadow, clBtnHighlight);
      Frame(s, Inset(mr, 1), mclip, clBlack, clSilver);
      inner = Inset(mr, 2);
    } else {
      Frame(s, mr, mclip, clBlack, clBlack);
      inner = Inset(mr, 1);
    }
  }
  const TRect tclip = Intersect(inner, mclip);
  if (tclip.Empty()) return;
  s.FillRect(tclip, memo->Color);

  const Font& font = backend.GetFont(memo->FontBold);
  // At least 1, because the line height divides below.
  const int64_t lh = std::max(1, font.LineHeight());
  // Rounded up to include a last line that is partly cut off: height 50 with lines of 16 gives 4.
  // It uses the full height, not the visible part, so scrolling asks for the same wrapped lines
  // again.
  const size_t max_lines = static_cast<size_t>((int64_t{inner.Height()} + lh - 1) / lh);
  const auto& lines = memo->ShownLines(font, inner.Width() - 2 * kTextMargin, max_lines);
  const int x = inner.Left + kTextMargin;
  // Lines wholly above the clip are skipped: with 100 pixels scrolled off and lines of 16, drawing
  // starts at index 6.
  for (size_t i = static_cast<size_t>((tclip.Top - inner.Top) / lh); i < lines.size(); ++i) {
    const int64_t y = inner.Top + static_cast<int64_t>(i) * lh;
    if (y >= tclip.Bottom) break;
    font.DrawText(s, x, static_cast<int>(y), lines[i], memo->FontColor, tclip);
  }
}

void TScrollBox::PaintBar(Surface& s) const {
  const TRect track = TrackRect();
  const TRect thumb = ThumbRect();
  Dither(s, track, clBtnHighlight, clSilver);
  if (pressed_hot_ && (pressed_ == Part::PageUp || pressed_ == Part::PageDown) && !thumb.Empty()) {
    TRect part = pressed_ == Part::PageUp ? TRect{track.Left, track.Top, track.Right, thumb.Top}
                                          : TRect{track.Left, thumb.Bottom, track.Right, track.Bottom};
    if (!part.Empty()) Dither(s, part, clBlack, clBtnShadow);
  }
  const TRect up = UpArrowRect(), down = DownArrowRect();
  const bool up_pressed = pressed_ == Part::UpArrow && pressed_hot_;
  const bool down_pressed = pressed_ == Part::DownArrow && pressed_hot_;
  if (!up.Empty()) {
    Button(s, up, up_pressed);
    ArrowGlyph(s, up, true, up_pressed);
  }
  if (!down.Empty()) {
    Button(s, down, down_pressed);
    ArrowGlyph(s, down, false, down_pressed);
  }
  if (!thumb.Empty()) Button(s, thumb, false);
}

// ---- mouse

TScrollBox::Part TScrollBox::PartAt(TPoint p) const {
  const TRect bar = VertBarRect();
  if (bar.Empty() || !bar.ContainsPixel(p.x, p.y)) return Part::None;
  if (UpArrowRect().ContainsPixel(p.x, p.y)) return Part::UpArrow;
  if (DownArrowRect().ContainsPixel(p.x, p.y)) return Part::DownArrow;
  const TRect thumb = ThumbRect();
  if (thumb.ContainsPixel(p.x, p.y)) return Part::Thumb;
  // Without a thumb there is no above or below to page to, so the track doesn't react.
  if (thumb.Empty() || !TrackRect().ContainsPixel(p.x, p.y)) return Part::None;
  return p.y < thumb.Top ? Part::PageUp : Part::PageDown;
}

TMemo* TScrollBox::MemoAt(TPoint p) const {
  if (!ViewRect().ContainsPixel(p.x, p.y)) return nullptr;
  // Later rows lie above earlier ones where they overlap, as they are drawn.
  for (auto it = panels_.rbegin(); it != panels_.rend(); ++it) {
    const TPanel* panel = *it;
    if (!panel->Visible || !panel->Memo || !panel->Memo->Visible) continue;
    // The topmost row under the pointer decides: a hit on its bevel gives no memo, even if a row
    // beneath has one there. Rows without a visible memo were passed over and hide nothing.
    if (PanelRect(*panel).ContainsPixel(p.x, p.y))
      return MemoRect(*panel).ContainsPixel(p.x, p.y) ? panel->Memo : nullptr;
  }
  return nullptr;
}

void TScrollBox::MouseDown(const Event& e) {
  pointer_ = {e.x, e.y};
  if (!visible_) return;
  if (pressed_ != Part::None || pressed_memo_) return;  // another button while one is held
  const Part part = PartAt(pointer_);
  if (part != Part::None) {
    if (e.button != MouseButton::Left) return;
    pressed_ = part;
    pressed_hot_ = true;
    if (part == Part::Thumb) {
      // Kept for the whole drag, so the thumb doesn't jump to put its top under the pointer.
      grab_offset_ = e.y - ThumbRect().Top;
    } else {
      // The first step comes at once; the timer repeats it only after the longer first delay, so a
      // short click moves one step.
      StepPart(part);
      repeat_.SetEnabled(false);
      repeat_.SetInterval(kRepeatDelayMs);
      repeat_.SetEnabled(true);
    }
    Changed();
    return;
  }
  // The touch counts anywhere in the view, also between rows, so a drag needn't begin on a memo.
  if (e.touch && e.button == MouseButton::Left && ViewRect().ContainsPixel(e.x, e.y)) {
    touch_down_ = true;
    touch_drag_ = false;
    touch_y_ = e.y;
    touch_position_ = position_;
  }
  TMemo* memo = MemoAt(pointer_);
  if (!memo) return;
  if (e.button == MouseButton::Left) {
    // The press gives the memo the focus before the click completes.
    FocusMemo(memo);
    pressed_memo_ = memo;
  }
  // Runs for whichever button was pressed, while focus and click belong to the left one.
  if (memo->OnMouseDown) memo->OnMouseDown(memo, e.button);
}

void TScrollBox::MouseUp(const Event& e) {
  pointer_ = {e.x, e.y};
  if (e.button != MouseButton::Left) return;
  TMemo* memo = pressed_memo_;
  // The press is cleared before OnClick is called, so the handler finds none under way.
  pressed_memo_ = nullptr;
  touch_down_ = touch_drag_ = false;
  StopPress();
  if (!memo || !visible_ || !memo->Visible) return;
  // A click is a press and a release on the same memo.
  if (MemoAt(pointer_) == memo && memo->OnClick) memo->OnClick(memo);
}

void TScrollBox::MouseMove(const Event& e) {
  pointer_ = {e.x, e.y};
  if (touch_down_) {
    // Measured from the landing point, not from the last move. Landing at y 300 with position 120
    // and moving to 250 gives position 170, and moving back returns the rows exactly.
    if (!touch_drag_ && std::abs(int64_t{e.y} - touch_y_) >= kTouchSlop) {
      touch_drag_ = true;
      pressed_memo_ = nullptr;  // a drag is no click
    }
    // The rows follow the finger.
    if (touch_drag_) SetVertPosition(touch_position_ - (int64_t{e.y} - touch_y_));
    return;
  }
  if (pressed_ == Part::Thumb) {
    DragThumbTo(e.y);
  } else if (pressed_ != Part::None) {
    // Leaving the pressed part only lifts its pressed look; the press itself lasts until release.
    const bool hot = PartAt(pointer_) == pressed_;
    if (hot != pressed_hot_) {
      pressed_hot_ = hot;
      Changed();
    }
  }
}

void TScrollBox::MouseWheel(const Event& e) {
  if (!visible_) return;
  // A positive wheel value scrolls towards the top: 1 takes 48 pixels off the position.
  SetVertPosition(position_ - int64_t{e.wheel} * kWheelStep);
}

void TScrollBox::StepPart(Part part) {
  switch (part) {
    case Part::UpArrow: SetVertPosition(position_ - kLineStep); break;
    case Part::DownArrow: SetVertPosition(position_ + kLineStep); break;
    case Part::PageUp: SetVertPosition(position_ - ViewHeight()); break;
    case Part::PageDown: SetVertPosition(position_ + ViewHeight()); break;
    default: break;
  }
}

void TScrollBox::RepeatStep() {
  if (pressed_ == Part::None || pressed_ == Part::Thumb) {
    repeat_.SetEnabled(false);
    return;
  }
  repeat_.SetInterval(kRepeatMs);
  // Paging stops once the thumb has reached the pointer.
  pressed_hot_ = PartAt(pointer_) == pressed_;
  // Off the part the timer keeps running without stepping, so repeating resumes when the pointer
  // returns.
  if (pressed_hot_) StepPart(pressed_);
  Changed();
}

void TScrollBox::StopPress() {
  repeat_.SetEnabled(false);
  if (pressed_ == Part::None) return;
  pressed_ = Part::None;
  pressed_hot_ = false;
  Changed();
}

void TScrollBox::DragThumbTo(int32_t y) {
  const TRect track = TrackRect(), thumb = ThumbRect();
  if (thumb.Empty()) return;
  // The reverse of ThumbRect's mapping. With a span of 126 and a largest position of 600, an
  // offset of 10 gives (6000 + 63) / 126 = 48. A thumb that fills the track has no span and can't
  // be dragged.
  const int64_t span = int64_t{track.Height()} - thumb.Height();
  if (span <= 0) return;
  const int64_t offset = std::clamp<int64_t>(int64_t{y} - grab_offset_ - track.Top, 0, span);
  // Rounded to the nearest position, so the thumb lands where the pointer put it.
  SetVertPosition((offset * MaxVertPosition() + span / 2) / span);
}

// Gives a window point where a click would reach the row's memo, scrolling if needed, or nothing
// if there is none. The index counts hidden rows too.
std::optional<TPoint> TScrollBox::PrepareRowClick(int row) {
  if (!visible_ || row < 0 || static_cast<size_t>(row) >= panels_.size()) return std::nullopt;
  const TPanel& panel = *panels_[static_cast<size_t>(row)];
  if (!panel.Visible || !panel.Memo || !panel.Memo->Visible) return std::nullopt;
  const TRect view = ViewRect();
  TRect memo = MemoRect(panel);
  if (memo.Empty() || view.Empty()) return std::nullopt;
  if (memo.Top < view.Top || memo.Bottom > view.Bottom) {
    // Bring the row's top to the top of the box, as far as the range allows.
    SetVertPosition(position_ + panel.Top);
    // Scrolling changed the panel's Top, so the old rectangle no longer holds; the view itself
    // doesn't move.
    memo = MemoRect(panel);
  }
  const TRect shown = Intersect(memo, view);
  if (shown.Empty()) return std::nullopt;
  TPoint p{(shown.Left + shown.Right) / 2, (shown.Top + shown.Bottom) / 2};
  if (MemoAt(p) != panel.Memo) return std::nullopt;  // covered by another row
  return p;
}

}  // namespace tavro::platform
