/*
 * Keeps the window's picture up to date and routes its mouse input. Assigning a picture or
 * invalidating an area only sets bytes in a mask with one entry per window pixel; PaintPendingArea
 * later copies Image1's picture into the canvas where the mask is set, while RepaintImage redraws
 * the whole canvas at once. Compose lays the focus and the visible children over a copy, which
 * leaves the canvas itself untouched. DispatchMouse remembers who took a press, so that the
 * release reaches the same receiver.
 */
#include "forms/form.h"

#include <algorithm>

#include "backend/backend.h"
#include "forms/application.h"

namespace tavro::platform {

// ---- TTimer

TTimer::TTimer(Application& app) : app_(app) { app_.AddTimer(this); }
// The application holds a bare pointer from the constructor on, so it has to outlive the timer and
// be told before the timer's memory goes.
TTimer::~TTimer() { app_.RemoveTimer(this); }

void TTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Restart();
}

void TTimer::SetInterval(uint32_t ms) {
  if (ms == interval_) return;
  interval_ = ms;
  Restart();
}

// Widening before the multiplication keeps long intervals from overflowing: 5,000,000 ms is
// 5,000,000,000 us, too much for 32 bits.
void TTimer::Restart() { deadline_us_ = app_.NowUs() + int64_t{interval_} * 1000; }

// ---- TForm

TForm::TForm(Application& app) : app_(app) {}

void TForm::SetCursor(int cursor) {
  cursor_ = cursor;
  UpdatePointer();
}

void TForm::SetImageCursor(int cursor) {
  Image1.Cursor = cursor;
  UpdatePointer();
}

void TForm::UpdatePointer() { app_.RefreshPointer(); }

void TForm::AssignImagePicture(const Surface& picture) {
  // Only the control's copy changes here; the canvas shows the old pixels until the pending area
  // is painted.
  Image1.picture_ = picture;
  InvalidateAll();
}

void TForm::RepaintImage() {
  // The control erases to the form's black, then draws its picture at its own size.
  canvas_.Fill(kBlack);
  canvas_.CopyRect(Image1.picture_.Bounds(), Image1.picture_, Image1.picture_.Bounds());
  // Everything has just been drawn. A mask left set would let a later PaintPendingArea overwrite
  // what was drawn on the canvas since.
  std::fill(pending_.begin(), pending_.end(), 0);
  pending_any_ = false;
  changed_ = true;
}

void TForm::Invalidate(const TRect& r) {
  // The row arithmetic below has no bounds of its own: a Left of -5 would mark the end of the row
  // above.
  TRect c = Intersect(r, kWindowRect);
  if (c.Empty()) return;
  for (int y = c.Top; y < c.Bottom; ++y) {
    auto row = pending_.begin() + static_cast<ptrdiff_t>(y) * kWindowWidth;
    std::fill(row + c.Left, row + c.Right, 1);
  }
  pending_any_ = true;
}

void TForm::ValidateRect(const TRect* r) {
  if (!pending_any_) return;
  if (r == nullptr) {
    std::fill(pending_.begin(), pending_.end(), 0);
    pending_any_ = false;
    return;
  }
  TRect c = Intersect(*r, kWindowRect);
  for (int y = c.Top; y < c.Bottom; ++y) {
    auto row = pending_.begin() + static_cast<ptrdiff_t>(y) * kWindowWidth;
    std::fill(row + c.Left, row + c.Right, 0);
  }
  // Pixels outside r may still be pending, so only a fresh scan of the mask can tell whether the
  // flag may drop.
  pending_any_ = std::find(pending_.begin(), pending_.end(), 1) != pending_.end();
}

bool TForm::PaintPendingArea() {
  if (!pending_any_) return false;
  const Surface& pic = Image1.picture_;
  for (int y = 0; y < kWindowHeight; ++y) {
    uint8_t* mask = pending_.data() + static_cast<size_t>(y) * kWindowWidth;
    uint32_t* dst = canvas_.Row(y);
    const uint32_t* src = y < pic.Height() ? pic.Row(y) : nullptr;
    for (int x = 0; x < kWindowWidth; ++x) {
      if (!mask[x]) continue;
      dst[x] = (src && x < pic.Width()) ? src[x] : kBlack;
      // Clearing each pixel as it is drawn leaves the mask all zero, so the flag can drop without
      // another pass.
      mask[x] = 0;
    }
  }
  pending_any_ = false;
  changed_ = true;
  return true;
}

void TForm::Compose(Surface& out, Backend& backend) {
  out = canvas_;
  if (OnPaintFocus) OnPaintFocus(out);
  for (TControl* c : children_) {
    if (c->Visible()) c->Paint(out, backend);
  }
}

void TForm::RemoveChild(TControl* control) {
  children_.erase(std::remove(children_.begin(), children_.end(), control), children_.end());
  // A capture left on a removed control would send the next mouse event through a stale pointer.
  if (captured_child_ == control) captured_child_ = nullptr;
}

TControl* TForm::ChildAt(TPoint p) const {
  // Compose paints children in list order, so the last one lies on top and is asked first.
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
    if ((*it)->Visible() && (*it)->BoundsRect().ContainsPixel(p.x, p.y)) return *it;
  }
  return nullptr;
}

void TForm::DispatchMouse(const Event& e) {
  TPoint p{e.x, e.y};
  switch (e.type) {
    case EventType::MouseMove:
      TrackPointer(p);
      if (captured_child_) captured_child_->MouseMove(e);
      else if (TControl* c = ChildAt(p)) c->MouseMove(e);
      return;
    case EventType::MouseDown: {
      TrackPointer(p);
      if (captured_child_ || image_captured_) {
        // A second button while one is held goes where the first went.
        if (captured_child_) captured_child_->MouseDown(e);
        else if (Image1.OnMouseDown) Image1.OnMouseDown(e.button, e.x, e.y);
        return;
      }
      if (TControl* c = ChildAt(p)) {
        captured_child_ = c;
        c->MouseDown(e);
      } else {
        image_captured_ = true;
        if (Image1.OnMouseDown) Image1.OnMouseDown(e.button, e.x, e.y);
      }
      return;
    }
    case EventType::MouseUp: {
      TrackPointer(p);
      TControl* child = captured_child_;
      bool image = image_captured_;
      // The first release of any button ends the capture. It is cleared before the handler runs,
      // so a handler that removes the control or takes in more events finds none held.
      captured_child_ = nullptr;
      image_captured_ = false;
      if (!child && !image) child = ChildAt(p);
      if (child) {
        child->MouseUp(e);
      } else if (Image1.OnMouseUp) {
        Image1.OnMouseUp(e.button, e.x, e.y);
      }
      return;
    }
    case EventType::MouseWheel:
      // The wheel scrolls the text panel wherever the pointer is: it holds the focus.
      for (TControl* c : children_) {
        if (c->Visible()) {
          c->MouseWheel(e);
          return;
        }
      }
      return;
    default:
      return;
  }
}

bool TForm::PointerVisibleAt(TPoint p) const {
  if (ChildAt(p)) return true;  // the text panel's own pointer
  // A control's own pointer shape wins; crDefault defers to the form's.
  int shape = Image1.Cursor != crDefault ? Image1.Cursor : cursor_;
  return shape != crNone;
}

void TForm::SetCursorPos(TPoint p) {
  // Clamping comes first so that the stored and the real position agree: an x of 640 becomes 639
  // in both.
  p.x = std::clamp(p.x, 0, kWindowWidth - 1);
  p.y = std::clamp(p.y, 0, kWindowHeight - 1);
  cursor_pos_ = p;
  app_.GetBackend().WarpCursor(p);
  UpdatePointer();
}

void TForm::TrackPointer(TPoint p) { cursor_pos_ = p; }

}  // namespace tavro::platform
