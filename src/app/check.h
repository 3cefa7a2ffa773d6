// tavro --check: reads every file the title uses, through the title's own readers, and
// names each one that would fail, without opening a window.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "title/form1.h"
#include "videolib/video_check.h"

namespace tavro::app {

struct CheckOptions {
  TitleOptions title;
  bool full = false;          // decode every frame of the video too
  bool progress_bar = false;  // out is a terminal: one progress line redrawn in place
  // Problems found before the title was looked at ("NAME: reason"; a saved root that is
  // gone), reported and counted with the title's own.
  std::vector<std::string> setup_problems;
};

// Writes one line per problem ("NAME: reason", NAME as the title names the file) to out,
// with a few "check: " lines saying what was looked at and what plays all the same (a
// silent video), and returns the number of problems. The closing line is the caller's.
int CheckTitle(const CheckOptions& options, platform::VideoChecker& videos, std::FILE* out);

// The closing line: "check: title complete" or "check: N problems".
std::string CheckSummary(int problems);

}  // namespace tavro::app
