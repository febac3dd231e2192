/*
 * Judges whether a set of player settings can be used and works out where they are stored.
 * settingsProblem tests the fields in a fixed order and returns the message for the first fault,
 * so a caller learns of one problem at a time. The same two name lists serve the checks, their
 * messages and the accessors, so these cannot disagree. Nothing here changes a Settings value or
 * touches a file; the only outside input is the environment, read by settingsPath.
 */
#include "platform/settings.hpp"

#include <cstdlib>
#include <set>

namespace bg {

namespace {

// "auto": the renderer picks what the machine holds at 60 frames per second.
const char* const kQualityLevels[] = {"auto", "low", "medium", "high", nullptr};
const char* const kCameraViews[] = {"follow", "near", "far", "driver", "top", nullptr};

bool oneOf(const std::string& v, const char* const* list) {
  // The walk stops at the null that ends the list, so a list without one would be read past its
  // end.
  for (; *list; ++list)
    if (v == *list) return true;
  return false;
}

std::string listText(const char* const* list) {
  std::string out;
  for (; *list; ++list) out += (out.empty() ? "" : ", ") + std::string(*list);
  return out;
}

// The names the window's key translation gives: letters, digits, F1-F12 and a few named keys.
bool isKeyName(const std::string& k) {
  static const std::set<std::string> named = {"Escape", "Space", "Return", "Up", "Down", "Left", "Right"};
  if (named.count(k)) return true;
  if (k.size() == 1) return (k[0] >= 'A' && k[0] <= 'Z') || (k[0] >= '0' && k[0] <= '9');
  if (k.size() >= 2 && k.size() <= 3 && k[0] == 'F') {
    const int n = std::atoi(k.c_str() + 1);
    // Writing n back and comparing refuses what atoi lets through: "F01" and "F1x" both give 1,
    // but "1" equals neither "01" nor "1x".
    return n >= 1 && n <= 12 && std::to_string(n) == k.substr(1);
  }
  return false;
}

// Keys the game gives a meaning of its own, whatever the driving bindings say.
const char* reservedKeyUse(const std::string& k) {
  if (k == "Escape") return "going back";
  if (k == "Space" || k == "Return") return "pressing the focused control";
  if (k == "F8") return "the picture quality";
  if (k == "F10") return "the frame rate";
  if (k == "F11") return "fullscreen";
  if (k == "F12") return "screenshots";
  return nullptr;
}

// Unset and empty variables both come back empty, so settingsPath treats them alike.
std::string envOf(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

}  // namespace

std::map<std::string, std::string> Settings::defaultKeyBindings() {
  return {{"accelerate", "Up"},  {"accelerate_alt", "W"}, {"reverse", "Down"},     {"reverse_alt", "S"},
          {"steer_left", "Left"}, {"steer_left_alt", "A"}, {"steer_right", "Right"}, {"steer_right_alt", "D"},
          {"horn", "H"},          {"indicator_left", "Q"},  {"indicator_right", "E"},  {"camera", "C"}};
}

const char* const* settingsQualityLevels() { return kQualityLevels; }
const char* const* settingsCameraViews() { return kCameraViews; }

float cameraViewDistance(const std::string& view) {
  if (view == "near") return 0.7f;
  if (view == "far") return 1.4f;
  return 1.0f;
}

std::string settingsProblem(const Settings& s) {
  if (s.windowWidth < 320 || s.windowWidth > 16384) return "window.width must be 320..16384";
  if (s.windowHeight < 200 || s.windowHeight > 16384) return "window.height must be 200..16384";
  if (s.windowX.has_value() != s.windowY.has_value()) return "window.x and window.y go together";
  // The pair check above makes it enough to test windowX before reading both.
  if (s.windowX && (*s.windowX < -32768 || *s.windowX > 32767 || *s.windowY < -32768 || *s.windowY > 32767))
    return "window.x and window.y must be -32768..32767";
  if (s.display < 0 || s.display > 63) return "window.display must be 0..63";
  if (!oneOf(s.quality, kQualityLevels)) return "graphics.quality must be one of " + listText(kQualityLevels);
  if (!oneOf(s.cameraView, kCameraViews)) return "camera.view must be one of " + listText(kCameraViews);
  // Written as a negated range so that NaN, which fails both comparisons, is refused.
  if (!(s.deadZone >= 0.0f && s.deadZone <= 0.9f)) return "controller.dead_zone must be 0..0.9";
  if (s.language.empty() || s.language.size() > 16 ||
      s.language.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_-") != std::string::npos)
    return "language must be a language tag such as \"en\"";
  std::map<std::string, std::string> actionOfKey;
  const auto defaults = Settings::defaultKeyBindings();
  // The map is walked in name order, and an action absent from it passes. With camera and horn
  // both on "C", camera is stored first and horn fails to insert, giving "keys.horn and
  // keys.camera are both bound to C".
  for (const auto& [action, key] : s.keys) {
    if (!defaults.count(action)) return "keys." + action + " is not an action";
    if (!isKeyName(key)) return "keys." + action + ": \"" + key + "\" is not a key name";
    // Names such as "Escape" pass isKeyName, so they need this separate refusal.
    if (const char* use = reservedKeyUse(key)) return "keys." + action + ": " + key + " is kept for " + use;
    auto [it, fresh] = actionOfKey.emplace(key, action);
    if (!fresh) return "keys." + action + " and keys." + it->second + " are both bound to " + key;
  }
  return "";
}

std::string settingsPath(const std::string& dataDirOverride) {
  const std::string one = dataDirOverride.empty() ? envOf("BUSGAME_DATA_DIR") : dataDirOverride;
  if (!one.empty()) return one + "/settings.toml";
  std::string config = envOf("XDG_CONFIG_HOME");
  if (config.empty() || config[0] != '/') {
    const std::string home = envOf("HOME");
    if (home.empty()) return "";
    config = home + "/.config";
  }
  return config + "/busgame/settings.toml";
}

}  // namespace bg
