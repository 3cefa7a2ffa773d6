// SDL_ttf, opened at the first text rather than when the program starts: it brings FreeType,
// HarfBuzz and the libraries they use (nine with itself), which the window's first frame
// does not need. Only the functions the fonts use.
#pragma once

#include <SDL_ttf.h>

namespace tavro::platform::sdl {

struct TtfLibrary {
  decltype(&TTF_Init) Init;
  decltype(&TTF_Quit) Quit;
  decltype(&TTF_OpenFont) OpenFont;
  decltype(&TTF_CloseFont) CloseFont;
  decltype(&TTF_FontHeight) FontHeight;
  decltype(&TTF_SetFontStyle) SetFontStyle;
  decltype(&TTF_SizeUTF8) SizeUTF8;
  decltype(&TTF_RenderUTF8_Blended) RenderUTF8_Blended;
};

// The library, opened on first use and kept to the end. Throws PlatformError when it cannot
// be opened or lacks a function.
const TtfLibrary& Ttf();

}  // namespace tavro::platform::sdl
