// The title's one form: its components, its state and the handlers bound to them, and the
// subsystems that build screens, show text and play video on it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "forms/application.h"
#include "forms/form.h"
#include "forms/media_player.h"
#include "system/video_source.h"
#include "title/nav/dispatcher.h"
#include "title/nav/screens.h"
#include "title/screen/hotspots.h"
#include "title/screen/screen.h"
#include "title/search/title_texts.h"
#include "title/speech/announcer.h"
#include "title/speech/speech.h"
#include "title/text/text_panel.h"
#include "title/video/playback.h"
#include "videolib/video_library.h"

namespace tavro::app {

struct TitleOptions {
  // The folder of the title (RootDir).
  std::string root_dir;
  // The folder or disc image that stands for the CD drive; empty: RootDir/drives/<letter>,
  // else a mounted disc.
  std::string cd_dir;
  // The mount table searched for a mounted disc; empty: none is searched.
  std::string mount_table;
  // Whether the title speaks from the start (F2 switches it at any time).
  bool speech = false;
};

// The closing screen's picture.
inline constexpr const char* kClosingBackground = "Splash";
// The title's configuration file, its click sound, the folders of its pictures and texts.
inline constexpr const char* kConfigFile = "velmor.INI";
inline constexpr const char* kClickSound = "audio/click.wav";
inline constexpr const char* kImageFolder = "finl_ims/";
inline constexpr const char* kTextFolder = "txtfiles/";
inline constexpr const char* kQuestionMapFile = "QMap.txt";

// The title's video file, at the root of the disc.
inline constexpr const char* kVideoName = "intro.avi";

// The folder that a drive value's letter stands for ("" when its first character is no
// letter): the --cd folder, else RootDir/drives/<letter>.
std::string DriveFolderFor(const TitleOptions& options, const std::string& drive);

// Where the video of the drive value is read from: the --cd folder or image; else the
// drive letter's folder, else the first mounted disc that holds it. When it is nowhere,
// `why` (if given) says where it was looked for.
std::optional<platform::VideoSource> FindTitleVideo(const TitleOptions& options, const std::string& drive,
                                                    std::string* why = nullptr);

class TForm1 : public platform::TForm {
 public:
  TForm1(platform::Application& app, platform::VideoLibrary& library, TitleOptions options);
  ~TForm1() override;

  // Start-up, when the window first becomes active.
  void FormActivate();
  void CheckDisc();
  // Timer1: 185 ms after start-up, opens the click sound and runs command 2.
  void TimesUp();
  // Timer2: three seconds after the closing screen, runs command 157.
  void ExitTimesUp();
  void FormDestroy() {}
  // The window's close request ends the title the way the title itself ends.
  void FormCloseRequest();
  // The keyboard on a screen: Tab and Shift+Tab move the focus over the hotspots and the
  // text panel, Enter and Space click the focused hotspot, the panel takes its own keys.
  void FormKeyDown(int key);
  // The keys that act in every loop: F2 switches speech on and off, Ctrl silences it.
  bool AnyLoopKey(int key);
  // Ctrl+F (or / on a screen without a text panel): the search box, and the page of the
  // hit chosen in it, opened by its own command with the hit's row selected.
  void OpenSearch();
  // A game controller's direction (kKeyPadUp to kKeyPadRight; title/pad_focus.cpp): the
  // focus to the nearest stop that way; up and down between the rows while the text panel
  // holds it, out of the panel past its first or last row, or by left and right.
  void PadDirectionDown(int key);

  // Command 158 and command 157.
  void ShowClosingScreen();
  void ExitTitle();

  // The folder of the title, without a trailing separator.
  std::string RootDir() const { return options_.root_dir; }
  // The video file that a drive value names ("" when its first character is no letter).
  std::string VideoPathFor(const std::string& drive) const { return VideoFileFor(options_, drive); }
  static std::string VideoFileFor(const TitleOptions& options, const std::string& drive);
  // The drive value of the title's configuration file (the default "d:" when it has none).
  static std::string ConfiguredDrive(const std::string& root_dir);

  void RunCommand(int32_t n) { dispatcher.RunCommand(n); }

  // State set once at start-up.
  std::string CdDrive;
  std::string VideoPath;  // the video file, or the image and the file's name inside it
  std::optional<platform::VideoSource> Video;
  int32_t VideoReady = 0;
  bool LibraryStarted = false;
  std::string ImageDir;
  std::string TextDir;

  // Components.
  platform::TMediaPlayer MediaPlayer1;
  platform::TTimer Timer1;
  platform::TTimer Timer2;
  text::TextPanel panel;  // ScrollBox1 with its rows, and ListBox1

  nav::Dispatcher dispatcher;
  screen::Screen screen;
  screen::Hotspots hotspots;
  video::Playback playback;
  // The title's texts (the search's and the speech's headings), read at their first use.
  search::TitleTexts texts;
  speech::Speech speech;
  speech::Announcer announcer;

 private:
  void BuildCommandTable();

  std::unique_ptr<nav::ScreenParts> parts_;

  platform::Application& app_;
  platform::VideoLibrary& library_;
  TitleOptions options_;
};

}  // namespace tavro::app
