// The page's pointer (mice, fingers and pens, through pointer events), wheel and keys as the
// title's events: each listener appends to the backend's queue and ends the title's wait.
#pragma once

#include <deque>
#include <functional>

#include "backend/events.h"
#include "backend/finger.h"
#include "base/geometry.h"

namespace tavro::platform::web {

class PageInput {
 public:
  // `wake`: ends the title's wait; `moved`: called as the mouse or a finger moves the pointer.
  PageInput(std::deque<Event>& queue, void (*wake)(), std::function<void()> moved);
  ~PageInput();
  PageInput(const PageInput&) = delete;
  PageInput& operator=(const PageInput&) = delete;

  // The pointer's reports, from the page's listeners: kind 0 a move, 1 a press, 2 a release;
  // at (x, y) on the page in CSS pixels; `button` 0 left, 1 middle, 2 right; `finger` for a
  // finger or a pen, `id` the page's number for it.
  void Pointer(int kind, double x, double y, int button, bool finger, int id);
  void Push(const Event& e);

 private:
  std::deque<Event>& queue_;
  void (*wake_)();
  std::function<void()> moved_;
  FirstFinger finger_;
};

// A page position (CSS pixels) to the frame pixel under it; `inside`: on the canvas.
TPoint ToFrame(double client_x, double client_y, bool& inside);

// The page's Fullscreen API, for the canvas's stage: into full screen, or out of it.
void ToggleFullscreen();

}  // namespace tavro::platform::web
