// The visitor's own copy of the title in the browser: the folders and disc images given to
// the page's start screen (page/tavro-local.js), read from the visitor's disk only as the
// title opens its files. A folder's files are in the program's file system already; a disc
// image is listed here, by the same ISO 9660 reader as the desktop's, over slices of the
// file read as the reader asks, and the page makes each of its files one of the program's.
#pragma once

#include <optional>
#include <string>

#include "app/title_root.h"

namespace tavro::app {

// Where the page puts what it was given: the title's place, and the disc's.
inline constexpr const char* kOwnTitlePlace = "/own/title";
inline constexpr const char* kOwnDiscPlace = "/own/disc";

// True when the page was given a copy of the visitor's own.
bool OwnCopyGiven();

// Lists every disc image given so that its files are the program's, then finds the title's
// folder and the disc in what was given (ChooseOwnCopy, `video` the disc's video). nullopt
// with `why` when an image cannot be read (the reader's reason) or holds no title; the page
// shows why on its start screen.
std::optional<OwnCopyChoice> OpenOwnCopy(const std::string& video, std::string& why);

}  // namespace tavro::app
