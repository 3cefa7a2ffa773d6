// A fresh title on the headless backend, with a small title folder of its own and a
// scripted double of the video library.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../support/temp_dir.h"
#include "backend/headless/headless_backend.h"
#include "forms/application.h"
#include "replay/script.h"
#include "replay/trace.h"
#include "title/form1.h"
#include "videolib/video_library.h"

namespace tavro::testing {

// Plays nothing: returns the scripted keys one call after another (0 when none is left).
class ScriptedVideo : public platform::VideoLibrary {
 public:
  int32_t StartDuck(const char* path, const char*, int32_t) override {
    starts.push_back(path ? path : "");
    return start_result;
  }
  // A video inside a disc image "opens" too; it is recorded by its name.
  int32_t StartDuckFrom(const platform::VideoSource& v) override {
    sources.push_back(v);
    if (!v.InImage()) return StartDuck(v.file.c_str(), nullptr, 0);
    starts.push_back(v.name);
    return start_result;
  }
  int32_t PlayVideo(int32_t s, int32_t e, int32_t, const char* keys) override {
    plays.push_back({s, e, keys});
    if (during_play) during_play();
    if (results.empty()) return 0;
    int32_t r = results.front();
    results.pop_front();
    return r;
  }
  int32_t StopDuck() override { return ++stops; }

  struct Play {
    int32_t start, end;
    std::string keys;
  };
  int32_t start_result = 1;
  std::deque<int32_t> results;
  // Runs inside every PlayVideo call, while the segment would play.
  std::function<void()> during_play;
  std::vector<std::string> starts;
  std::vector<platform::VideoSource> sources;
  std::vector<Play> plays;
  int stops = 0;
};

// The colour every picture of the fixture's title has: distinct per name, lit pictures brighter.
uint32_t PictureColour(const std::string& name);

inline platform::TPoint Centre(const platform::TRect& r) {
  return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
}

class TitleTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string Root() const { return root_.string(); }
  void WriteFile(const std::string& rel, const std::string& text);
  void RemoveFile(const std::string& rel);
  // Writes picture `name` in one colour.
  void WritePictureOver(const std::string& name, uint32_t colour);

  // Builds the title with this script (the title then starts when Run or Start is called).
  void Build(const std::string& script = "");
  // Runs the whole title: start-up, then the script, until the title ends.
  void Run();
  // Start-up and everything due at once (Timer1 has not fired yet).
  void Start();
  // Lets time pass on the headless clock, handling everything that falls due.
  void Advance(int64_t ms) { AdvanceUs(ms * 1000); }
  void AdvanceUs(int64_t us);

  // Builds and starts the title and lets its opening video end by itself: the main menu.
  void OnMainMenu() {
    Build();
    Start();
    Advance(185);
  }
  // Queues a key for the title (handled when the title next takes its input).
  void PushKey(int code) {
    platform::Event e;
    e.type = platform::EventType::Key;
    e.key = code;
    backend.Push(e);
  }
  // The window as it would be presented now.
  platform::Surface Frame() {
    platform::Surface s;
    app->Compose(s);
    return s;
  }

  // The trace lines of one kind ("command", "background", ...), their values only.
  std::vector<std::string> Traced(const std::string& word) const;
  std::vector<int> Commands() const;
  bool HasLine(const std::string& line) const;

  app::TForm1& form() { return *form_; }

  // The options Build gives the title (its root_dir is the fixture's folder).
  app::TitleOptions options;

  TempDir root_{"tavro_title"};
  platform::HeadlessBackend backend;
  platform::Trace trace;
  ScriptedVideo video;
  std::unique_ptr<platform::ScriptPlayer> script_;
  std::unique_ptr<platform::Application> app;
  std::unique_ptr<app::TForm1> form_;
};

}  // namespace tavro::testing
