// The application object: the one message loop with its timers and the window's
// presentation (application.cpp), the modal message boxes drawn inside the window
// (message_box.cpp), the default error report, and the window as the video library's host
// (video_window.cpp).
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/backend.h"
#include "backend/events.h"
#include "base/errors.h"
#include "forms/form.h"
#include "forms/message_box.h"
#include "forms/search_box.h"
#include "replay/script.h"
#include "replay/trace.h"
#include "videolib/video_host.h"

namespace tavro::platform {

class Application : public VideoHost, private ScriptHost {
 public:
  // The application's title, the caption of the default error report.
  static constexpr const char* kTitle = "tavro";

  Application(Backend& backend, Trace& trace, ScriptPlayer* script = nullptr);
  ~Application() override;
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  Backend& GetBackend() { return backend_; }
  Trace& GetTrace() { return trace_; }
  void SetMainForm(TForm* form) { form_ = form; }
  TForm* MainForm() { return form_; }

  // Shows the window, raises the form's activation (start-up), then runs the message loop
  // until Terminate. Every event's handling that ends in an exception gets the default
  // error report, and the loop goes on.
  void Run();
  // Handles everything that is due now (events already queued, scripted input, repaints,
  // timers) without waiting; for tests on the headless backend. Returns when it would wait.
  void ProcessPending();
  // Asks the message loop to end; the loop ends when control is back in it.
  void Terminate() { terminated_ = true; }
  bool Terminated() const { return terminated_; }

  // A modal message box drawn inside the window. OK holds the focus as it opens; Tab and
  // Shift+Tab move it to the other button, Enter and Space press the focused one; Escape
  // and closing the box are Cancel (OK for a box with OK alone).
  MsgResult MessageBox(const std::string& text, const std::string& caption, MsgIcon icon, MsgButtons buttons);
  // Called as a message box is shown (the title speaks it).
  std::function<void(const MessageBoxLayout&)> OnBoxShown;
  // Keys that act in every loop beside the window's own (the title's speech keys): true
  // when the key was taken.
  std::function<bool(int key)> OnAnyLoopKey;

  // The modal search box, drawn inside the window: typing asks `client` for the hits of the
  // text typed so far. Returns the hit chosen (Enter or a click), or -1 when the box was
  // closed without one (Escape, closing the window).
  int SearchBox(SearchBoxClient& client);
  // The search box on show, if any (tests read it).
  const std::optional<SearchBoxState>& CurrentSearch() const { return search_; }

  // The default error report: error icon, OK, caption "tavro", the message and a full stop.
  void ShowException(const std::exception& e);
  // Runs a handler as the message loop runs every event's handling.
  void Guarded(const std::function<void()>& handler);

  // Presents the window now (wipes present while they run).
  void Present();
  int64_t NowUs() override { return backend_.NowUs(); }
  int64_t NowMs() { return backend_.NowUs() / 1000; }
  // Presentation during a wipe: at most one frame per display refresh.
  void PresentIfDue();
  // Tells the backend whether the pointer shows where it stands now.
  void RefreshPointer();
  // Whether the last pointer input was a finger's: the pointer is then not drawn.
  bool TouchInput() const { return touch_; }

  // Saves what the window shows, 640 x 480, as PNG or BMP by the file's extension.
  bool SaveShot(const std::string& path);
  // The screenshot key: a PNG in the user's pictures folder, traced as "shot PATH".
  void SaveUserShot();

  // VideoHost.
  void BeginVideo() override;
  Surface PresentVideo(Surface layer) override;
  void EndVideo() override;
  bool WaitVideoEvent(Event& out, int64_t timeout_us) override;
  std::unique_ptr<AudioDevice> OpenVideoAudio(const AudioFormat& desc) override;
  void VideoPaused(bool paused) override;

  // The machine has no sound device (the click's or the video's sound found none): said
  // once a run on standard error, and the title goes on without sound. Sounds do not ask
  // for a device again after that: each attempt probes every sound driver (and some print
  // their failures).
  void NoteNoSoundDevice(const ENoAudioDevice& e);
  bool NoSoundDevice() const { return noted_no_sound_; }

  // Timers register themselves.
  void AddTimer(TTimer* t) { timers_.push_back(t); }
  void RemoveTimer(TTimer* t);

  // The message box on show, if any (tests read it).
  using Box = MessageBoxLayout;
  const std::optional<Box>& CurrentBox() const { return box_; }

  // Composes the window's picture as the user sees it.
  void Compose(Surface& out);

 private:
  // The next event for a loop of this kind: real input first, then scripted input.
  std::optional<Event> Poll(LoopKind kind);
  // Waits until an event comes or the deadline passes (negative: no deadline).
  std::optional<Event> Wait(LoopKind kind, int64_t deadline_us);
  // One turn of a modal box's loop: the next event, or, when none is queued, the pending
  // repaints, the timers due and a present before waiting for one (nullopt: something
  // else was done; ask again).
  std::optional<Event> NextModalEvent(LoopKind kind);
  // The keys that act on the window in every loop (full screen, screenshot): handled
  // here, so that no loop sees them. True when e was one.
  bool WindowKey(const Event& e);
  bool FireDueTimers();
  // Notes whether the last pointer input came from a finger; returns the event.
  Event NoteInput(const Event& e);
  // Handles one thing due now (an event, a repaint, a timer); false when nothing is.
  bool HandleOneDue();
  int64_t NextTimerDeadline() const;
  void DispatchMain(const Event& e);
  // One pass of idle work: repaint what is pending, present, pointer shape.
  void Idle();
  void DrawBox(Surface& out);
  void DrawSearch(Surface& out);

  // ScriptHost.
  std::optional<TPoint> RowPoint(int row) override;
  void Shot(const std::string& path) override { SaveShot(path); }

  Backend& backend_;
  Trace& trace_;
  ScriptPlayer* script_;
  TForm* form_ = nullptr;
  std::vector<TTimer*> timers_;
  bool terminated_ = false;
  bool quit_reposted_ = false;
  std::optional<Box> box_;
  std::optional<SearchBoxState> search_;
  bool video_active_ = false;
  // The video layer on show: the window's size or a whole fraction of it (LayerZoom).
  Surface video_layer_;
  Surface frame_;
  int64_t last_present_us_ = -1;
  int pointer_visible_ = -1;  // as last told to the backend
  bool noted_no_sound_ = false;
  bool touch_ = false;        // the last pointer input was a finger's
};

}  // namespace tavro::platform
