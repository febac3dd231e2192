#include "app/options.hpp"

#include <stdexcept>

namespace bg {

std::string helpText() {
  return R"(Usage: busgame [OPTIONS]

A 3D bus-driving game: four modes, two buses each, five levels per mode.

Options:
  --headless            run without a window or sound, frames as fast as possible
  --scenario FILE       run a scenario script headlessly and check its expectations
  --autoplay LEVEL|all  let the autopilot play one level (0-19) or all of them, headless
  --frames N            stop after N frames
  --screenshot FILE     with --frames: write the last frame as a PNG
  --check-scenes        load every scene, report every problem, exit 1 if there is one
  --data-dir DIR        keep preferences, the save file and the log in DIR
                        (also BUSGAME_DATA_DIR; default: XDG base directories)
  --content DIR         read the scenes and sounds from DIR (also BUSGAME_CONTENT;
                        default: content next to the executable, then
                        ../share/busgame next to it)
  --log-stderr          also write the game log to standard error
  --fullscreen          start in fullscreen
  --windowed            start in a window
  --geometry WxH        window size, for example 1280x720
  --quality LEVEL       picture quality low, medium or high (F8 switches it in the window;
                        by default the game measures the machine once and keeps its choice)
  --debug-overlay       show draw calls, instances and triangles of every frame
  --version             print the version and exit
  --help                print this help and exit
)";
}

Options parseOptions(const std::vector<std::string>& args) {
  Options o;
  auto need = [&](std::size_t& i, const std::string& opt) -> std::string {
    if (i + 1 >= args.size()) throw std::invalid_argument("option " + opt + " needs a value; see 'busgame --help'");
    return args[++i];
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") o.help = true;
    else if (a == "--version") o.version = true;
    else if (a == "--headless") o.headless = true;
    else if (a == "--log-stderr") o.logStderr = true;
    else if (a == "--check-scenes") o.checkScenes = true;
    else if (a == "--data-dir") o.dataDir = need(i, a);
    else if (a == "--content") o.contentDir = need(i, a);
    else if (a == "--scenario") o.scenario = need(i, a);
    else if (a == "--screenshot") o.screenshot = need(i, a);
    else if (a == "--autoplay") o.autoplay = need(i, a);
    else if (a == "--fullscreen") o.fullscreen = true;
    else if (a == "--windowed") o.fullscreen = false;
    else if (a == "--debug-overlay") o.debugOverlay = true;
    else if (a == "--quality") {
      o.quality = need(i, a);
      if (o.quality != "low" && o.quality != "medium" && o.quality != "high")
        throw std::invalid_argument("--quality takes low, medium or high; see 'busgame --help'");
    }
    else if (a == "--frames") {
      const std::string v = need(i, a);
      std::size_t pos = 0;
      long n = -1;
      try {
        n = std::stol(v, &pos);
      } catch (...) {
      }
      if (pos != v.size() || n < 0) throw std::invalid_argument("--frames takes a count of 0 or more; see 'busgame --help'");
      o.frames = n;
    } else if (a == "--geometry") {
      const std::string v = need(i, a);
      const auto x = v.find('x');
      int w = 0, h = 0;
      try {
        if (x != std::string::npos) {
          w = std::stoi(v.substr(0, x));
          h = std::stoi(v.substr(x + 1));
        }
      } catch (...) {
      }
      if (w < 320 || h < 200 || w > 16384 || h > 16384)
        throw std::invalid_argument("--geometry takes WxH, for example 1280x720; see 'busgame --help'");
      o.width = w;
      o.height = h;
    } else {
      throw std::invalid_argument("unknown option '" + a + "'; see 'busgame --help'");
    }
  }
  if (!o.scenario.empty() || !o.autoplay.empty()) o.headless = o.headless || o.screenshot.empty();
  return o;
}

}  // namespace bg
