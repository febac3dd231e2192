#pragma once
// What the autopilot's parts share: the menu's names, ground distances, and the player's hands
// on the controller and the mouse.
#include <algorithm>
#include <cmath>
#include <string>

#include "platform/engine.hpp"
#include "platform/input_map.hpp"
#include "platform/settings_service.hpp"
#include "state/game_table.hpp"

namespace bg::autopilot {

constexpr float kPi = 3.14159265f;
inline float radians(float deg) { return deg * kPi / 180.0f; }

// The menu's names of a mode (by its index in the table): its garage and mode button carry its prefix.
inline const GameMode& modeAt(int mode) { return gameTable().modes().at(static_cast<std::size_t>(mode)); }
inline std::string garagePanel(int mode) { return modeAt(mode).prefix + "GaragePanel"; }
inline std::string modeButton(int mode) { return "Mode_" + modeAt(mode).prefix; }
inline const std::string& levelPanel(int mode) { return modeAt(mode).levelPanel; }
inline int modeCount() { return static_cast<int>(gameTable().modes().size()); }
inline int firstRunLevel() { return gameTable().firstRunLevel; }

inline bool isGameplayScene(const std::string& name) { return name == "GamePlayScene" || name == "GamePlayScene01"; }
inline bool isMenuScene(const std::string& name) { return name == "newmain" || name == "MainMenu"; }

inline float groundDistance(const Vec3& a, const Vec3& b) {
  const Vec3 d(b.x - a.x, 0, b.z - a.z);
  return std::sqrt(d.x * d.x + d.z * d.z);
}

inline bool active(const Object* o) { return o && o->activeInHierarchy(); }

// A stick or trigger moved to v, as a controller reports it: only a change makes an event. While
// nothing is queued the input's reading is the last value that reached it, so an equal one is news
// to nobody. The reading is asked of the pad's own axis (`which`, the one `axis` names): no name
// to compare each frame.
inline void movePadAxis(Input& in, const std::string& axis, PadAxis which, float v, bool quiet) {
  const float now = std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
  if (quiet && in.padAxis(which) == now) return;
  in.queuePadAxis(axis, v);
}

// The controller a player holds: the right trigger drives, the left one brakes, the left stick
// steers; each pushed just far enough that the input map reads the wanted value past its dead zone.
inline void holdPad(Input& in, float drive, float steer) {
  static const std::string kRight = "triggerright", kLeft = "triggerleft", kStick = "leftx";
  const bool quiet = !in.pending();
  movePadAxis(in, kRight, PadAxis::TriggerRight, drive > 0 ? beyondDeadZone(drive, kTriggerDeadZone) : 0.0f, quiet);
  movePadAxis(in, kLeft, PadAxis::TriggerLeft, drive < 0 ? beyondDeadZone(-drive, kTriggerDeadZone) : 0.0f, quiet);
  // The stick as the player's settings read it: their dead zone, and the other way when inverted.
  const SettingsService* settings = settingsService();
  const float deadZone = settings ? settings->current().deadZone : kStickDeadZone;
  const float sign = settings && settings->current().invertSteering ? -1.0f : 1.0f;
  movePadAxis(in, kStick, PadAxis::LeftX, sign * beyondDeadZone(steer, deadZone), quiet);
}

}  // namespace bg::autopilot
