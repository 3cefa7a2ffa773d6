/*
 * Ties the parts of the title together in one form. The constructor connects the events of the
 * window, picture, timers and subsystems, and fills the dispatcher's table, so that moving between
 * screens comes down to running a numbered command. FormActivate finds the video, starts the video
 * library and shows the splash screen; Timer1 then leads on to command 2. A window close, the end
 * of the closing screen and a failed disc check all run command 157, which ends in ExitTitle.
 */
#include "title/form1.h"

#include <cctype>

#include "forms/inifile.h"
#include "system/disc.h"
#include "system/drives.h"
#include "system/files.h"
#include "title/nav/catalogue.h"
#include "title/nav/screens.h"
#include "title/search/title_search.h"
#include "title/video/clip_table.h"

namespace tavro::app {
namespace {

constexpr uint32_t kStartupDelayMs = 185;
constexpr uint32_t kClosingScreenMs = 3000;

}  // namespace

// Members are built in the order the class declares them, not in the order of this list.
// VideoReady and TextDir are declared ahead of the components, so they exist when playback and
// texts receive them, and screen, dispatcher and MediaPlayer1 exist before playback. The
// references to app and library and the options are declared last, which is why the members above
// them use the parameters.
TForm1::TForm1(platform::Application& app, platform::VideoLibrary& library, TitleOptions options)
    : platform::TForm(app),
      MediaPlayer1(app),
      Timer1(app),
      Timer2(app),
      panel(*this, app.GetTrace()),
      dispatcher(app.GetTrace()),
      screen(app, *this),
      hotspots(screen, *this, MediaPlayer1),
      playback(app, *this, screen, dispatcher, MediaPlayer1, library, VideoReady),
      texts(TextDir),
      speech(app.GetBackend(), app.GetTrace()),
      announcer(speech, hotspots, panel, texts),
      app_(app),
      library_(library),
      options_(std::move(options)) {
  OnActivate = [this] { FormActivate(); };
  OnCloseRequest = [this] { FormCloseRequest(); };
  OnDestroy = [this] { FormDestroy(); };
  OnKeyDown = [this](int key) { FormKeyDown(key); };
  OnPaintFocus = [this](platform::Surface& out) { hotspots.PaintFocus(out); };
  // The hotspots reach the text panel only through these callbacks: whether it is a stop for the
  // focus, and where it lies.
  hotspots.PanelStop = [this] { return panel.Visible(); };
  hotspots.PanelBounds = [this] { return panel.ScrollBox1.BoundsRect(); };
  panel.ScrollBox1.ShowsKeyFocus = [this] { return hotspots.PanelFocused(); };
  Image1.OnMouseDown = [this](platform::MouseButton b, int32_t x, int32_t y) { hotspots.Image1MouseDown(b, x, y); };
  Image1.OnMouseUp = [this](platform::MouseButton b, int32_t x, int32_t y) { hotspots.Image1MouseUp(b, x, y); };
  Timer1.OnTimer = [this] { TimesUp(); };
  Timer2.OnTimer = [this] { ExitTimesUp(); };
  screen.HideTextPanel = [this] { panel.SetVisible(false); };
  hotspots.RunCommand = [this](int32_t n) { dispatcher.RunCommand(n); };
  hotspots.OnFocusMoved = [this] { announcer.FocusMoved(); };
  panel.OnShown = [this] { announcer.PanelShown(); };
  panel.OnRowMoved = [this](int row) { announcer.RowMoved(row); };
  app.OnBoxShown = [this](const platform::MessageBoxLayout& box) { announcer.BoxShown(box); };
  app.OnAnyLoopKey = [this](int key) { return AnyLoopKey(key); };
  // The parameter has been moved from by now, so the setting is read from the member.
  speech.SetOn(options_.speech);
  BuildCommandTable();
}

// These two handlers sit in the application and capture this form, so they are cleared before the
// form goes; otherwise a later message box or key would call into a destroyed object.
TForm1::~TForm1() {
  app_.OnBoxShown = nullptr;
  app_.OnAnyLoopKey = nullptr;
}

void TForm1::BuildCommandTable() {
  // The parts are held by the form and not by a local, since the commands registered with them run
  // long after this call.
  parts_ = std::make_unique<nav::ScreenParts>(nav::ScreenParts{
      *this, screen, hotspots, panel,
      [this] { video::ReadQuestionMap(panel.ListBox1, TextDir + kQuestionMapFile, playback.questions); },
      [this](const char* name) { announcer.ScreenShown(name); }});
  nav::RegisterScreens(dispatcher, *parts_);
  for (const video::ClipEntry& clip : video::ClipCatalogue()) {
    // The body keeps a reference to its row of the clip catalogue, so those rows must stay in
    // place as long as the command can run.
    dispatcher.SetBody(clip.Command, [this, &clip] { playback.PlayClip(clip.StartPos, clip.EndPos, clip.ReturnCommand); });
  }
  // Tag is read when the command runs, not when it is registered, so the body acts on the row
  // selected at that moment. The same goes for commands 22 and 156.
  dispatcher.SetBody(19, [this] { playback.PlayQuestion(panel.Tag()); });
  dispatcher.SetBody(22, [this] { nav::OpenMapEntry(dispatcher, panel.Tag()); });
  dispatcher.SetBody(156, [this] { nav::OpenIndexEntry(dispatcher, panel.Tag()); });
  dispatcher.SetBody(157, [this] { ExitTitle(); });
  dispatcher.SetBody(158, [this] { ShowClosingScreen(); });
}

// An empty value counts as "d:". With root_dir "/t" and no cd_dir, "E:" gives "/t/drives/e". The
// letter is tested before cd_dir is used, so "1:" gives "" even when cd_dir is set.
std::string DriveFolderFor(const TitleOptions& options, const std::string& drive) {
  std::string d = drive.empty() ? std::string("d:") : drive;
  // Only a letter names a drive, so no configuration value reaches a folder outside the map.
  if (!std::isalpha(static_cast<unsigned char>(d[0]))) return "";
  // The cast matters because tolower is undefined for a negative char, which a byte above 127 can
  // be.
  char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(d[0])));
  return options.cd_dir.empty() ? platform::JoinPath(options.root_dir, std::string("drives/") + letter)
                                : options.cd_dir;
}

std::optional<platform::VideoSource> FindTitleVideo(const TitleOptions& options, const std::string& drive,
                                                    std::string* why) {
  std::string folder = DriveFolderFor(options, drive);
  std::string reason;
  std::optional<platform::VideoSource> found;
  if (folder.empty()) {
    reason = "the drive \"" + drive + "\" in velmor.INI names no drive letter";
  } else if (!options.cd_dir.empty()) {
    // A given cd_dir is the only place searched: when the video is not there, neither the drives
    // folder nor a mounted disc is tried.
    found = platform::VideoInFolderOrImage(options.cd_dir, kVideoName, reason);
    if (!found) reason = options.cd_dir + ": " + reason;
  } else {
    // The drive letter's folder wins over a mounted disc, which is tried only when the folder
    // lacks the video and a mount table is given.
    found = platform::VideoInFolder(folder, kVideoName);
    if (!found && !options.mount_table.empty())
      found = platform::VideoOnSystemDisc(options.mount_table, drive.empty() ? 'd' : drive[0], kVideoName);
    if (!found) {
      reason = "not in " + folder;
      if (!options.mount_table.empty()) reason += " nor on " + platform::SystemDiscPlaces(drive.empty() ? 'd' : drive[0]);
    }
  }
  // The caller's string is written only on failure; on success it keeps what it held.
  if (!found && why) *why = reason;
  return found;
}

// Only builds the path and does not check that the file exists; FindTitleVideo does the looking.
std::string TForm1::VideoFileFor(const TitleOptions& options, const std::string& drive) {
  std::string folder = DriveFolderFor(options, drive);
  return folder.empty() ? "" : platform::JoinPath(folder, kVideoName);
}

std::string TForm1::ConfiguredDrive(const std::string& root_dir) {
  return platform::TIniFile(platform::JoinPath(root_dir, kConfigFile)).ReadString("CDROM", "drive", "d:");
}

void TForm1::FormActivate() {
  CdDrive = ConfiguredDrive(RootDir());
  CheckDisc();
  Timer2.SetEnabled(false);
  // Panel1 and ListBox1 stay hidden; the form and Image1 already cover 640 x 480.
  panel.SetAllMemoColorsBlack();
  ImageDir = platform::JoinPath(RootDir(), kImageFolder);
  TextDir = platform::JoinPath(RootDir(), kTextFolder);
  // The screen and the panel get their folders before command 1 runs, because that command builds
  // the first screen.
  screen.ImageDir = ImageDir;
  panel.TextDir = TextDir;
  screen.CreateBitmaps();
  screen.WipeAcross();
  RunCommand(1);
  Timer1.SetInterval(kStartupDelayMs);
  Timer1.SetEnabled(true);
}

// Both ways to fail meet in VideoReady: Cancel sets it to 0, and so does a library start that
// returns 0. Either one shows the setup message and ends the title.
void TForm1::CheckDisc() {
  VideoPath = VideoPathFor(CdDrive);
  VideoReady = 1;
  // OK looks again everywhere: the disc may have been inserted and mounted meanwhile.
  while (!(Video = FindTitleVideo(options_, CdDrive))) {
    auto answer = app_.MessageBox("Please insert Velmor CD into the CD drive", "Warning", platform::MsgIcon::Warning,
                                  platform::MsgButtons::OKCancel);
    if (answer == platform::MsgResult::Cancel) {
      VideoReady = 0;
      break;
    }
  }
  if (VideoReady == 1) {
    app_.GetTrace().Line("disc " + platform::DiscOf(*Video));
    // Until here VideoPath was the place where the video was expected; now it names where it was
    // found, which may be inside a disc image.
    VideoPath = Video->name;
    VideoReady = library_.StartDuckFrom(*Video);
  }
  if (VideoReady == 0) {
    app_.MessageBox("Setup failed. Exiting", "Warning", platform::MsgIcon::Warning, platform::MsgButtons::OK);
    // Has to be false before command 157 runs, because ExitTitle reads it to decide whether there
    // is a library to stop.
    LibraryStarted = false;
    RunCommand(157);
  } else {
    LibraryStarted = true;
  }
}

void TForm1::TimesUp() {
  // The timer is stopped before the command runs, so start-up passes through here once.
  Timer1.SetInterval(0);
  Timer1.SetEnabled(false);
  MediaPlayer1.FileName = platform::JoinPath(RootDir(), kClickSound);
  MediaPlayer1.Open();
  RunCommand(2);
}

void TForm1::ExitTimesUp() {
  Timer2.SetInterval(0);
  Timer2.SetEnabled(false);
  RunCommand(157);
}

void TForm1::FormCloseRequest() {
  // Once the title is ending there is nothing left to stop.
  if (!app_.Terminated()) RunCommand(157);
}

void TForm1::FormKeyDown(int key) {
  switch (key) {
    case platform::kKeyTab: hotspots.MoveFocus(false); break;
    case platform::kKeyShiftTab: hotspots.MoveFocus(true); break;
    case platform::kKeyEnter:
    case platform::kKeySpace: hotspots.ClickFocused(); break;
    case platform::kKeyCtrlF: OpenSearch(); break;
    case platform::kKeySlash:
      // With the panel visible the key does nothing at all: it is not passed on to the panel.
      if (!panel.Visible()) OpenSearch();
      break;
    case platform::kKeyEscape: speech.Stop(); break;  // Escape means nothing else on a screen
    case 'R':
      if (speech.On()) announcer.ReadPanel();
      break;
    case platform::kKeyPadUp:
    case platform::kKeyPadDown:
    case platform::kKeyPadLeft:
    case platform::kKeyPadRight: PadDirectionDown(key); break;
    default: panel.KeyDown(key); break;  // any other key: the panel's, or nothing
  }
}

bool TForm1::AnyLoopKey(int key) {
  if (key == platform::kKeyF2) {
    speech.Toggle();
    return true;
  }
  if (key == platform::kKeyCtrl) {
    speech.Stop();
    return true;
  }
  return false;
}

// The search box calls Find for a query and gives back an index into the hits of the latest one.
// The hits are built in the order of found, so the same index picks the full entry with its
// command, file and row.
void TForm1::OpenSearch() {
  std::vector<search::Found> found;
  platform::SearchBoxClient client;
  client.Find = [&](const std::string& query) {
    app_.GetTrace().Line("search " + query);
    found = search::Search(texts.All(), query);
    app_.GetTrace().Line("found " + std::to_string(found.size()));
    std::vector<platform::SearchHit> hits;
    hits.reserve(found.size());
    for (const search::Found& f : found) hits.push_back(f.hit);
    return hits;
  };
  client.OnChange = [this](const platform::SearchBoxState& state, platform::SearchBoxClient::Change change) {
    announcer.SearchChanged(state, change);
  };
  const int chosen = app_.SearchBox(client);
  // An index outside the latest results, a negative one included, leaves the current screen as it
  // is.
  if (chosen < 0 || chosen >= static_cast<int>(found.size())) return;
  const search::Found hit = found[static_cast<size_t>(chosen)];
  RunCommand(hit.command);
  // The row number means something only in the hit's own file, so it is selected only when the
  // command has really brought that file up.
  if (panel.Visible() && panel.FileName() == hit.file) {
    panel.SelectRow(hit.row);
    announcer.FoundRowShown(hit.row);
  }
}

// Hides the pointer over both the picture and the form, then starts Timer2, whose tick ends the
// title through ExitTimesUp without any input.
void TForm1::ShowClosingScreen() {
  screen.ResetScreen();
  screen.LoadBackground(kClosingBackground);
  screen.WipeAcross();
  announcer.ScreenShown("closing screen");
  SetImageCursor(platform::crNone);
  SetCursor(platform::crNone);
  Timer2.SetEnabled(true);
  Timer2.SetInterval(kClosingScreenMs);
}

void TForm1::ExitTitle() {
  app_.GetTrace().Line("exit");
  screen.ReleaseBitmaps();
  // When the disc check failed the library never started, so there is nothing to stop.
  if (LibraryStarted) library_.StopDuck();
  // From here on Terminated is what keeps FormCloseRequest from running the exit command a second
  // time.
  app_.Terminate();
}

}  // namespace tavro::app
