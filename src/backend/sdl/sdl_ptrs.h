// Owning pointers for SDL objects, so that every early exit releases what it made.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <memory>

namespace tavro::platform::sdl {

template <auto Release>
struct Deleter {
  template <typename T>
  void operator()(T* p) const {
    if (p) Release(p);
  }
};

using WindowPtr = std::unique_ptr<SDL_Window, Deleter<SDL_DestroyWindow>>;
using SurfacePtr = std::unique_ptr<SDL_Surface, Deleter<SDL_FreeSurface>>;
using GameControllerPtr = std::unique_ptr<SDL_GameController, Deleter<SDL_GameControllerClose>>;
struct FontDeleter {
  void operator()(TTF_Font* font) const;  // through the library opened at the first text
};
using FontPtr = std::unique_ptr<TTF_Font, FontDeleter>;

}  // namespace tavro::platform::sdl
