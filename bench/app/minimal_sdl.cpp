// The start-up reference: the least an SDL program does to show a 640 x 480 window the way
// the title shows its frames (one black frame written into the window's framebuffer, with
// the same hint), then waits.
#include <SDL.h>

int main(int, char**) {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("minimal", 0, 0, 640, 480, SDL_WINDOW_BORDERLESS);
  if (!window) return 1;
  SDL_Surface* framebuffer = SDL_GetWindowSurface(window);
  if (!framebuffer) return 1;
  SDL_FillRect(framebuffer, nullptr, SDL_MapRGB(framebuffer->format, 0, 0, 0));
  SDL_UpdateWindowSurface(window);
  // Stays up until the bench ends it, as the title would.
  for (SDL_Event e;;) {
    if (SDL_WaitEvent(&e) && e.type == SDL_QUIT) break;
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
