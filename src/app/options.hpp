#pragma once
// Command-line options of busgame: parsed strictly, every value and combination checked up front.
#include <cstdint>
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
  std::vector<std::string> checkFiles;  // --check-scenes FILE...: these files instead of the build list
  std::string dataDir;
  std::string contentDir;  // --content: where the scenes and sounds are
  std::string scenario;
  std::string scene;  // --scene NAME: start in this scene of the build list instead of the first
  std::string record;  // --record: write the session's inputs here as a scenario
  std::optional<long> frames;
  std::string autoplay;  // "all" or a level index
  std::string screenshot;
  std::optional<bool> fullscreen;
  std::optional<std::uint64_t> seed;
  int width = 0, height = 0;
  bool debugOverlay = false;
  std::string quality;  // "low", "medium", "high"; empty: the kept or measured choice
};

/// Parses argv (without the program name). Throws std::invalid_argument with a message that points
/// at --help for an unknown option, a bad value or options that cannot go together.
Options parseOptions(const std::vector<std::string>& args);

/// Checks what the options name on disk before anything is created: the scenario is a readable
/// file, the data folder is a folder (or can be made), the screenshot's folder exists.
/// Throws std::invalid_argument with the message to print.
void checkOptionPaths(const Options& opts);

std::string helpText();

}  // namespace bg
