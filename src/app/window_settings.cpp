#include "app/window_settings.hpp"

#include <algorithm>
#include <iostream>

#include "platform/log.hpp"

namespace bg {

WindowConfig windowConfigFor(const Settings& s, const Options& opts) {
  WindowConfig c;
  c.width = s.windowWidth;
  c.height = s.windowHeight;
  c.x = s.windowX;
  c.y = s.windowY;
  c.display = s.display;
  c.fullscreen = s.fullscreen;
  c.vsync = s.vsync;
  if (opts.width > 0 && opts.height > 0) {
    c.width = opts.width;
    c.height = opts.height;
    // A size asked for on the command line opens centred, not at a place remembered for another size.
    c.x.reset();
    c.y.reset();
  }
  if (opts.fullscreen) c.fullscreen = *opts.fullscreen;
  return c;
}

Settings rememberWindow(Settings s, const WindowPlacement& at, const Options& opts) {
  if (!at.valid) return s;
  if (!opts.fullscreen) s.fullscreen = at.fullscreen;
  if (at.fullscreen) return s;
  if (opts.width <= 0) {
    // A window shrunk below what the settings accept is remembered at the smallest they do.
    s.windowWidth = std::clamp(at.width, 320, 16384);
    s.windowHeight = std::clamp(at.height, 200, 16384);
    s.windowX = std::clamp(at.x, -32768, 32767);
    s.windowY = std::clamp(at.y, -32768, 32767);
    s.display = at.display;
  }
  return s;
}

Settings loadSettingsReporting(const std::string& path) {
  if (path.empty()) return Settings{};
  SettingsLoad loaded = loadSettings(path);
  if (loaded.status == SettingsLoad::Status::Replaced) {
    std::string msg = "the settings file " + path + " could not be used (" + loaded.problem + ")";
    if (!loaded.keptAside.empty()) msg += "; it was kept as " + loaded.keptAside;
    msg += "; the default settings are used";
    std::cerr << "busgame: " << msg << "\n";
    log("Settings: " + msg);
  }
  return loaded.settings;
}

}  // namespace bg
