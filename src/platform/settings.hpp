#pragma once
// The player's settings that outlive a run (window, display, quality, camera, keys, controller,
// language), kept in a settings.toml file in the configuration folder.
#include <map>
#include <optional>
#include <string>

namespace bg {

struct Settings {
  int windowWidth = 1280, windowHeight = 720;
  std::optional<int> windowX, windowY;  // unset: centred on the display
  bool fullscreen = false;
  int display = 0;  // index of the monitor the window opens on
  bool vsync = true;
  std::string quality = "auto";       // one of settingsQualityLevels()
  std::string cameraView = "follow";  // one of settingsCameraViews()
  /// Driving action (and horn, indicators, camera view) -> key name (the key map's names: "Up", "W", "F1", ...). Escape, Space,
  /// Return, F8, F10, F11 and F12 keep the game's own meaning and cannot be bound.
  std::map<std::string, std::string> keys = defaultKeyBindings();
  float deadZone = 0.2f;  // 0 .. 0.9 of the stick's travel
  bool invertSteering = false;
  bool invertThrottle = false;
  std::string language = "en";

  static std::map<std::string, std::string> defaultKeyBindings();
  bool operator==(const Settings&) const = default;
};

const char* const* settingsQualityLevels();  // null-terminated
const char* const* settingsCameraViews();    // null-terminated

/// How far the follow camera sits for a camera view, as a share of its scene-set offset:
/// "near" 0.7, "follow" 1, "far" 1.4 (1 for anything else).
float cameraViewDistance(const std::string& view);

/// What is wrong with s ("window.width must be 320..16384"), or empty when it can be used.
std::string settingsProblem(const Settings& s);

/// Where the settings live: DIR/settings.toml for --data-dir DIR (or BUSGAME_DATA_DIR), else
/// $XDG_CONFIG_HOME/busgame/settings.toml ($HOME/.config when XDG_CONFIG_HOME is unset or relative).
/// Empty when neither a folder nor HOME is known.
std::string settingsPath(const std::string& dataDirOverride);

struct SettingsLoad {
  enum class Status { Loaded, Missing, Replaced };
  Settings settings;
  Status status = Status::Missing;
  std::string problem;    // Replaced: what was wrong with the file
  std::string keptAside;  // Replaced: where the bad file went
};

/// Reads the file at path. A missing file gives the defaults. A file that cannot be parsed or
/// holds a value of the wrong type or out of range is renamed aside (settings.toml.bad-<time>,
/// never overwritten or deleted), and the defaults are used and written in its place.
SettingsLoad loadSettings(const std::string& path);

/// Writes s to path at once (the old file or the new, never a mix), making the folder (0700)
/// when needed. False with a message when it cannot.
bool saveSettings(const std::string& path, const Settings& s, std::string& error);

/// The TOML text of s, and its inverse; parse fails with a message naming the key.
std::string formatSettings(const Settings& s);
bool parseSettings(const std::string& text, Settings& out, std::string& error);

}  // namespace bg
