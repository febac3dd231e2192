/*
 * Moves tightly packed RGBA pixels, four bytes each with no row padding, to and from PNG files;
 * writing refuses a buffer shorter than w * h * 4, and reading forces four channels whatever the
 * file holds.
 */
#include "platform/gl/png.hpp"

#include <stb_image.h>
#include <stb_image_write.h>

namespace bg::gl {

bool writePng(const std::string& path, int w, int h, const std::vector<unsigned char>& rgba) {
  if (w <= 0 || h <= 0 || rgba.size() < static_cast<std::size_t>(w) * h * 4) return false;
  return stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4) != 0;
}

bool readPng(const std::string& path, int& w, int& h, std::vector<unsigned char>& rgba) {
  int channels = 0;
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
  if (!data) return false;
  rgba.assign(data, data + static_cast<std::size_t>(w) * h * 4);
  stbi_image_free(data);
  return true;
}

}  // namespace bg::gl
