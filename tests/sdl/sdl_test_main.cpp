// The backend tests run SDL without a display or sound card unless told otherwise (set
// SDL_VIDEODRIVER=x11 and DISPLAY to watch them on a real X server). The backend draws into
// the window's framebuffer; it stays in memory rather than going through OpenGL (as a
// renderer, if one were asked for, would): Mesa, once loaded, leaves allocations behind in
// libraries it has unloaded, which LeakSanitizer cannot tell from ours.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
