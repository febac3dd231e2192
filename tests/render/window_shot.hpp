#pragma once
// A scene drawn in a real window (SDL's offscreen driver and Mesa's software GPU) and read back,
// for the tests that check what the GL backend puts on screen.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace bgtest {

struct WindowShot {
  bool opened = false, ok = false;
  std::string error;
  int w = 0, h = 0;
  std::vector<unsigned char> rgba;  // rows from the top
};

/// Loads scene (a scene file's JSON; its "name" is the scene's) into a fresh engine, draws it in a
/// width x height window at the given quality for frames frames of dt seconds each, and reads back
/// the last. opened is false where no window can be made; ok says the picture is there.
WindowShot drawInWindow(const nlohmann::json& scene, const char* quality, int frames, double dt, int width, int height);

}  // namespace bgtest
