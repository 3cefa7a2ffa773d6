/*
 * Takes the arguments from the wide command line as UTF-8, and ties standard output and error to
 * the parent's console where they are not redirected.
 */
#include <windows.h>
#include <shellapi.h>

#include <cstdio>

#include "system/console.h"
#include "system/win_text.h"

namespace tavro::platform {
namespace {

// A standard handle already redirected (a file, a pipe: a test, `> out.txt`) stays.
bool Redirected(DWORD which) {
  HANDLE h = ::GetStdHandle(which);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return false;
  const DWORD type = ::GetFileType(h);
  return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE;
}

}  // namespace

std::vector<std::string> CommandLineArguments(int, char**) {
  std::vector<std::string> out;
  int n = 0;
  // The array and its strings are one block, released by a single LocalFree after the copies are
  // made.
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &n);
  if (!wide) return out;
  for (int i = 1; i < n; ++i) out.push_back(WideToUtf8(wide[i]));
  ::LocalFree(wide);
  return out;
}

void UseParentConsole() {
  const bool out = Redirected(STD_OUTPUT_HANDLE), err = Redirected(STD_ERROR_HANDLE);
  // Attaching fails when the parent has no console or this process already has one; the streams
  // then stay as they are.
  if ((out && err) || !::AttachConsole(ATTACH_PARENT_PROCESS)) return;
  // UTF-8 text as the program writes it.
  ::SetConsoleOutputCP(CP_UTF8);
  if (!out) std::freopen("CONOUT$", "w", stdout);
  if (!err) std::freopen("CONOUT$", "w", stderr);
}

bool StandardOutputIsTerminal() {
  HANDLE h = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  // GetConsoleMode succeeds only on a console handle, so a file or pipe gives false.
  return h != nullptr && h != INVALID_HANDLE_VALUE && ::GetConsoleMode(h, &mode);
}

}  // namespace tavro::platform
