// A text panel on the headless backend, with a folder of text files of its own.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/temp_dir.h"
#include "backend/headless/headless_backend.h"
#include "forms/application.h"
#include "forms/form.h"
#include "replay/trace.h"
#include "title/text/text_panel.h"

namespace tavro::text::testing {

class TextPanelTest : public ::testing::Test {
 protected:
  TextPanelTest() : app(backend, trace), form(app), panel(form, trace) {
    trace.KeepLines(true);
    app.SetMainForm(&form);
    panel.TextDir = dir + "/";
  }

  std::string Path(const std::string& name) const { return dir + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const { folder_.Write(name, bytes); }
  // Writes the file and loads it without showing the panel.
  void Load(const std::string& bytes, const std::string& name = "t.txt") {
    Write(name, bytes);
    panel.SetupScroller(Path(name));
  }
  void Show(const std::string& bytes, const std::string& name = "t.txt") {
    Write(name, bytes);
    panel.ShowText(name);
  }

  const TextRow& Row(int k) const { return panel.TextRows()[static_cast<size_t>(k)]; }
  std::vector<std::string> Lines(int k) const { return Row(k).Memo->Lines(); }

  platform::Surface Frame() {
    platform::Surface s;
    app.Compose(s);
    return s;
  }

  void Mouse(platform::EventType type, int x, int y, platform::MouseButton b = platform::MouseButton::Left) {
    backend.PushMouse(type, x, y, b);
    app.ProcessPending();
  }
  void Click(int x, int y, platform::MouseButton b = platform::MouseButton::Left) {
    backend.PushMouse(platform::EventType::MouseDown, x, y, b);
    backend.PushMouse(platform::EventType::MouseUp, x, y, b);
    app.ProcessPending();
  }
  // A click on row k where the script's "row K" would click it.
  void ClickRow(int k) {
    auto p = panel.ScrollBox1.PrepareRowClick(k);
    ASSERT_TRUE(p) << "row " << k << " is not shown";
    Click(p->x, p->y);
  }
  void Wheel(int notches) {
    platform::Event e;
    e.type = platform::EventType::MouseWheel;
    e.wheel = notches;
    backend.Push(e);
    app.ProcessPending();
  }

  platform::HeadlessBackend backend;
  platform::Trace trace;
  platform::Application app;
  platform::TForm form;
  TextPanel panel;
  const ::tavro::testing::TempDir folder_{"tavro-text"};
  const std::string dir = folder_.string();
};

// A header that places the box at (100, 100), 200 x 150, with rows 40 pixels high.
inline std::string Header(int rows, int cell = 40, int box_height = 150) {
  return "LINES=" + std::to_string(rows) + "\nBOXWIDTH=200\nBOXHEIGHT=" + std::to_string(box_height) +
         "\nSTARTX=100\nSTARTY=100\nCELLHEIGHT=" + std::to_string(cell) + "\n*****\n";
}

// A body of n blocks: "b0", "b1", ... separated by separator lines.
inline std::string Blocks(int n) {
  std::string body;
  for (int i = 0; i < n; ++i) body += (i ? "*****\nb" : "b") + std::to_string(i) + "\n";
  return body;
}

}  // namespace tavro::text::testing
