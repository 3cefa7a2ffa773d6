// The backend tests run SDL without a display or sound card unless told otherwise (set
// SDL_VIDEODRIVER=x11 and DISPLAY to watch them on a real X server). They draw with SDL's
// software renderer: the offscreen driver's OpenGL surface keeps the size the window was
// made with, so a window that grows to full screen would be read back cut off. The window's
// own framebuffer stays in memory too, rather than going through OpenGL: Mesa, once loaded,
// leaves allocations behind in libraries it has unloaded, which LeakSanitizer cannot tell
// from ours.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("SDL_RENDER_DRIVER", "software", 0);
  setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
