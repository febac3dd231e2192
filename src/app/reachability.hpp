#pragma once
// The reachability walk: plays every UI state that a player's taps can reach from a start, each
// through the hit test from a fresh game, and checks in each state that every shown control is
// reachable at its centre and lies under no ad placeholder, on-screen control or other element.
#include <functional>
#include <string>
#include <vector>

#include "platform/engine.hpp"

namespace bg {

/// The shown buttons and sliders of the running scene that a player could not press, each as
/// "PATH: why" (off the screen, under an ad placeholder or the on-screen controls, or taken by
/// another element at its centre).
std::vector<std::string> unreachableShownControls(const Engine& engine);

struct WalkStart {
  std::string label;  // names the start in reports ("menu", "level 5")
  std::string scene;  // the scene the walk starts in
  /// Preferences and static fields before the scene loads (a fresh store and the statics as the
  /// process started are in place).
  std::function<void()> prepare;
  /// Game events that are not presses but open panels (the finish trigger's outcome), offered in
  /// states where the player drives: a name and what happens.
  std::vector<std::pair<std::string, std::function<void(Engine&)>>> events;
};

struct WalkReport {
  int states = 0;
  /// "START / tap, tap, ...: PATH: why", one per fault and state.
  std::vector<std::string> faults;
  /// Every state reached, as its taps from the start.
  std::vector<std::string> visited;
};

/// Walks from the start, breadth first, replaying each state's taps on a fresh game; a tap that
/// loads another scene or quits ends its branch. Stops after maxStates states.
WalkReport walkUiStates(const WalkStart& start, int maxStates = 120);

}  // namespace bg
