#pragma once
// Animation controller with boolean parameters ("walk", "idle", "open"); drives the pose of the
// models under it when drawn.
#include <map>
#include <string>

#include "platform/engine.hpp"

namespace bg {

/// Boolean animation flags on an object; ModelRenderers below it pose their parts from them.
class Animator : public Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(ClassBuilder<Animator>& b);
  /// Sets a flag ("walk", "idle", "open"); its clip follows over transitionSeconds.
  void setBool(const std::string& name, bool value) { params_[name].on = value; }
  /// The flag itself, for a caller that sets it every frame: it stays put for the animator's
  /// life (flags are never taken out), so no lookup by name is needed after the first.
  bool& flag(const std::string& name) { return params_[name].on; }
  /// A flag's value (false when never set).
  bool getBool(const std::string& name) const {
    auto it = params_.find(name);
    return it != params_.end() && it->second.on;
  }
  /// How far a flag's clip has run, 0 (off) to 1 (on): it follows the flag over transitionSeconds
  /// of game time while the animator is enabled, so a door swings instead of jumping.
  float amount(const std::string& name) const {
    auto it = params_.find(name);
    return it != params_.end() ? it->second.amount : 0.0f;
  }
  /// Game seconds a clip takes to follow its flag.
  float transitionSeconds = 0.8f;
  /// Scene setting: the "walk" flag is on from the start (a pedestrian that is always walking).
  bool walkAtStart = false;
  /// Switches "walk" on when walkAtStart asks for it.
  void start() override {
    if (walkAtStart) setBool("walk", true);
  }
  /// Seconds of animation played while enabled (the walk cycle's phase).
  float phase = 0.0f;
  /// Advances the phase and moves each flag's amount toward its value.
  void update() override;

private:
  struct Param {
    bool on = false;
    float amount = 0.0f;
  };
  std::map<std::string, Param> params_;
  // The "walk" entry, asked for every frame: looked up again only after the map grew (entries are
  // never taken out, so the node stays where it is).
  const Param* walk_ = nullptr;
  std::size_t paramsSeen_ = 0;
};

}  // namespace bg
