#pragma once
// The display and controls screen of the menus: fullscreen, vsync, quality, camera view, the
// controller's dead zone and inverted axes, and the driving keys, each a button that shows its
// value. Rebinding a key asks "press a key…"; Escape cancels, and a key the game keeps for itself
// or one bound to another action is refused. Every change is kept at once in the settings file.
#include <string>

#include "platform/engine.hpp"
#include "platform/registry.hpp"
#include "platform/settings.hpp"
#include "platform/ui.hpp"

class SettingsScreen : public bg::Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<SettingsScreen>& b);
  /// The menu's settings panel, which opens this screen and which it returns to.
  bg::ObjRef settingsPanel;

  /// True from a rebind request until the frame after it ends: the menu's back key then
  /// belongs to the rebinding (Escape cancels it rather than leaving the menu).
  static bool capturingKey;

  void update() override;
  void onDisable() override;

  void Open();
  void Close();
  /// "fullscreen", "vsync", "invert_steering", "invert_throttle".
  void Toggle(std::string what);
  /// Steps "quality", "camera" or "dead_zone" to its next value.
  void Next(std::string what);
  /// Waits for the key to bind to an action ("accelerate", "reverse", "steer_left", "steer_right").
  void Rebind(std::string action);
  void CancelRebind();

private:
  void refresh();
  void apply(const bg::Settings& next, const std::string& done);
  void say(const std::string& text);
  void endCapture();
  bg::Text* labelOf(const std::string& row) const;

  std::string capturing_;  // the action waiting for a key, or empty
  long capturedFrom_ = 0;   // keys of the frame that asked (the press on the row) do not count
  bool releaseNextFrame_ = false;
};

