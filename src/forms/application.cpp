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

constexpr int kBoxWidth = 360;
constexpr int kBoxMinHeight = 140;
constexpr int kCaptionHeight = 20;
constexpr int kButtonWidth = 76;
constexpr int kButtonHeight = 24;
constexpr uint32_t kFace = 0xC0C0C0;
constexpr uint32_t kCaptionBar = 0x000080;
constexpr uint32_t kShadow = 0x808080;

void Bevel(Surface& s, const TRect& r, bool raised) {
  uint32_t hi = raised ? kWhite : kShadow, lo = raised ? kShadow : kWhite;
  s.FillRect({r.Left, r.Top, r.Right, r.Top + 1}, hi);
  s.FillRect({r.Left, r.Top, r.Left + 1, r.Bottom}, hi);
  s.FillRect({r.Left, r.Bottom - 1, r.Right, r.Bottom}, lo);
  s.FillRect({r.Right - 1, r.Top, r.Right, r.Bottom}, lo);
}

// Splits text into lines that fit `width` pixels, breaking at spaces.
std::vector<std::string> Wrap(const Font& font, const std::string& text, int width) {
  std::vector<std::string> lines;
  std::string line, word;
  auto flush_word = [&] {
    if (word.empty()) return;
    std::string candidate = line.empty() ? word : line + " " + word;
    if (!line.empty() && font.MeasureText(candidate) > width) {
      lines.push_back(line);
      line = word;
    } else {
      line = candidate;
    }
    word.clear();
  };
  for (char c : text) {
    if (c == ' ') flush_word();
    else if (c == '\n') { flush_word(); lines.push_back(line); line.clear(); }
    else word += c;
  }
  flush_word();
  if (!line.empty() || lines.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

Application::Application(Backend& backend, Trace& trace, ScriptPlayer* script)
    : backend_(backend), trace_(trace), script_(script), frame_(kWindowWidth, kWindowHeight) {}

Application::~Application() = default;

void Application::RemoveTimer(TTimer* t) { timers_.erase(std::remove(timers_.begin(), timers_.end(), t), timers_.end()); }

void Application::Guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    ShowException(e);
  }
}

void Application::ShowException(const std::exception& e) {
  std::string msg = e.what();
  if (!msg.empty() && msg.back() != '.') msg += '.';
  MessageBox(msg, kTitle, MsgIcon::Error, MsgButtons::OK);
}

void Application::Run() {
  Present();
  if (form_ && form_->OnActivate) Guarded(form_->OnActivate);
  while (!terminated_) {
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
  if (form_ && form_->PaintPendingArea()) return true;
  return FireDueTimers();
}

void Application::DispatchMain(const Event& e) {
  switch (e.type) {
    case EventType::Quit:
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
  return false;
}

std::optional<Event> Application::Poll(LoopKind kind) {
  if (kind == LoopKind::Main && quit_reposted_) {
    quit_reposted_ = false;
    Event q;
    q.type = EventType::Quit;
    return q;
  }
  Event e;
  for (;;) {
    if (backend_.WaitEvent(e, 0)) {
      if (WindowKey(e)) continue;
      return e;
    }
    int64_t wake = -1;
    if (script_ && script_->Next(kind, backend_.NowUs(), *this, e, wake)) {
      if (WindowKey(e)) continue;
      return e;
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
      return e;
    }
    int64_t until = deadline_us;
    if (wake >= 0 && (until < 0 || wake < until)) until = wake;
    if (until >= 0 && now >= until) {
      if (until == deadline_us) return std::nullopt;
      continue;  // the script's wait is over
    }
    int64_t timeout = until < 0 ? -1 : until - now;
    if (backend_.WaitEvent(e, timeout)) {
      if (WindowKey(e)) continue;
      return e;
    }
    if (until < 0) return std::nullopt;
    if (deadline_us >= 0 && backend_.NowUs() >= deadline_us) return std::nullopt;
  }
}

int64_t Application::NextTimerDeadline() const {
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
    auto handler = t->OnTimer;
    Guarded(handler);
    return true;  // the list may have changed; look again
  }
  return false;
}

void Application::Idle() {
  if (!form_) return;
  if (form_->Changed() || box_) Present();
  RefreshPointer();
}

void Application::Compose(Surface& out) {
  if (video_active_) {
    const int zoom = LayerZoom(video_layer_);
    out = zoom > 1 ? Enlarged(video_layer_, zoom) : video_layer_;
    return;
  }
  if (form_) form_->Compose(out, backend_);
  else out = Surface(kWindowWidth, kWindowHeight);
  if (box_) DrawBox(out);
}

void Application::Present() {
  Compose(frame_);
  backend_.Present(frame_);
  if (form_) form_->ClearChanged();
  last_present_us_ = backend_.NowUs();
}

void Application::PresentIfDue() {
  if (last_present_us_ < 0 || backend_.NowUs() - last_present_us_ >= kFrameIntervalUs) Present();
}

void Application::RefreshPointer() {
  bool visible = true;
  if (video_active_) visible = false;
  else if (box_) visible = true;
  else if (form_) visible = form_->PointerVisibleAt(form_->CursorPos());
  int v = visible ? 1 : 0;
  if (v != pointer_visible_) {
    backend_.SetCursorVisible(visible);
    pointer_visible_ = v;
  }
}

bool Application::SaveShot(const std::string& path) {
  Surface s;
  Compose(s);
  if (SaveImageFile(s, path)) return true;
  std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return false;
}

void Application::SaveUserShot() {
  const std::string path = NewShotPath(PicturesDir(), std::time(nullptr));
  if (SaveShot(path)) trace_.Line("shot " + path);
}

// ---- message boxes

MsgResult Application::MessageBox(const std::string& text, const std::string& caption, MsgIcon icon,
                                  MsgButtons buttons) {
  trace_.Line("message " + text);
  const Font& font = backend_.GetFont(false);
  std::vector<std::string> lines = Wrap(font, text, kBoxWidth - 90);
  int height = std::max(kBoxMinHeight, kCaptionHeight + 24 + static_cast<int>(lines.size()) * font.LineHeight() + 24 + kButtonHeight + 16);
  Box box;
  box.text = text;
  box.caption = caption;
  box.icon = icon;
  box.buttons = buttons;
  box.rect = {(kWindowWidth - kBoxWidth) / 2, (kWindowHeight - height) / 2, (kWindowWidth + kBoxWidth) / 2,
              (kWindowHeight - height) / 2 + height};
  int by = box.rect.Bottom - 12 - kButtonHeight;
  int cx = (box.rect.Left + box.rect.Right) / 2;
  if (buttons == MsgButtons::OK) {
    box.ok = {cx - kButtonWidth / 2, by, cx + kButtonWidth / 2, by + kButtonHeight};
  } else {
    box.ok = {cx - kButtonWidth - 6, by, cx - 6, by + kButtonHeight};
    box.cancel = {cx + 6, by, cx + 6 + kButtonWidth, by + kButtonHeight};
  }
  auto saved = std::move(box_);  // a box inside a box (an error while one shows) stacks
  box_ = box;
  const MsgResult escape = buttons == MsgButtons::OK ? MsgResult::OK : MsgResult::Cancel;
  std::optional<MsgResult> result;
  TRect* pressed = nullptr;
  Present();
  RefreshPointer();
  while (!result) {
    if (terminated_) {
      result = escape;
      break;
    }
    std::optional<Event> e = Poll(LoopKind::MessageBox);
    if (!e) {
      if (form_ && form_->PaintPendingArea()) continue;
      if (FireDueTimers()) continue;
      Present();
      RefreshPointer();
      e = Wait(LoopKind::MessageBox, NextTimerDeadline());
      if (!e) continue;
    }
    switch (e->type) {
      case EventType::Key:
        if (e->key == kKeyEnter) result = MsgResult::OK;
        else if (e->key == kKeyEscape) result = escape;
        break;
      case EventType::Answer:
        result = (e->answer == 2 && buttons == MsgButtons::OKCancel) ? MsgResult::Cancel : MsgResult::OK;
        break;
      case EventType::Quit:
        // Closing the window closes the box first; the close request then reaches the title.
        result = escape;
        quit_reposted_ = true;
        break;
      case EventType::Expose:
        if (form_) form_->InvalidateAll();
        break;
      case EventType::MouseMove:
        if (form_) form_->TrackPointer({e->x, e->y});
        break;
      case EventType::MouseDown:
        if (form_) form_->TrackPointer({e->x, e->y});
        if (e->button != MouseButton::Left) break;
        if (box_->ok.ContainsPixel(e->x, e->y)) pressed = &box_->ok;
        else if (buttons == MsgButtons::OKCancel && box_->cancel.ContainsPixel(e->x, e->y)) pressed = &box_->cancel;
        break;
      case EventType::MouseUp:
        if (form_) form_->TrackPointer({e->x, e->y});
        if (pressed && pressed->ContainsPixel(e->x, e->y)) result = pressed == &box_->ok ? MsgResult::OK : MsgResult::Cancel;
        pressed = nullptr;
        break;
      default:
        break;
    }
  }
  TRect covered = box_->rect;
  box_ = std::move(saved);
  // The window system repaints what the box covered.
  if (form_) form_->Invalidate(covered);
  return *result;
}

void Application::DrawBox(Surface& out) {
  const Box& b = *box_;
  const Font& font = backend_.GetFont(false);
  const Font& bold = backend_.GetFont(true);
  out.FillRect(b.rect, kFace);
  Bevel(out, b.rect, true);
  TRect bar{b.rect.Left + 3, b.rect.Top + 3, b.rect.Right - 3, b.rect.Top + 3 + kCaptionHeight};
  out.FillRect(bar, kCaptionBar);
  bold.DrawText(out, bar.Left + 6, bar.Top + (kCaptionHeight - bold.LineHeight()) / 2, b.caption, kWhite, bar);
  // The icon: a yellow warning triangle or a red error disc, 32 pixels.
  int ix = b.rect.Left + 20, iy = bar.Bottom + 16;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      bool inside;
      if (b.icon == MsgIcon::Warning) {
        int half = y / 2 + 1;
        inside = x >= 16 - half && x < 16 + half;
      } else {
        int dx = 2 * x - 31, dy = 2 * y - 31;
        inside = dx * dx + dy * dy <= 31 * 31;
      }
      if (inside) out.Set(ix + x, iy + y, b.icon == MsgIcon::Warning ? 0xFFD800 : 0xD00000);
    }
  }
  const char* mark = b.icon == MsgIcon::Warning ? "!" : "X";
  uint32_t mark_color = b.icon == MsgIcon::Warning ? kBlack : kWhite;
  bold.DrawText(out, ix + 16 - bold.MeasureText(mark) / 2, iy + 18 - bold.LineHeight() / 2, mark, mark_color, b.rect);
  std::vector<std::string> lines = Wrap(font, b.text, kBoxWidth - 90);
  int ty = bar.Bottom + 20;
  TRect text_clip{b.rect.Left + 64, bar.Bottom, b.rect.Right - 8, b.ok.Top - 4};
  for (const auto& line : lines) {
    font.DrawText(out, text_clip.Left, ty, line, kBlack, text_clip);
    ty += font.LineHeight();
  }
  auto button = [&](const TRect& r, const char* label) {
    out.FillRect(r, kFace);
    out.FillRect({r.Left - 1, r.Top - 1, r.Right + 1, r.Top}, kBlack);
    out.FillRect({r.Left - 1, r.Bottom, r.Right + 1, r.Bottom + 1}, kBlack);
    out.FillRect({r.Left - 1, r.Top, r.Left, r.Bottom}, kBlack);
    out.FillRect({r.Right, r.Top, r.Right + 1, r.Bottom}, kBlack);
    Bevel(out, r, true);
    font.DrawText(out, (r.Left + r.Right - font.MeasureText(label)) / 2, r.Top + (r.Height() - font.LineHeight()) / 2,
                  label, kBlack, r);
  };
  button(b.ok, "OK");
  if (b.buttons == MsgButtons::OKCancel) button(b.cancel, "Cancel");
}

// ---- the video host

void Application::BeginVideo() {
  video_active_ = true;
  // Black at the smallest whole fraction of the window: nothing to allocate or fill at the
  // window's size before the first picture comes.
  video_layer_ = Surface(kWindowWidth / kSmallestLayerZoom, kWindowHeight / kSmallestLayerZoom, kBlack);
  RefreshPointer();
  backend_.PresentWhole(video_layer_);
  last_present_us_ = backend_.NowUs();
}

Surface Application::PresentVideo(Surface layer) {
  if (LayerZoom(layer) == 0) return layer;
  // The layer is the whole window while a video plays, and each picture covers it anew: no
  // composing and no search for changes.
  std::swap(video_layer_, layer);
  backend_.PresentWhole(video_layer_);
  last_present_us_ = backend_.NowUs();
  return layer;
}

void Application::EndVideo() {
  video_active_ = false;
  video_layer_ = Surface();
  Present();
  RefreshPointer();
}

bool Application::WaitVideoEvent(Event& out, int64_t timeout_us) {
  const int64_t deadline = timeout_us < 0 ? -1 : backend_.NowUs() + timeout_us;
  for (;;) {
    std::optional<Event> e = Poll(LoopKind::Video);
    if (!e) {
      if (deadline >= 0 && backend_.NowUs() >= deadline) return false;
      e = Wait(LoopKind::Video, deadline);
      if (!e) return false;
    }
    switch (e->type) {
      case EventType::Key:
      case EventType::Quit:
        out = *e;
        return true;
      case EventType::Expose:
        if (form_) form_->InvalidateAll();
        Present();
        break;
      case EventType::MouseMove:
      case EventType::MouseDown:
      case EventType::MouseUp:
        // A click on the video means nothing; it must not act on the next screen either.
        if (form_) form_->TrackPointer({e->x, e->y});
        break;
      default:
        break;
    }
  }
}

std::unique_ptr<AudioDevice> Application::OpenVideoAudio(const AudioFormat& desc) {
  try {
    return backend_.OpenAudio(desc);
  } catch (const PlatformError&) {
    return nullptr;
  }
}

void Application::VideoPaused(bool paused) { trace_.Line(paused ? "pause" : "resume"); }

std::optional<TPoint> Application::RowPoint(int row) {
  if (!form_) return std::nullopt;
  for (TControl* c : form_->Children()) {
    if (c->Visible()) {
      auto p = c->PrepareRowClick(row);
      if (p) Present();
      return p;
    }
  }
  return std::nullopt;
}

}  // namespace tavro::platform
