/*
 * Builds a throwaway title folder on disk and drives the title over it on a headless clock. SetUp
 * derives the needed pictures and texts from the navigation catalogue, so the folder follows the
 * catalogue's screens. Build then creates the script, the application and the form; Run and Start
 * call it themselves when no application exists. Time moves only as the backend's clock is
 * advanced, and results are read back from the trace lines. The backend, trace and video double
 * outlive a rebuild, so their state carries over.
 */
#include "title_fixture.h"

#include <unistd.h>

#include <fstream>
#include <set>

#include "formats/bmp.h"
#include "title/nav/catalogue.h"

namespace fs = std::filesystem;

namespace tavro::testing {

// FNV-1a hash of the name, with the top bit of each channel cleared. An empty name keeps the seed
// 0x811C9DC5, which gives 0x1C1D45; lighting that colour would give 0x9C9DC5.
uint32_t PictureColour(const std::string& name) {
  uint32_t h = 2166136261u;
  for (char c : name) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  return h & 0x7F7F7F;  // dark enough that a lit picture (top bits set) always differs
}

namespace {

void WritePicture(const fs::path& dir, const std::string& name) {
  bool lit = name.size() > 2 && name.substr(name.size() - 2) == "_h";
  uint32_t colour = PictureColour(name) | (lit ? 0x808080 : 0);
  platform::Surface s(platform::kWindowWidth, platform::kWindowHeight, colour);
  std::ofstream(dir / (name + ".bmp"), std::ios::binary) << platform::EncodeBmp24(s);
}

// Makes 441 silent 16-bit mono samples, 20 ms at 22050 Hz. The RIFF size counts what follows it:
// 36 bytes of tags and format plus 882 of samples, 918.
std::string WaveFile() {
  std::string pcm(2 * 441, '\0');
  auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  // The explicit length of 4 keeps the zero bytes, at which a plain literal would end.
  std::string fmt = std::string("\x01\x00\x01\x00", 4) + le32(22050) + le32(44100) + std::string("\x02\x00\x10\x00", 4);
  std::string body = "WAVE" + std::string("fmt ") + le32(16) + fmt + "data" + le32(static_cast<uint32_t>(pcm.size())) + pcm;
  return "RIFF" + le32(static_cast<uint32_t>(body.size())) + body;
}

}  // namespace

void TitleTest::SetUp() {
  root_.Clear();  // a case of a table set up again starts from nothing
  fs::create_directories(root_ / "finl_ims");
  fs::create_directories(root_ / "txtfiles");
  fs::create_directories(root_ / "audio");
  fs::create_directories(root_ / "drives" / "d");
  // Sets, because screens may share a picture or text; each file is then written once.
  std::set<std::string> pictures{"black", "Splash", "Splash_h", "m2s0a", "m2s0a_h", "m2s0b", "m2s0b_h"};
  std::set<std::string> texts{"QMap.txt"};
  for (const auto& s : nav::MenuScreens()) {
    pictures.insert(s.Background);
    pictures.insert(s.Highlight);
    if (s.TextFile) texts.insert(s.TextFile);
  }
  for (const auto& p : nav::TextPages()) texts.insert(p.TextFile);
  for (const auto& name : pictures) WritePicture(root_ / "finl_ims", name);
  for (const auto& name : texts) {
    if (name == "QMap.txt") WriteFile("txtfiles/QMap.txt", "100,200\r\n300,400\r\n-1,-1\r\n");
    else WriteFile("txtfiles/" + name, "LINES=3\r\n*****\r\n" + name + "\r\n*****\r\nsecond\r\n*****\r\nthird\r\n");
  }
  std::ofstream(root_ / "audio" / "click.wav", std::ios::binary) << WaveFile();
  WriteFile("velmor.INI", "[CDROM]\r\ndrive=d:\r\n");
  WriteFile("drives/d/intro.avi", "not really a video; the scripted library never reads it");
  trace.KeepLines(true);
}

void TitleTest::TearDown() {
  form_.reset();
  app.reset();
}

void TitleTest::WriteFile(const std::string& rel, const std::string& text) {
  root_.Write(rel, text);
}

void TitleTest::WritePictureOver(const std::string& name, uint32_t colour) {
  platform::Surface s(platform::kWindowWidth, platform::kWindowHeight, colour);
  std::ofstream(root_ / "finl_ims" / (name + ".bmp"), std::ios::binary) << platform::EncodeBmp24(s);
}

void TitleTest::RemoveFile(const std::string& rel) { fs::remove(root_ / rel); }

void TitleTest::Build(const std::string& script) {
  form_.reset();  // the old form's timers belong to the old application
  app.reset();
  // Replaced only after the application is gone, since that holds a raw pointer to the script.
  script_ = std::make_unique<platform::ScriptPlayer>(platform::ScriptPlayer::Parse(script));
  app = std::make_unique<platform::Application>(backend, trace, script_.get());
  options.root_dir = Root();
  form_ = std::make_unique<app::TForm1>(*app, video, options);
  app->SetMainForm(form_.get());
}

void TitleTest::Run() {
  if (!app) Build();
  app->Run();
}

void TitleTest::Start() {
  if (!app) Build();
  backend.quit_when_idle = false;
  app->Present();
  app->Guarded([&] { form_->FormActivate(); });
  app->ProcessPending();
}

// Sleeps from deadline to deadline, so a timer rearmed on the way still fires within the span.
// With 100 ms to pass and deadlines at 30 and 120, it sleeps 30, handles the first, then sleeps
// the other 70. Returns early once the application terminates.
void TitleTest::AdvanceUs(int64_t us) {
  const int64_t until = backend.NowUs() + us;
  for (;;) {
    app->ProcessPending();
    if (app->Terminated()) return;
    int64_t next = -1;
    for (auto* t : {&form_->Timer1, &form_->Timer2}) {
      if (t->Armed() && (next < 0 || t->DeadlineUs() < next)) next = t->DeadlineUs();
    }
    if (next < 0 || next > until) break;
    if (next > backend.NowUs()) backend.SleepUs(next - backend.NowUs());
  }
  if (until > backend.NowUs()) backend.SleepUs(until - backend.NowUs());
  app->ProcessPending();
}

std::vector<std::string> TitleTest::Traced(const std::string& word) const {
  std::vector<std::string> out;
  for (const auto& l : trace.Lines()) {
    // The added space keeps a longer word with the same beginning from matching.
    if (l.rfind(word + " ", 0) == 0) out.push_back(l.substr(word.size() + 1));
    else if (l == word) out.push_back("");
  }
  return out;
}

std::vector<int> TitleTest::Commands() const {
  std::vector<int> out;
  for (const auto& v : Traced("command")) out.push_back(std::stoi(v));
  return out;
}

bool TitleTest::HasLine(const std::string& line) const {
  for (const auto& l : trace.Lines())
    if (l == line) return true;
  return false;
}

}  // namespace tavro::testing
