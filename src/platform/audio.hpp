#pragma once
// Audio clips from content/audio, audio sources, and the device behind them.
#include <string>

#include "platform/engine.hpp"

namespace bg {

/// A clip by file name in content/audio ("menu_music.wav").
struct AudioClip {
  std::string name;
  bool valid() const { return !name.empty(); }
  bool operator==(const AudioClip&) const = default;
};

/// Scene form of a clip: its file name (game components hold clip lists too).
template <> struct Codec<AudioClip> {
  static const char* type() { return "audio clip file name"; }
  static void load(AudioClip& v, const Json& j, FieldLoad&) {
    if (j.is_null()) {
      v = {};
      return;
    }
    if (!j.is_string()) throw FieldError("expected an audio clip file name");
    v.name = j.get<std::string>();
  }
  static Value get(const AudioClip& v) { return v.name; }
  static void set(AudioClip& v, const Value& x) {
    if (auto* s = std::get_if<std::string>(&x)) v.name = *s;
    else throw FieldError("expected an audio clip file name");
  }
};

class AudioSource : public Component {
public:
  AudioClip clip;
  float volume = 1.0f;
  bool loop = false;
  bool playOnAwake = false;
  void play();
  void stop();
  bool isPlaying() const { return playing_; }
  void awake() override;
  void onDisable() override;
  void onDestroy() override;
  /// Bumped by play() so the backend restarts the sound.
  std::uint64_t playVersion() const { return playVersion_; }

private:
  bool playing_ = false;
  std::uint64_t playVersion_ = 0;
};

/// The sound device: plays what the sources ask at sourceVolume x master volume.
class AudioDevice : public EngineModule {
public:
  /// Pauses the game's own sound (window lost focus) without touching the sources.
  virtual void setPaused(bool paused) { paused_ = paused; }
  bool paused() const { return paused_; }

private:
  bool paused_ = false;
};

}  // namespace bg
