/*
 * Runs the title's own readers over its pictures, texts, question map, click sound and video, and
 * prints a line for each fault found. Pictures and texts are first gathered by name together with
 * the commands that use them, so a file shared by several screens is read once and its line names
 * those commands. A reader's exception becomes a problem line and the check goes on to the next
 * file. The question map has to be read before the video, because both raise the last frame the
 * video must hold. The count of problem lines is the result.
 */
#include "app/check.h"

#include <algorithm>
#include <map>
#include <optional>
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
    // Must come before the insert below: indexing the map creates the entry, after which a new
    // name would no longer look new and would never enter the order.
    if (!commands.count(name)) order.push_back(name);
    commands[name].insert(command);
  }
};

// Gives the tail of a problem line, with commands in ascending order: {18} becomes " (command
// 18)", while 1 to 7 become " (commands 1, 2, 3, 4, 5, 6, ...)".
std::string UsedBy(const std::set<int32_t>& commands) {
  std::string s = commands.size() == 1 ? " (command " : " (commands ";
  int shown = 0;
  for (int32_t c : commands) {
    // Tested before a seventh number is written, so exactly six commands are listed in full with
    // no dots.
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
  // Keeps a reference to the options, not a copy, so they must outlive the checker.
  Checker(const CheckOptions& o, std::FILE* out) : o_(o), out_(out) {}

  void Problem(const std::string& name, const std::string& reason) { Problem(name + ": " + reason); }
  // Every problem goes through here, which keeps the number returned equal to the number of
  // problem lines written.
  void Problem(const std::string& line) {
    std::fprintf(out_, "%s\n", line.c_str());
    ++problems_;
  }
  // Notes are information only and leave the count alone.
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
    // A background smaller than the window leaves the rest of the window showing the
    // screen before it; a highlight only lights rectangles of its own.
    std::set<std::string> backgrounds;
    // The size test goes by name, so a picture used both as a highlight and as a background is
    // held to the window's size.
    for (const nav::ScreenSpec& s : nav::MenuScreens()) backgrounds.insert(s.Background);
    for (const char* name : {nav::kTextPageBackground, nav::kContinuationBackground, video::kVideoBackground,
                             kClosingBackground})
      backgrounds.insert(name);
    for (const std::string& name : pictures.order) {
      const std::string file = std::string(kImageFolder) + name + ".bmp";
      try {
        const platform::Surface picture = platform::LoadBmpFile(Root(file));  // as the screen loads it
        if (backgrounds.count(name) && (picture.Width() < platform::kWindowWidth || picture.Height() < platform::kWindowHeight))
          Problem(file, std::to_string(picture.Width()) + "x" + std::to_string(picture.Height()) +
                            ", smaller than the " + std::to_string(platform::kWindowWidth) + "x" +
                            std::to_string(platform::kWindowHeight) + " window it fills" + UsedBy(pictures.commands[name]));
      } catch (const std::exception& e) {
        // Covers a missing and a damaged picture alike; the loop then goes on, so one bad file
        // does not hide the next.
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
        // One panel serves all the texts in turn, so the row tests below speak of this file only
        // when the call has returned normally.
        panel.SetupScroller(Root(file));  // the panel's own reader, header and body
      } catch (const std::exception& e) {
        Problem(file, Reason(e) + UsedBy(texts.commands[name]));
        // Without this, the tests below would judge whatever the failed load left in the panel and
        // could report the same file twice.
        continue;
      }
      // Read without a fault, but shown as nothing at all.
      if (panel.LastRow() < 0)
        Problem(file, "its header shows no row (LINES=0 or less), so the panel is blank" + UsedBy(texts.commands[name]));
      else if (panel.CellHeight() <= 0)
        Problem(file, "its header gives the rows no height (CELLHEIGHT=" + std::to_string(panel.CellHeight()) +
                          "), so the panel is blank" + UsedBy(texts.commands[name]));
    }
  }

  // The question map, read into a table of its own; its positions count as frames the
  // title plays.
  void QuestionMap(text::TextPanel& panel) {
    const std::string file = std::string(kTextFolder) + kQuestionMapFile;
    video::QuestionTable table;
    try {
      // The panel's list box is lent to the reader as its working list; the positions land in the
      // local table.
      video::ReadQuestionMap(panel.ListBox1, Root(file), table);
    } catch (const std::exception& e) {
      Problem(file, Reason(e) + UsedBy({18}));
      return;
    }
    for (const video::TQuestionClip& q : table.QuestionClips) {
      // The end marker closes the used part of the table; entries from there on do not count
      // towards the last frame needed.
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
      // The device error has the same type whether the file is absent or unplayable, so the file
      // itself is looked for to choose the wording.
      const bool missing = !platform::FileExists(player.FileName);
      Problem(kClickSound, missing ? "missing or unreadable" : e.what());
    }
  }

  // A missing configuration is reported but does not stop the check, since the drive then defaults
  // to d:. A drive without a folder or a video that is not found does end it, as there is nothing
  // left to decode.
  void Video(platform::VideoChecker& videos) {
    const std::string ini = Root(kConfigFile);
    const bool have_ini = platform::FileExists(ini);
    // The title goes on with drive d:, but a copy without its configuration is not whole.
    if (!have_ini) Problem(kConfigFile, "missing, so the title takes drive d:");
    const std::string drive = platform::TIniFile(ini).ReadString("CDROM", "drive", "d:");
    if (DriveFolderFor(o_.title, drive).empty()) {
      Problem(kConfigFile, "drive=" + drive + " names no drive letter, so the title finds no disc");
      return;
    }
    std::string why;
    auto video = FindTitleVideo(o_.title, drive, &why);
    if (!video) {
      Problem(kVideoName, why);
      return;
    }
    Note("disc " + platform::DiscOf(*video));
    for (const video::ClipEntry& c : video::ClipCatalogue()) last_needed_ = std::max<int64_t>(last_needed_, c.EndPos);
    platform::VideoChecker::Progress progress;
    if (o_.full) {
      // Starting from -1 makes the first report print even at tenth 0; the lambda is mutable
      // because it remembers the last tenth between calls.
      progress = [this, last_shown = int64_t{-1}](int64_t done, int64_t total) mutable {
        if (o_.progress_bar) {
          constexpr int kWidth = 40;
          // At 50 of 200 frames this is 50 * 40 / 200 = 10 marks and 30 dots; a total of zero
          // counts as a full bar.
          const int filled = total > 0 ? static_cast<int>(done * kWidth / total) : kWidth;
          std::fprintf(out_, "\rcheck: decoding [%s%s] %lld of %lld frames", std::string(filled, '#').c_str(),
                       std::string(kWidth - filled, '.').c_str(), static_cast<long long>(done),
                       static_cast<long long>(total));
          // An unfinished bar leaves the cursor on its line, and this flag tells the code after
          // the check to end that line before anything else is printed.
          bar_open_ = done < total;
          if (!bar_open_) std::fputc('\n', out_);
          std::fflush(out_);
        } else {
          // Plain lines: one every tenth of the way, and the count it ended at.
          last_count_ = {done, total};
          // With 250 frames, 24 done gives tenth 0 and 25 gives tenth 1; 26 to 49 stay at 1 and
          // print nothing.
          const int64_t tenth = total > 0 ? done * 10 / total : 10;
          if (tenth == last_shown) return;
          last_shown = tenth;
          PlainCount();
        }
      };
    }
    // Without a full check the progress callback is left empty.
    const auto found = videos.Check(*video, last_needed_, o_.full, progress);
    if (bar_open_) std::fputc('\n', out_);  // the video ended before the bar was full
    // If decoding stops at 240 of 250, the last tenth was printed at 225, so the true end count is
    // still owed here.
    if (last_count_ && *last_count_ != shown_count_) PlainCount();
    for (const std::string& note : found.notes) Note(std::string(kVideoName) + " " + note);
    for (const std::string& reason : found.problems) Problem(kVideoName, reason);
  }

 private:
  const CheckOptions& o_;
  std::FILE* out_;
  int problems_ = 0;
  // Needs a progress report to have arrived, since it reads the optional without testing it.
  // Remembering the count printed keeps the closing line from repeating it.
  void PlainCount() {
    shown_count_ = *last_count_;
    std::fprintf(out_, "check: decoded %lld of %lld frames\n", static_cast<long long>(last_count_->first),
                 static_cast<long long>(last_count_->second));
  }

  // The highest end position among the question clips and the catalogue's clips; it only ever
  // grows.
  int64_t last_needed_ = 0;
  bool bar_open_ = false;
  // The last progress (done, total) reported, and the last written as a plain line.
  std::optional<std::pair<int64_t, int64_t>> last_count_;
  // Starts at a pair that no real frame count equals.
  std::pair<int64_t, int64_t> shown_count_{-1, -1};
};

}  // namespace

// Builds a form and panel on the headless backend for the readers to work on, then runs the checks
// in a fixed order. Problems found during setup are printed first and count like the others.
int CheckTitle(const CheckOptions& options, platform::VideoChecker& videos, std::FILE* out) {
  // The title's readers work on a form; this one is never shown.
  platform::HeadlessBackend backend;
  platform::Trace trace;
  platform::Application application(backend, trace);
  platform::TForm form(application);
  text::TextPanel panel(form, trace);

  Checker c(options, out);
  c.Note("title " + options.title.root_dir);
  for (const std::string& line : options.setup_problems) c.Problem(line);
  c.Pictures();
  c.Texts(panel);
  // Has to precede the video check, which passes the last frame found here on to the decoder.
  c.QuestionMap(panel);
  c.ClickSound(backend);
  c.Video(videos);
  return c.Problems();
}

// Zero has its own wording, and one takes the singular: "check: 1 problem".
std::string CheckSummary(int problems) {
  if (problems == 0) return "check: title complete";
  return "check: " + std::to_string(problems) + (problems == 1 ? " problem" : " problems");
}

}  // namespace tavro::app
