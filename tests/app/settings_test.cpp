// The settings file, the choice of the title's folder and of its disc.
#include "app/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/options.h"
#include "../support/skip.h"
#include "../support/temp_dir.h"
#include "app/title_root.h"

namespace fs = std::filesystem;
using namespace tavro::app;

namespace {

// The tests work on real files in a temporary folder that each of them gets afresh. Most write an
// ini file or save a Settings value with SaveSettings, then check it through ReadSettings or by
// the file's exact bytes. Others build small folder trees with MakeTitle and ask which title
// folder or disc is chosen from them. In a Settings value an unset field means "not given", which
// is how a save knows what to leave alone.
class SettingsTest : public ::testing::Test {
 protected:
  std::string P(const std::string& rel) const { return dir_.P(rel); }
  void Write(const std::string& rel, const std::string& text) { dir_.Write(rel, text); }
  std::string Read(const std::string& rel) const { return dir_.Read(rel); }
  void MakeTitle(const std::string& rel) {
    fs::create_directories(dir_ / rel / "FINL_IMS");
    fs::create_directories(dir_ / rel / "txtfiles");
  }
  const tavro::testing::TempDir dir_{"tavro_settings"};
};

// An XDG value counts only when it is an absolute path; unset, empty or relative, it gives way to
// .config under the home folder. With neither there is no path at all, told by an empty string.
TEST_F(SettingsTest, TheFileLiesInTheXdgConfigFolderOrUnderHome) {
  EXPECT_EQ(SettingsPath("/x/conf", "/home/me"), "/x/conf/tavro/tavro.ini");
  EXPECT_EQ(SettingsPath(nullptr, "/home/me"), "/home/me/.config/tavro/tavro.ini");
  EXPECT_EQ(SettingsPath("", "/home/me"), "/home/me/.config/tavro/tavro.ini");
  EXPECT_EQ(SettingsPath("relative", "/home/me"), "/home/me/.config/tavro/tavro.ini");
  EXPECT_EQ(SettingsPath(nullptr, nullptr), "");
}

TEST_F(SettingsTest, SettingsAreReadAndBadValuesLeftOutWithAWarning) {
  Write("tavro/tavro.ini", "[tavro]\nroot = /titles/velmor\ncd=/isos/velmor.iso\nscale=3\nfullscreen=yes\n");
  std::vector<std::string> warnings;
  Settings s = ReadSettings(P("tavro/tavro.ini"), warnings);
  EXPECT_EQ(s.root, "/titles/velmor");
  EXPECT_EQ(s.cd, "/isos/velmor.iso");
  EXPECT_EQ(s.scale, 3);
  EXPECT_EQ(s.fullscreen, true);
  EXPECT_TRUE(warnings.empty());

  // This replaces the file. The section is found in capitals too, and a value out of range is left
  // unset, not clamped: 9 does not become 8.
  Write("tavro/tavro.ini", "[TAVRO]\nscale=9\nfullscreen=maybe\n");
  s = ReadSettings(P("tavro/tavro.ini"), warnings);
  EXPECT_FALSE(s.scale);
  EXPECT_FALSE(s.fullscreen);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0], P("tavro/tavro.ini") + ": scale=9 is left out (a whole number from 1 to 8)");

  warnings.clear();
  // A file that is not there is the normal first start: empty settings and no warning.
  EXPECT_TRUE(ReadSettings(P("none/tavro.ini"), warnings).Empty());
  EXPECT_TRUE(warnings.empty());
}

TEST_F(SettingsTest, SavingWritesTheGivenOptionsOverTheOthersAndCreatesTheFolder) {
  std::string error;
  Settings first;
  first.root = "/titles/velmor";
  first.scale = 2;
  ASSERT_TRUE(SaveSettings(P("conf/tavro/tavro.ini"), first, error)) << error;
  Settings second;
  second.cd = "/isos/velmor.iso";
  second.scale = 4;
  // False is a given value, different from unset, so it has to reach the file; the comparison with
  // the optional below would fail on an unset one.
  second.fullscreen = false;
  ASSERT_TRUE(SaveSettings(P("conf/tavro/tavro.ini"), second, error)) << error;
  std::vector<std::string> warnings;
  Settings s = ReadSettings(P("conf/tavro/tavro.ini"), warnings);
  EXPECT_EQ(s.root, "/titles/velmor");  // kept
  EXPECT_EQ(s.cd, "/isos/velmor.iso");
  EXPECT_EQ(s.scale, 4);  // replaced
  EXPECT_EQ(s.fullscreen, false);
  // Nothing but the settings file is left in the folder.
  std::vector<std::string> files;
  // The listing would show any helper file that either save had left beside the settings.
  for (const auto& e : fs::directory_iterator(dir_ / "conf" / "tavro")) files.push_back(e.path().filename().string());
  EXPECT_EQ(files, std::vector<std::string>{"tavro.ini"});
  // A path that one line of the file cannot hold is refused, and the file is left as it was.
  for (const char* bad : {"/titles/a\n[tavro]\ncd=/elsewhere", "/titles/b\r", " /titles/c", "/titles/d "}) {
    Settings odd;
    odd.root = bad;
    error.clear();
    EXPECT_FALSE(SaveSettings(P("conf/tavro/tavro.ini"), odd, error)) << bad;
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadSettings(P("conf/tavro/tavro.ini"), warnings).root, "/titles/velmor");
  }
  // A folder that cannot be made: a file stands where it would go.
  Write("blocked", "x");
  // `first` was saved without trouble above, so only the path can be the cause here.
  EXPECT_FALSE(SaveSettings(P("blocked/tavro/tavro.ini"), first, error));
  EXPECT_FALSE(error.empty());
}

TEST_F(SettingsTest, WhatTheReaderPassesOverIsWarnedOfAndAHomeFolderIsExpanded) {
  const std::string path = P("tavro.ini");
  Write("tavro.ini", "[tavro]\nroot=~/titles/velmor\ncd=~\nscael=2\nfullscreen\n; a comment\n[other]\nany=1\n");
  std::vector<std::string> warnings;
  Settings s = ReadSettings(path, warnings, "/home/me");
  EXPECT_EQ(s.root, "/home/me/titles/velmor");
  EXPECT_EQ(s.cd, "/home/me");
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          path + ": line 4: unknown key scael is left out (the keys are root, cd, scale, fullscreen, speech and controller_swap_ab)",
                          path + ": line 5 (fullscreen) is no key=value and is left out"}));
  warnings.clear();
  EXPECT_EQ(ReadSettings(path, warnings).root, "~/titles/velmor");  // no home to expand it to

  warnings.clear();
  // Keys that stand before any section belong to none. One warning covers the file, instead of one
  // for each key.
  Write("tavro.ini", "root=/titles/velmor\n");
  EXPECT_TRUE(ReadSettings(path, warnings).Empty());
  EXPECT_EQ(warnings, std::vector<std::string>{path + ": no [tavro] section, so nothing in it is read"});
}

TEST_F(SettingsTest, SavingChangesOnlyItsOwnLinesKeepsTheModeAndFollowsALinkToItsTarget) {
  TAVRO_SKIP_ON_WINDOWS("it makes symbolic links, which Wine cannot");
  const std::string path = P("conf/tavro.ini");
  // The text mixes what a save must tell apart: a root in another section, its own section in
  // capitals, an indented "Scale = 2", an unknown key, comments, CRLF line ends and a last line
  // without one.
  const std::string before = "; my own words\r\n[other]\r\nroot=/not/ours\r\n[TAVRO]\r\n  Scale = 2\r\nmykey=x\r\n"
                             "; a note\r\n\r\n[after]\r\nz=1";
  Write("conf/tavro.ini", before);
  ::chmod(path.c_str(), 0600);
  // Planted where the old code wrote its new file: never written through.
  Write("victim", "keep");
  // Opening this name for writing would follow the link and overwrite victim, which is read again
  // below.
  fs::create_symlink(dir_ / "victim", dir_ / "conf" / "tavro.ini.new");
  Settings given;
  given.root = "/titles/velmor";
  given.scale = 3;
  std::string error;
  ASSERT_TRUE(SaveSettings(path, given, error)) << error;
  // Scale is replaced where it stood, in the plain key=value form. The new root goes after the
  // section's last key line, ahead of the note and the blank line, with the file's own CRLF. The
  // root under [other] stays.
  EXPECT_EQ(Read("conf/tavro.ini"), "; my own words\r\n[other]\r\nroot=/not/ours\r\n[TAVRO]\r\nscale=3\r\nmykey=x\r\n"
                                    "root=/titles/velmor\r\n; a note\r\n\r\n[after]\r\nz=1");
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Read("victim"), "keep");

  // A file without the section gets one at its end; a new file gets the usual heading.
  Write("plain.ini", "; nothing else");
  // Starts from an empty value, so that the root and scale given above do not get into the next
  // files.
  given = {};
  given.fullscreen = true;
  ASSERT_TRUE(SaveSettings(P("plain.ini"), given, error)) << error;
  // The old text had no final line break, so the save ends that line first and sets a blank line
  // before the new section.
  EXPECT_EQ(Read("plain.ini"), "; nothing else\n\n[tavro]\nfullscreen=true\n");
  ASSERT_TRUE(SaveSettings(P("new/tavro.ini"), given, error)) << error;
  EXPECT_NE(Read("new/tavro.ini").find("\n[tavro]\nfullscreen=true\n"), std::string::npos);

  // The settings file kept with the user's other dotfiles: the file behind the link is
  // replaced and the link stays.
  Write("dots/tavro.ini", "[tavro]\nscale=2\n");
  ::chmod(P("dots/tavro.ini").c_str(), 0640);
  // The link's target is relative, so it is resolved from the folder the link lies in and not from
  // the working directory.
  fs::create_symlink("dots/tavro.ini", dir_ / "linked.ini");
  ASSERT_TRUE(SaveSettings(P("linked.ini"), given, error)) << error;
  EXPECT_TRUE(fs::is_symlink(dir_ / "linked.ini"));
  EXPECT_EQ(Read("dots/tavro.ini"), "[tavro]\nscale=2\nfullscreen=true\n");
  EXPECT_EQ(fs::status(P("dots/tavro.ini")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A value is refused when reading it back would give something else. Cut at 1023 characters or
// stripped of its quotes, a path would name another folder; with a line break in it, the rest
// would be read as lines of their own, here a cd nobody gave.
TEST_F(SettingsTest, AValueTheReaderWouldNotGiveBackIsNotSaved) {
  const std::string path = P("tavro.ini");
  Write("tavro.ini", "[tavro]\nroot=/titles/velmor\n");
  struct Case {
    std::string root, why;
  } cases[] = {
      {"/" + std::string(1100, 'x'), "(1101 characters; its reader takes 1023)"},
      {"\"/titles/quoted\"", "(its reader takes the enclosing quotes off)"},
      {"/titles/a\n[tavro]\ncd=/elsewhere", "(a line break, or blanks at an end)"},
  };
  for (const auto& c : cases) {
    Settings given;
    given.root = c.root;
    std::string error;
    EXPECT_FALSE(SaveSettings(path, given, error)) << c.root;
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
    EXPECT_EQ(Read("tavro.ini"), "[tavro]\nroot=/titles/velmor\n");
  }
  Settings longest;
  // The slash and 1022 letters make exactly 1023 characters, the longest accepted value.
  longest.root = "/" + std::string(1022, 'x');  // all the reader takes
  std::string error;
  ASSERT_TRUE(SaveSettings(path, longest, error)) << error;
  std::vector<std::string> warnings;
  EXPECT_EQ(ReadSettings(path, warnings).root, longest.root);
#ifndef _WIN32
  // A file that is not a regular one is not replaced (Windows has no FIFOs in folders).
  ASSERT_EQ(::mkfifo(P("fifo.ini").c_str(), 0600), 0);
  EXPECT_FALSE(SaveSettings(P("fifo.ini"), longest, error));
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
#endif
}

TEST_F(SettingsTest, ANewRootWithoutANewCdDropsTheSavedCd) {
  MakeTitle("a");
  MakeTitle("b");
  const std::string path = P("tavro.ini");
  // Saves and reads back in one step. The scale is given every time, so that a call with neither
  // root nor cd still has something to write. The check inside is an EXPECT because ASSERT cannot
  // be used in a function that returns a value.
  auto save = [&](std::optional<std::string> root, std::optional<std::string> cd, std::vector<std::string>* notes) {
    Settings given;
    given.root = root;
    given.cd = cd;
    given.scale = 2;
    std::string error;
    EXPECT_TRUE(SaveSettings(path, given, error, notes)) << error;
    std::vector<std::string> warnings;
    return ReadSettings(path, warnings);
  };
  std::vector<std::string> notes;
  EXPECT_EQ(save(P("a"), P("a/drives/d"), &notes).cd, P("a/drives/d"));
  EXPECT_EQ(save(std::nullopt, std::nullopt, &notes).cd, P("a/drives/d"));  // the root unchanged
  // The folder is compared, not its spelling. This call gives "a/" over "a" and the next "a" over
  // "a/"; the cd survives both.
  EXPECT_EQ(save(P("a/"), std::nullopt, &notes).cd, P("a/drives/d"));      // the same folder
  EXPECT_EQ(save(P("a"), std::nullopt, &notes).cd, P("a/drives/d"));
  EXPECT_TRUE(notes.empty());
  // The saved cd belonged to title a, so with b it would pair one title with another's disc. It is
  // dropped, and the note names both old values so that the user can give them again.
  const Settings moved = save(P("b"), std::nullopt, &notes);
  EXPECT_EQ(moved.root, P("b"));
  EXPECT_FALSE(moved.cd);
  EXPECT_EQ(notes, std::vector<std::string>{"the saved cd " + P("a/drives/d") + " went with the saved root " + P("a") +
                                            ", so it is dropped (--root DIR --cd DISC --save saves both)"});
  // The whole line is gone from the file, not just its value.
  EXPECT_EQ(Read("tavro.ini").find("cd="), std::string::npos);
  EXPECT_EQ(save(P("a"), P("/isos/a.iso"), nullptr).cd, P("/isos/a.iso"));  // both given: both saved
}

TEST_F(SettingsTest, TheCommandLineNamesWhatItSavesAndOverrides) {
  std::string error;
  // Both forms are read: a value as the next argument and one joined by an equals sign. Fullscreen
  // is not named, so it stays unset and a save would not touch it.
  auto cl = ParseCommandLine({"--root", "/t", "--scale", "2", "--save", "--check=full"}, error);
  ASSERT_TRUE(cl) << error;
  EXPECT_EQ(cl->root, "/t");
  EXPECT_EQ(cl->scale, 2);
  EXPECT_FALSE(cl->fullscreen);
  EXPECT_TRUE(cl->save);
  EXPECT_EQ(cl->check, CommandLine::Check::Full);
  struct Bad {
    std::vector<std::string> args;
    const char* error;
  } bad[] = {
      {{"--save"}, "--save saves --root, --cd, --scale, --fullscreen and --speech, and none of them is given"},
      {{"--demo", "--root", "/t"}, "--demo and --root name two different titles"},
      {{"--check=quick"}, "unknown option --check=quick"},
      {{"--map"}, "option --map needs a value"},
      {{"--scale", "0"}, "--scale takes a whole number from 1 to 8, not 0"},
      {{"--force"}, "--force goes with --export-web"},
  };
  for (const auto& b : bad) {
    EXPECT_FALSE(ParseCommandLine(b.args, error)) << b.error;
    // The same string serves every case, so the exact comparison also shows that a new message
    // replaces the last one and is not added to it.
    EXPECT_EQ(error, b.error);
  }
}

TEST_F(SettingsTest, TheTitlesFolderIsSoughtInOrder) {
  MakeTitle("option");
  MakeTitle("saved");
  MakeTitle("prog_with_title");
  // prog_bare is no title itself and only has the demo below it, while prog_with_title is one. For
  // a program in install/bin the demo lies in ../share/tavro.
  fs::create_directories(dir_ / "prog_bare");
  MakeTitle("prog_bare/demo-title");
  MakeTitle("install/share/tavro/demo-title");
  fs::create_directories(dir_ / "install" / "bin");
  using From = RootChoice::From;
  // The search lists the --root value, the saved root, the --demo switch and the program's folder.
  // `from` is compared only when a root is expected: the loop goes on to the next case before
  // reaching it.
  struct Case {
    const char* what;
    RootSearch search;
    std::optional<std::string> root;
    From from;
  } cases[] = {
      {"--root first", {P("option"), P("saved"), false, P("prog_with_title")}, P("option"), From::Option},
      {"then the settings", {std::nullopt, P("saved"), false, P("prog_with_title")}, P("saved"), From::Settings},
      {"settings naming a folder gone", {std::nullopt, P("gone"), false, P("prog_with_title")}, P("prog_with_title"),
       From::ProgramFolder},
      {"the program's folder", {std::nullopt, std::nullopt, false, P("prog_with_title")}, P("prog_with_title"),
       From::ProgramFolder},
      {"the demo beside the program", {std::nullopt, std::nullopt, false, P("prog_bare")}, P("prog_bare/demo-title"),
       From::Demo},
      {"the installed demo", {std::nullopt, std::nullopt, false, P("install/bin")},
       P("install/share/tavro/demo-title"), From::Demo},
      {"--demo at once", {std::nullopt, P("saved"), true, P("prog_bare")}, P("prog_bare/demo-title"), From::Demo},
      {"a --root that is not there", {P("gone"), P("saved"), false, P("prog_bare")}, std::nullopt, From::Option},
      {"nothing anywhere", {std::nullopt, std::nullopt, false, P("saved/FINL_IMS")}, std::nullopt, From::Option},
  };
  for (const auto& c : cases) {
    std::vector<std::string> looked, notes;
    auto r = ChooseRoot(c.search, looked, notes);
    // Both sides must agree before either is dereferenced below. A --root that is missing ends the
    // search with nothing, even though the saved root exists; a missing saved root is passed over
    // for the next place.
    ASSERT_EQ(r.has_value(), c.root.has_value()) << c.what;
    if (!r) {
      EXPECT_FALSE(looked.empty()) << c.what;
      continue;
    }
    // The same folder, whichever separators name it.
    EXPECT_EQ(fs::path(r->root).lexically_normal(), fs::path(*c.root).lexically_normal()) << c.what;
    EXPECT_EQ(r->from, c.from) << c.what;
  }
  // Every place looked at is named when none holds a title.
  std::vector<std::string> looked, notes;
  // The program's folder here exists but is a folder inside a title, so it does not count as one,
  // and no demo lies beside it.
  EXPECT_FALSE(ChooseRoot({std::nullopt, P("gone"), false, P("saved/FINL_IMS")}, looked, notes));
  ASSERT_EQ(looked.size(), 4u);
  EXPECT_EQ(looked[0], P("gone") + " (root of the settings): no such folder");
  EXPECT_EQ(looked[2], P("saved/FINL_IMS") + "/demo-title (the demo title): not there");
  // A saved root that is gone is named, and what is taken in its place says so.
  notes.clear();
  auto instead = ChooseRoot({std::nullopt, P("gone"), false, P("prog_bare")}, looked, notes);
  ASSERT_TRUE(instead);
  EXPECT_EQ(instead->from, From::Demo);
  // Carries the saved path that was passed over, so the caller can tell a replacement from a free
  // choice; it is unset when the saved root was usable.
  EXPECT_EQ(instead->settings_root_unusable, P("gone"));
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], "the settings' root " + P("gone") +
                          " is not a folder (moved, or not mounted?), so it is not used; tavro --root DIR --save names another");
  EXPECT_FALSE(ChooseRoot({std::nullopt, P("saved"), false, P("prog_bare")}, looked, notes)->settings_root_unusable);
  // A --root without the title's folders is still taken, with a word of warning.
  notes.clear();
  // A --root that exists is the user's own word and is taken even when empty. Only one that does
  // not exist is refused.
  fs::create_directories(dir_ / "empty");
  auto r = ChooseRoot({P("empty"), std::nullopt, false, P("prog_bare")}, looked, notes);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->root, P("empty"));
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("holds no finl_ims/ or txtfiles/ folder"), std::string::npos);
}

// The browser's own copy: the folder or image given may be the title's folder, or a disc
// that holds it further down; a disc image of the whole disc is the disc too.
TEST_F(SettingsTest, AnOwnCopysTitleIsItsPlaceOrTheNearestFolderBelowThatHoldsIt) {
  MakeTitle("flat");
  // The video lies inside the title's own folder, so the choice for flat names no separate disc.
  Write("flat/drives/d/intro.avi", "v");
  MakeTitle("disc/Setup/b_second");
  // Made after b_second on purpose: the names decide between two titles equally deep, not the
  // order of creation.
  MakeTitle("disc/Setup/a_first");
  MakeTitle("disc/zz/deeper/deeper/too_deep");
  // The search asks for intro.avi and finds it in capitals. Since the video lies at the top of the
  // place given, that place becomes the disc, while the root is the title found further down.
  Write("disc/INTRO.AVI", "v");
  MakeTitle("nested/z");
  // a sorts before z, but its title lies one folder deeper, so z wins: depth counts before name.
  MakeTitle("nested/a/below");
  MakeTitle("deep/1/2/3");
  MakeTitle("deeper/1/2/3/4");
  // One of the two folders alone does not make a title.
  fs::create_directories(dir_ / "none" / "FINL_IMS");
  struct {
    const char* what;
    std::string place, disc;
    std::optional<OwnCopyChoice> want;
  } cases[] = {
      {"the title's own folder", P("flat"), "", OwnCopyChoice{P("flat"), ""}},
      {"a second place for the disc", P("flat"), P("disc"), OwnCopyChoice{P("flat"), P("disc")}},
      {"a disc with the video on top and the title in a folder", P("disc"), "", OwnCopyChoice{P("disc/Setup/a_first"), P("disc")}},
      {"the nearest first, then by name", P("nested"), "", OwnCopyChoice{P("nested/z"), ""}},
      {"three folders down", P("deep"), "", OwnCopyChoice{P("deep/1/2/3"), ""}},
      {"four folders down is too far", P("deeper"), "", std::nullopt},
      {"no title", P("none"), "", std::nullopt},
      {"not there", P("gone"), "", std::nullopt},
  };
  for (const auto& c : cases) {
    std::string why;
    auto got = ChooseOwnCopy(c.place, c.disc, "intro.avi", why);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.what;
    if (got) {
      EXPECT_EQ(got->root, c.want->root) << c.what;
      EXPECT_EQ(got->cd, c.want->cd) << c.what;
    } else {
      // The same reason is given whether the place is missing, holds half a title or has one too
      // deep.
      EXPECT_EQ(why, "no folder of it holds the title's finl_ims/ and txtfiles/") << c.what;
    }
  }
}

// The disc from the command line wins. Otherwise the saved one is used if the chosen root is the
// saved folder, whichever way it was chosen. With no saved root to compare, the saved disc goes to
// another title but not to the demo.
TEST_F(SettingsTest, TheSavedDiscGoesWithTheSavedTitle) {
  MakeTitle("saved");
  MakeTitle("other");
  using From = RootChoice::From;
  const std::optional<std::string> cd = "/isos/velmor.iso";
  EXPECT_EQ(ChooseCd("/media/cd", cd, P("saved"), {P("saved"), From::Settings}), "/media/cd");
  EXPECT_EQ(ChooseCd("", cd, P("saved"), {P("saved"), From::Settings}), *cd);
  EXPECT_EQ(ChooseCd("", cd, P("saved"), {P("saved/"), From::Option}), *cd);  // the same folder
  EXPECT_EQ(ChooseCd("", cd, P("saved"), {P("other"), From::Option}), "");
  EXPECT_EQ(ChooseCd("", cd, std::nullopt, {P("other"), From::ProgramFolder}), *cd);
  EXPECT_EQ(ChooseCd("", cd, std::nullopt, {P("demo-title"), From::Demo}), "");
}

// The controller's A and B exchanged: read as a switch, and kept when --save writes the others.
TEST_F(SettingsTest, ControllerSwapIsASwitchThatSavingKeeps) {
  std::vector<std::string> warnings;
  // "off" and "maybe" must come out differently: a given false without a warning, and an unset
  // value with one.
  for (const auto& [text, want] : {std::pair<std::string, std::optional<bool>>{"true", true}, {"off", false}, {"maybe", std::nullopt}}) {
    Write("tavro/tavro.ini", "[tavro]\ncontroller_swap_ab=" + text + "\n");
    warnings.clear();
    EXPECT_EQ(ReadSettings(P("tavro/tavro.ini"), warnings).controller_swap_ab, want) << text;
    EXPECT_EQ(warnings.size(), want ? 0u : 1u) << text;
  }
  Write("conf/tavro/tavro.ini", "[tavro]\ncontroller_swap_ab=yes\n");
  EXPECT_FALSE(ReadSettings(P("conf/tavro/tavro.ini"), warnings).Empty());
  // The swap is left unset in what is saved, so the "yes" already in the file has to survive the
  // writing of the scale.
  Settings given;
  given.scale = 2;
  std::string error;
  ASSERT_TRUE(SaveSettings(P("conf/tavro/tavro.ini"), given, error)) << error;
  const Settings s = ReadSettings(P("conf/tavro/tavro.ini"), warnings);
  EXPECT_EQ(s.controller_swap_ab, true);
  EXPECT_EQ(s.scale, 2);
}

}  // namespace
