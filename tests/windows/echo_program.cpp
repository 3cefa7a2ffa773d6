// A program for the Windows process runner's test: prints its first argument, TAVRO_X
// and its working folder ("|" between them), "oops" on standard error, and exits 3; with
// the argument "hang" it waits a minute instead.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "hang") == 0) {
    ::Sleep(60000);
    return 0;
  }
  // Bytes as written: no line ends made CR LF.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  wchar_t dir[MAX_PATH];
  ::GetCurrentDirectoryW(MAX_PATH, dir);
  char dir8[3 * MAX_PATH];
  ::WideCharToMultiByte(CP_UTF8, 0, dir, -1, dir8, sizeof dir8, nullptr, nullptr);
  const char* x = std::getenv("TAVRO_X");
  std::printf("%s|%s|%s", argc > 1 ? argv[1] : "", x ? x : "", dir8);
  std::fflush(stdout);
  std::fputs("oops\n", stderr);
  return 3;
}
