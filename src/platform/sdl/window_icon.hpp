#pragma once
// The window's icon, read from a PNG file (the one the desktop entry names, kept with the content).
#include <string>

struct SDL_Window;

namespace bg {

/// Sets the icon of window from the PNG at path; false (and the window keeps the system's icon)
/// when the file cannot be read.
bool setWindowIcon(SDL_Window* window, const std::string& path);

}  // namespace bg
