#pragma once
// The path of a level's best run, which a ghost bus drives alongside the player on the next
// attempt: poses in game time since the run began, kept as text in the data folder.
#include <string>
#include <vector>

#include "platform/math.hpp"

/// One pose of the kept run, at a game time since the level's start.
struct GhostPose {
  float time = 0;
  bg::Vec3 position{0, 0, 0};
  bg::Quat rotation{1, 0, 0, 0};
};

/// The path of a run: poses in time order.
struct GhostTrack {
  float duration = 0;  // game seconds from the level's start to its finish
  std::vector<GhostPose> poses;
  /// The pose at time t (between two kept poses, in between them; before / after: the ends).
  GhostPose at(float t) const;
  std::string save() const;
  /// Reads a saved track; false (and the track empty) when the text is not one.
  bool load(const std::string& text);
};
