#pragma once
// PNG files of RGBA pixels (stb_image_write / stb_image), for screenshots and their checks.
#include <string>
#include <vector>

namespace bg::gl {

/// Writes rows from the top down; false when the file cannot be written.
bool writePng(const std::string& path, int w, int h, const std::vector<unsigned char>& rgba);
/// Reads a PNG as RGBA; false when it is missing or not an image.
bool readPng(const std::string& path, int& w, int& h, std::vector<unsigned char>& rgba);

}  // namespace bg::gl
