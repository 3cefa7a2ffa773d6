#include "backend/sdl/ttf_library.h"

#include <SDL.h>

#include <string>

#include "base/errors.h"

namespace tavro::platform::sdl {

namespace {

// The run-time name of the SDL2_ttf the program is built against (Debian's libsdl2-ttf;
// on Windows the DLL beside the program).
#ifdef _WIN32
constexpr const char* kTtfFile = "SDL2_ttf.dll";
#else
constexpr const char* kTtfFile = "libSDL2_ttf-2.0.so.0";
#endif

TtfLibrary Open() {
  // SDL's own loader: dlopen (now, local) or LoadLibrary.
  void* handle = SDL_LoadObject(kTtfFile);
  if (!handle) throw PlatformError(std::string("Cannot load SDL_ttf: ") + SDL_GetError());
  auto take = [&](auto& fn, const char* name) {
    fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(SDL_LoadFunction(handle, name));
    if (!fn) throw PlatformError(std::string("Cannot load SDL_ttf: ") + kTtfFile + " has no " + name);
  };
  TtfLibrary lib{};
  take(lib.Init, "TTF_Init");
  take(lib.Quit, "TTF_Quit");
  take(lib.OpenFont, "TTF_OpenFont");
  take(lib.CloseFont, "TTF_CloseFont");
  take(lib.FontHeight, "TTF_FontHeight");
  take(lib.SetFontStyle, "TTF_SetFontStyle");
  take(lib.SizeUTF8, "TTF_SizeUTF8");
  take(lib.RenderUTF8_Blended, "TTF_RenderUTF8_Blended");
  return lib;
}

}  // namespace

const TtfLibrary& Ttf() {
  // A failed open throws out of the initialisation, and the next call tries again.
  static const TtfLibrary lib = Open();
  return lib;
}

}  // namespace tavro::platform::sdl
