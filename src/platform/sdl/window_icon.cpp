#include "platform/sdl/window_icon.hpp"

#include <SDL.h>
#include <stb_image.h>

namespace bg {

bool setWindowIcon(SDL_Window* window, const std::string& path) {
  if (!window) return false;
  int w = 0, h = 0, channels = 0;
  unsigned char* rgba = stbi_load(path.c_str(), &w, &h, &channels, 4);
  if (!rgba) return false;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(rgba, w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
  if (surface) {
    // SDL copies the pixels, so both can go at once.
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
  }
  stbi_image_free(rgba);
  return surface != nullptr;
}

}  // namespace bg
