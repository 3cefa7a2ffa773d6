#include "app/check.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "backend/headless/headless_backend.h"
#include "base/errors.h"
#include "formats/bmp.h"
#include "forms/application.h"
#include "forms/form.h"
#include "forms/inifile.h"
#include "forms/media_player.h"
#include "replay/trace.h"
#include "system/disc.h"
#include "system/files.h"
#include "title/nav/catalogue.h"
#include "title/text/text_panel.h"
#include "title/video/clip_table.h"
#include "title/video/playback.h"
#include "title/video/questions.h"

namespace tavro::app {
namespace {

// A file and the commands whose screens use it, in the order first met.
struct Uses {
  std::vector<std::string> order;
  std::map<std::string, std::set<int32_t>> commands;
  void Add(const std::string& name, int32_t command) {
    if (!commands.count(name)) order.push_back(name);
    commands[name].insert(command);
  }
};

std::string UsedBy(const std::set<int32_t>& commands) {
  std::string s = commands.size() == 1 ? " (command " : " (commands ";
  int shown = 0;
  for (int32_t c : commands) {
    if (shown == 6) {
      s += ", ...";
      break;
    }
    s += (shown++ ? ", " : "") + std::to_string(c);
  }
  return s + ")";
}

// A missing file says so in words; a damaged one gives the reader's own message.
std::string Reason(const std::exception& e) {
  if (dynamic_cast<const platform::EFOpenError*>(&e)) return "missing or unreadable";
  return e.what();
}

class Checker {
 public:
  Checker(const CheckOptions& o, std::FILE* out) : o_(o), out_(out) {}

  void Problem(const std::string& name, const std::string& reason) {
    std::fprintf(out_, "%s: %s\n", name.c_str(), reason.c_str());
    ++problems_;
  }
  void Note(const std::string& text) { std::fprintf(out_, "check: %s\n", text.c_str()); }
  int Problems() const { return problems_; }

  std::string Root(const std::string& rel) const { return platform::JoinPath(o_.title.root_dir, rel); }

  void Pictures() {
    Uses pictures;
    for (const nav::ScreenSpec& s : nav::MenuScreens()) {
      pictures.Add(s.Background, s.Command);
      pictures.Add(s.Highlight, s.Command);
    }
    for (const nav::TextPageSpec& p : nav::TextPages()) {
      pictures.Add(nav::kTextPageBackground, p.Command);
      pictures.Add(nav::kTextPageHighlight, p.Command);
    }
    for (const nav::ContinuationPageSpec& p : nav::ContinuationPages()) {
      pictures.Add(nav::kContinuationBackground, p.Command);
      pictures.Add(nav::kContinuationHighlight, p.Command);
    }
    for (const video::ClipEntry& c : video::ClipCatalogue()) pictures.Add(video::kVideoBackground, c.Command);
    pictures.Add(video::kVideoBackground, 19);
    pictures.Add(kClosingBackground, 158);
    for (const std::string& name : pictures.order) {
      const std::string file = std::string(kImageFolder) + name + ".bmp";
      try {
        platform::LoadBmpFile(Root(file));  // as the screen loads it
      } catch (const std::exception& e) {
        Problem(file, Reason(e) + UsedBy(pictures.commands[name]));
      }
    }
  }

  void Texts(text::TextPanel& panel) {
    Uses texts;
    for (const nav::ScreenSpec& s : nav::MenuScreens())
      if (s.TextFile) texts.Add(s.TextFile, s.Command);
    for (const nav::TextPageSpec& p : nav::TextPages()) texts.Add(p.TextFile, p.Command);
    for (const std::string& name : texts.order) {
      const std::string file = std::string(kTextFolder) + name;
      try {
        panel.SetupScroller(Root(file));  // the panel's own reader, header and body
      } catch (const std::exception& e) {
        Problem(file, Reason(e) + UsedBy(texts.commands[name]));
      }
    }
  }

  // The question map, read into a table of its own; its positions count as frames the
  // title plays.
  void QuestionMap(text::TextPanel& panel) {
    const std::string file = std::string(kTextFolder) + kQuestionMapFile;
    video::QuestionTable table;
    try {
      video::ReadQuestionMap(panel.ListBox1, Root(file), table);
    } catch (const std::exception& e) {
      Problem(file, Reason(e) + UsedBy({18}));
      return;
    }
    for (const video::TQuestionClip& q : table.QuestionClips) {
      if (q.StartPos == video::kEndOfQuestions) break;
      last_needed_ = std::max<int64_t>(last_needed_, q.EndPos);
    }
  }

  void ClickSound(platform::Backend& backend) {
    platform::Trace trace;
    platform::Application app(backend, trace);
    platform::TMediaPlayer player(app);
    player.FileName = Root(kClickSound);
    try {
      player.Open();  // as start-up opens it
    } catch (const platform::EMCIDeviceError& e) {
      const bool missing = !platform::FileExists(player.FileName);
      Problem(kClickSound, missing ? "missing or unreadable" : e.what());
    }
  }

  void Video(platform::VideoChecker& videos) {
    const std::string ini = Root(kConfigFile);
    const bool have_ini = platform::FileExists(ini);
    const std::string drive = platform::TIniFile(ini).ReadString("CDROM", "drive", "d:");
    if (DriveFolderFor(o_.title, drive).empty()) {
      Problem(kConfigFile, "drive=" + drive + " names no drive letter, so the title finds no disc");
      return;
    }
    std::string why;
    auto video = FindTitleVideo(o_.title, drive, &why);
    if (!video) {
      if (!have_ini) why += " (no " + std::string(kConfigFile) + ", so drive d: is taken)";
      Problem(kVideoName, why);
      return;
    }
    Note("disc " + platform::DiscOf(*video));
    for (const video::ClipEntry& c : video::ClipCatalogue()) last_needed_ = std::max<int64_t>(last_needed_, c.EndPos);
    platform::VideoChecker::Progress progress;
    if (o_.full) {
      progress = [this, last_shown = int64_t{-1}](int64_t done, int64_t total) mutable {
        if (o_.progress_bar) {
          constexpr int kWidth = 40;
          const int filled = total > 0 ? static_cast<int>(done * kWidth / total) : kWidth;
          std::fprintf(out_, "\rcheck: decoding [%s%s] %lld of %lld frames", std::string(filled, '#').c_str(),
                       std::string(kWidth - filled, '.').c_str(), static_cast<long long>(done),
                       static_cast<long long>(total));
          bar_open_ = done < total;
          if (!bar_open_) std::fputc('\n', out_);
          std::fflush(out_);
        } else {
          // Plain lines: one every tenth of the way.
          const int64_t tenth = total > 0 ? done * 10 / total : 10;
          if (tenth == last_shown) return;
          last_shown = tenth;
          std::fprintf(out_, "check: decoded %lld of %lld frames\n", static_cast<long long>(done),
                       static_cast<long long>(total));
        }
      };
    }
    const auto reasons = videos.Check(*video, last_needed_, o_.full, progress);
    if (bar_open_) std::fputc('\n', out_);  // the video ended before the bar was full
    for (const std::string& reason : reasons) Problem(kVideoName, reason);
  }

 private:
  const CheckOptions& o_;
  std::FILE* out_;
  int problems_ = 0;
  int64_t last_needed_ = 0;
  bool bar_open_ = false;
};

}  // namespace

int CheckTitle(const CheckOptions& options, platform::VideoChecker& videos, std::FILE* out) {
  // The title's readers work on a form; this one is never shown.
  platform::HeadlessBackend backend;
  platform::Trace trace;
  platform::Application application(backend, trace);
  platform::TForm form(application);
  text::TextPanel panel(form, trace);

  Checker c(options, out);
  c.Note("title " + options.title.root_dir);
  c.Pictures();
  c.Texts(panel);
  c.QuestionMap(panel);
  c.ClickSound(backend);
  c.Video(videos);
  return c.Problems();
}

std::string CheckSummary(int problems) {
  if (problems == 0) return "check: title complete";
  return "check: " + std::to_string(problems) + (problems == 1 ? " problem" : " problems");
}

}  // namespace tavro::app
