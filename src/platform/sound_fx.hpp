#pragma once
// The game's sound effects, heard at the player's Sound volume (the "sound" preference); the
// music keeps its own slider. One-shot effects play from a small pool of sources that outlives
// scene loads; looping effects (an engine, a beeper) are sources their component owns.
#include <string>

#include "platform/audio.hpp"

namespace bg {

/// The player's Sound volume, 0..1 (the "sound" preference; 0 when it was never stored).
float soundVolume();

/// How loud a sound made at `where` is at the listener (the camera drawn from): 1 within 12 m,
/// falling with distance, 0 past 150 m. 1 when there is no camera.
float heardAt(const Vec3& where);

/// Plays a clip once at gain x Sound volume, as a game sound (silenced with the game's master
/// volume) or an interface sound (ui: heard over a silenced game). Nothing starts when that
/// volume is 0, so a muted effect leaves no voice at all. Returns whether it started.
bool playSoundEffect(const std::string& clip, float gain = 1.0f, bool ui = false);
/// The same, quieter with the distance from the listener (a car horn across the street).
bool playSoundEffectAt(const std::string& clip, const Vec3& where, float gain = 1.0f);

/// A looping effect held by a component: an audio source on a child object of its owner,
/// made at attach. set() follows the gain every frame: 0 (or a muted Sound) stops the loop,
/// anything else keeps it playing at gain x Sound volume.
class EffectLoop {
public:
  void attach(Object& owner, const std::string& clip);
  void set(float gain);
  bool playing() const;
  float gain() const { return gain_; }

private:
  Ref<AudioSource> source_;
  float gain_ = 0.0f;
};

}  // namespace bg
