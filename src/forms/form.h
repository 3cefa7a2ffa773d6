// Our stand-in for the form library's window: the form with its canvas, the picture
// control Image1, child controls drawn above it, pointer shapes, repaint bookkeeping.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "backend/events.h"
#include "base/geometry.h"
#include "base/surface.h"

namespace tavro::platform {

class Application;
class Backend;

inline constexpr int crDefault = 0;
inline constexpr int crNone = -1;  // no visible pointer over the control

// A picture control covering the window. It keeps its own copy of its picture and draws
// it whenever the window is repainted.
class TImage {
 public:
  int Cursor = crDefault;
  std::function<void(MouseButton, int32_t x, int32_t y)> OnMouseDown;
  std::function<void(MouseButton, int32_t x, int32_t y)> OnMouseUp;

  const Surface& Picture() const { return picture_; }

 private:
  friend class TForm;
  Surface picture_;
};

// A child window drawn above Image1 (the text panel is one). It receives the mouse where
// it lies, or while it holds the capture, in window coordinates.
class TControl {
 public:
  virtual ~TControl() = default;
  virtual bool Visible() const = 0;
  virtual TRect BoundsRect() const = 0;
  // Draws the control onto the composed window picture.
  virtual void Paint(Surface& target, Backend& backend) = 0;
  virtual void MouseDown(const Event&) {}
  virtual void MouseUp(const Event&) {}
  virtual void MouseMove(const Event&) {}
  virtual void MouseWheel(const Event&) {}
  // For the script's "row K": scrolls row K into view and gives a window point on it.
  virtual std::optional<TPoint> PrepareRowClick(int /*row*/) { return std::nullopt; }
};

// A timer served by the application's message loop. As on the original platform, setting
// Enabled or Interval to the value it already has changes nothing; any other change
// restarts the count. It fires every Interval milliseconds while enabled with a non-zero
// interval and a handler.
class TTimer {
 public:
  explicit TTimer(Application& app);
  ~TTimer();
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  uint32_t Interval() const { return interval_; }
  void SetInterval(uint32_t ms);
  std::function<void()> OnTimer;

  bool Armed() const { return enabled_ && interval_ > 0 && OnTimer != nullptr; }
  int64_t DeadlineUs() const { return deadline_us_; }

 private:
  friend class Application;
  void Restart();
  Application& app_;
  bool enabled_ = false;
  uint32_t interval_ = 0;
  int64_t deadline_us_ = 0;
};

// The window: a 640 x 480 canvas that wipes and highlights draw straight onto, Image1 over
// all of it, child controls above Image1.
class TForm {
 public:
  explicit TForm(Application& app);
  virtual ~TForm() = default;
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  Application& App() { return app_; }

  // The form's canvas: what the window shows beneath its child controls.
  Surface& Canvas() { return canvas_; }
  // Marks the canvas as changed, to be shown at the next presentation.
  void CanvasChanged() { changed_ = true; }

  int Cursor() const { return cursor_; }
  void SetCursor(int cursor);
  void SetImageCursor(int cursor);

  TImage Image1;

  // Image1.Picture := picture: Image1 takes a copy and asks for a repaint of its area.
  void AssignImagePicture(const Surface& picture);
  // Image1.Repaint: draws Image1 over the canvas at once.
  void RepaintImage();

  // The window system's repaint bookkeeping: an area marked invalid is redrawn by Image1
  // when the message loop has no other message; ValidateRect cancels a pending repaint.
  void Invalidate(const TRect& r);
  void InvalidateAll() { Invalidate(kWindowRect); }
  void ValidateRect(const TRect* r);
  bool PaintPending() const { return pending_any_; }
  // Draws Image1 wherever a repaint is pending; returns whether anything was drawn.
  bool PaintPendingArea();
  bool PendingAt(int x, int y) const { return pending_[static_cast<size_t>(y) * kWindowWidth + x] != 0; }

  void AddChild(TControl* control) { children_.push_back(control); }
  void RemoveChild(TControl* control);
  const std::vector<TControl*>& Children() const { return children_; }

  // The window's picture as the user sees it: canvas, then the visible child controls.
  void Compose(Surface& out, Backend& backend);
  bool Changed() const { return changed_; }
  void ClearChanged() { changed_ = false; }

  // Mouse routing: a press goes to the child control under it, else to Image1; the
  // matching release goes where the press went.
  void DispatchMouse(const Event& e);
  // Whether the pointer should show at window point p.
  bool PointerVisibleAt(TPoint p) const;

  // The pointer as the title sees it (GetCursorPos / SetCursorPos, window coordinates).
  TPoint CursorPos() const { return cursor_pos_; }
  void SetCursorPos(TPoint p);
  // Records a pointer position reported by input (no warp of the real pointer).
  void TrackPointer(TPoint p);

  std::function<void()> OnActivate;
  std::function<void()> OnCloseRequest;
  std::function<void()> OnDestroy;
  // A key pressed while the main loop waits (codes as in events.h).
  std::function<void(int key)> OnKeyDown;
  // Draws the keyboard focus over the canvas, beneath the child controls.
  std::function<void(Surface&)> OnPaintFocus;

 private:
  TControl* ChildAt(TPoint p) const;
  void UpdatePointer();

  Application& app_;
  Surface canvas_{kWindowWidth, kWindowHeight};
  int cursor_ = crDefault;
  std::vector<uint8_t> pending_ = std::vector<uint8_t>(static_cast<size_t>(kWindowWidth) * kWindowHeight, 0);
  bool pending_any_ = false;
  std::vector<TControl*> children_;
  TControl* captured_child_ = nullptr;
  bool image_captured_ = false;
  bool changed_ = true;
  TPoint cursor_pos_{kWindowWidth / 2, kWindowHeight / 2};
};

}  // namespace tavro::platform
