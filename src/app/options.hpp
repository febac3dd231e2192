#pragma once
// Command-line options of busgame.
#include <optional>
#include <string>
#include <vector>

namespace bg {

struct Options {
  bool help = false;
  bool version = false;
  bool headless = false;
  bool logStderr = false;
  bool checkScenes = false;
  std::string dataDir;
  std::string contentDir;  // --content: where the scenes and sounds are
  std::string scenario;
  std::optional<long> frames;
  std::string autoplay;  // "all" or a level index
  std::string screenshot;
  std::optional<bool> fullscreen;
  int width = 0, height = 0;
  bool debugOverlay = false;
  std::string quality;  // "low", "medium", "high"; empty: the kept or measured choice
};

/// Parses argv; throws std::invalid_argument with a message that points at --help.
Options parseOptions(const std::vector<std::string>& args);
std::string helpText();

}  // namespace bg
