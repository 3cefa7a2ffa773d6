/*
 * Runs the window's message loop, one due thing per turn, and composes and presents its picture.
 * Events enter through Poll, or through Wait when nothing is due; both filter out the window's own
 * keys and note touch input before a loop sees the event. Modal loops take the same path through
 * NextModalEvent, so repaints and timers go on under an open box. Handlers run inside Guarded,
 * which turns an exception into a message box.
 */
#include "forms/application.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "base/errors.h"
#include "formats/image_file.h"
#include "system/user_dirs.h"

namespace tavro::platform {
namespace {

// Presentation during a wipe: one frame per display refresh is all the eye can see.
constexpr int64_t kFrameIntervalUs = 1'000'000 / 60;

}  // namespace

Application::Application(Backend& backend, Trace& trace, ScriptPlayer* script)
    : backend_(backend), trace_(trace), script_(script), frame_(kWindowWidth, kWindowHeight) {}

Application::~Application() = default;

void Application::RemoveTimer(TTimer* t) { timers_.erase(std::remove(timers_.begin(), timers_.end(), t), timers_.end()); }

// Catches what derives from std::exception. The handler has already unwound when the box opens,
// and the caller then carries on.
void Application::Guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    ShowException(e);
  }
}

void Application::ShowException(const std::exception& e) {
  std::string msg = e.what();
  // "Disk full" becomes "Disk full."; an empty message stays empty, since back() needs a
  // character.
  if (!msg.empty() && msg.back() != '.') msg += '.';
  MessageBox(msg, kTitle, MsgIcon::Error, MsgButtons::OK);
}

void Application::Run() {
  Present();
  if (form_ && form_->OnActivate) Guarded(form_->OnActivate);
  while (!terminated_) {
    // Idle is reached only once nothing is due, so a burst of queued events ends in one idle pass,
    // not one for each.
    if (HandleOneDue()) continue;
    Idle();
    if (terminated_) break;
    if (auto e = Wait(LoopKind::Main, NextTimerDeadline())) DispatchMain(*e);
  }
  Present();
  if (form_ && form_->OnDestroy) form_->OnDestroy();
}

void Application::ProcessPending() {
  while (!terminated_ && HandleOneDue()) {
  }
  if (!terminated_) Idle();
}

bool Application::HandleOneDue() {
  // As the window system orders them: input first, then repaints, then timers.
  if (auto e = Poll(LoopKind::Main)) {
    DispatchMain(*e);
    return true;
  }
  // Returning after each step sends control back to Poll, so input that arrives meanwhile goes
  // ahead of the remaining repaints and timers.
  if (form_ && form_->PaintPendingArea()) return true;
  return FireDueTimers();
}

void Application::DispatchMain(const Event& e) {
  switch (e.type) {
    case EventType::Quit:
      // With a handler set, closing is only a request: the loop goes on unless Terminate gets
      // called.
      if (form_ && form_->OnCloseRequest) Guarded(form_->OnCloseRequest);
      else Terminate();
      return;
    case EventType::Expose:
      if (form_) form_->InvalidateAll();
      return;
    case EventType::MouseMove:
    case EventType::MouseDown:
    case EventType::MouseUp:
    case EventType::MouseWheel:
      if (form_) Guarded([&] { form_->DispatchMouse(e); });
      RefreshPointer();
      return;
    case EventType::Key:
      if (form_ && form_->OnKeyDown) Guarded([&] { form_->OnKeyDown(e.key); });
      RefreshPointer();
      return;
    default:
      return;  // stray answers mean nothing to the form itself
  }
}

bool Application::WindowKey(const Event& e) {
  if (e.type != EventType::Key) return false;
  if (e.key == kKeyF11) {
    backend_.ToggleFullscreen();
    return true;
  }
  if (e.key == kKeyF12) {
    SaveUserShot();
    return true;
  }
  return OnAnyLoopKey && OnAnyLoopKey(e.key);
}

std::optional<Event> Application::Poll(LoopKind kind) {
  // A modal loop leaves the flag set, so the quit waits until the main loop polls.
  if (kind == LoopKind::Main && quit_reposted_) {
    quit_reposted_ = false;
    Event q;
    q.type = EventType::Quit;
    return q;
  }
  Event e;
  for (;;) {
    if (backend_.WaitEvent(e, 0)) {
      // A key the window takes is swallowed and polling goes on, so an empty result means that
      // nothing is queued, not that a key was eaten.
      if (WindowKey(e)) continue;
      return NoteInput(e);
    }
    int64_t wake = -1;
    if (script_ && script_->Next(kind, backend_.NowUs(), *this, e, wake)) {
      if (WindowKey(e)) continue;
      return NoteInput(e);
    }
    return std::nullopt;
  }
}

std::optional<Event> Application::Wait(LoopKind kind, int64_t deadline_us) {
  for (;;) {
    Event e;
    int64_t wake = -1;
    int64_t now = backend_.NowUs();
    if (script_ && script_->Next(kind, now, *this, e, wake)) {
      if (WindowKey(e)) continue;
      return NoteInput(e);
    }
    int64_t until = deadline_us;
    // The earlier of deadline and script wake wins, negative meaning none. With now 1000, deadline
    // 5000 and wake 3000 the timeout is 2000; after it the loop asks the script again instead of
    // returning.
    if (wake >= 0 && (until < 0 || wake < until)) until = wake;
    if (until >= 0 && now >= until) {
      if (until == deadline_us) return std::nullopt;
      continue;  // the script's wait is over
    }
    int64_t timeout = until < 0 ? -1 : until - now;
    if (backend_.WaitEvent(e, timeout)) {
      if (WindowKey(e)) continue;
      return NoteInput(e);
    }
    if (until < 0) return std::nullopt;
    if (deadline_us >= 0 && backend_.NowUs() >= deadline_us) return std::nullopt;
  }
}

std::optional<Event> Application::NextModalEvent(LoopKind kind) {
  if (std::optional<Event> e = Poll(kind)) return e;
  // Returning empty after a repaint or a timer lets the modal loop look at its own state again
  // before it asks for more.
  if (form_ && form_->PaintPendingArea()) return std::nullopt;
  if (FireDueTimers()) return std::nullopt;
  Present();
  RefreshPointer();
  return Wait(kind, NextTimerDeadline());
}

int64_t Application::NextTimerDeadline() const {
  // The -1 for no armed timer is also what Wait takes as no deadline.
  int64_t next = -1;
  for (const TTimer* t : timers_) {
    if (t->Armed() && (next < 0 || t->DeadlineUs() < next)) next = t->DeadlineUs();
  }
  return next;
}

bool Application::FireDueTimers() {
  int64_t now = backend_.NowUs();
  for (TTimer* t : timers_) {
    if (!t->Armed() || t->DeadlineUs() > now) continue;
    // A periodic timer counts its next interval from now, as the original's did.
    t->deadline_us_ = now + int64_t{t->interval_} * 1000;
    // The deadline has moved before the handler runs: a message box opened by the handler serves
    // timers too, and would otherwise find this one still due. The copy keeps the callable alive
    // if the handler replaces OnTimer.
    auto handler = t->OnTimer;
    Guarded(handler);
    return true;  // the list may have changed; look again
  }
  return false;
}

void Application::Idle() {
  if (!form_) return;
  // An open message or search box is presented on every idle pass, whether or not the form reports
  // a change.
  if (form_->Changed() || box_ || search_) Present();
  RefreshPointer();
}

void Application::Compose(Surface& out) {
  // A running video replaces the whole picture, boxes included. Without one, the message box is
  // drawn last and so lies over the search box.
  if (video_active_) {
    const int zoom = LayerZoom(video_layer_);
    out = zoom > 1 ? Enlarged(video_layer_, zoom) : video_layer_;
    return;
  }
  if (form_) form_->Compose(out, backend_);
  else out = Surface(kWindowWidth, kWindowHeight);
  if (search_) DrawSearch(out);
  if (box_) DrawBox(out);
}

void Application::Present() {
  Compose(frame_);
  backend_.Present(frame_);
  if (form_) form_->ClearChanged();
  last_present_us_ = backend_.NowUs();
}

void Application::PresentIfDue() {
  // The interval is 16666 microseconds; a negative last time means nothing has been presented yet,
  // so the first call goes through.
  if (last_present_us_ < 0 || backend_.NowUs() - last_present_us_ >= kFrameIntervalUs) Present();
}

Event Application::NoteInput(const Event& e) {
  // Keys and other events leave touch_ alone, so typing does not bring the pointer back after a
  // touch.
  switch (e.type) {
    case EventType::MouseMove:
    case EventType::MouseDown:
    case EventType::MouseUp:
    case EventType::MouseWheel: touch_ = e.touch; break;
    default: break;
  }
  return e;
}

void Application::RefreshPointer() {
  bool visible = true;
  if (video_active_) visible = false;
  else if (touch_) visible = false;  // a finger needs no pointer, and one would stay where it lifted
  else if (box_ || search_) visible = true;
  else if (form_) visible = form_->PointerVisibleAt(form_->CursorPos());
  int v = visible ? 1 : 0;
  // The backend is told only of changes. The initial -1 matches neither state, so the first call
  // gets through.
  if (v != pointer_visible_) {
    backend_.SetCursorVisible(visible);
    pointer_visible_ = v;
  }
}

void Application::NoteNoSoundDevice(const ENoAudioDevice& e) {
  if (noted_no_sound_) return;
  noted_no_sound_ = true;
  std::fprintf(stderr, "tavro: no sound device (%s): the title goes on without sound\n",
               e.reason().empty() ? e.what() : e.reason().c_str());
}

bool Application::SaveShot(const std::string& path) {
  // Composes afresh into its own surface, leaving frame_ and the form's pending change for the
  // next Present.
  Surface s;
  Compose(s);
  std::string error;
  if (SaveImageFile(s, path, error)) return true;
  std::fprintf(stderr, "tavro: %s\n", error.c_str());
  return false;
}

void Application::SaveUserShot() {
  const std::string path = NewShotPath(PicturesDir(), std::time(nullptr));
  if (SaveShot(path)) trace_.Line("shot " + path);
}

std::optional<TPoint> Application::RowPoint(int row) {
  if (!form_) return std::nullopt;
  for (TControl* c : form_->Children()) {
    if (c->Visible()) {
      auto p = c->PrepareRowClick(row);
      // The first visible control settles the answer, even with no point. Presenting here puts its
      // prepared state on the window before the point is used.
      if (p) Present();
      return p;
    }
  }
  return std::nullopt;
}

}  // namespace tavro::platform
