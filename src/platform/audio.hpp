#pragma once
// Audio clips from content/audio, audio sources, and the device behind them.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/engine.hpp"
#include "platform/live_set.hpp"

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

/// A sound emitter on an object: plays its clip at its volume (times the master volume).
class AudioSource : public Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(ClassBuilder<AudioSource>& b);
  AudioClip clip;
  float volume = 1.0f;
  bool loop = false;
  bool playOnAwake = false;
  /// A sound of the interface (a click, a coin): it follows its own volume only, so it is still
  /// heard while the game around it is silenced (a pause, a finished level).
  bool ui = false;
  /// Starts the clip from its beginning (again, if it plays already).
  void play();
  void stop();
  /// True from play() until stop(), a switch-off, or the end of a clip that does not loop.
  bool isPlaying() const { return playing_; }
  ~AudioSource() override;
  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
  /// The sources that are active and enabled now.
  static LiveSet<AudioSource>& live();
  std::uint64_t liveSerial = 0;
  /// Bumped by play() so the backend restarts the sound.
  std::uint64_t playVersion() const { return playVersion_; }

private:
  friend class AudioDevice;
  bool playing_ = false;
  std::uint64_t playVersion_ = 0;
};

/// The format of a PCM WAV file, read from its header.
struct WavInfo {
  int channels = 0;
  int sampleRate = 0;
  int bitsPerSample = 0;
  std::uint64_t frames = 0;
  double seconds() const { return sampleRate > 0 ? static_cast<double>(frames) / sampleRate : 0.0; }
};
/// Reads a PCM WAV header; nullopt when the file is missing or not PCM WAV.
std::optional<WavInfo> readWavInfo(const std::string& path);

/// What is heard from one source: its clip, the volume heard (source volume x master volume,
/// each clamped to 0..1) and whether it loops.
struct Voice {
  std::string clip;
  float volume = 0.0f;
  bool loop = false;
};

/// A voice as it started: which clip, how loud, and when (unscaled seconds).
struct StartedVoice {
  std::string clip;
  float volume = 0.0f;
  double at = 0.0;
  std::uint64_t serial = 0;  // counts every voice the device started, from 1
};

/// The sound device: plays what the sources ask at sourceVolume x master volume. This base is
/// the silent device: it keeps every voice (what plays, how loud) without making a sound, and
/// ends a clip that does not loop after its length in real time. Backends make the sound.
class AudioDevice : public EngineModule {
public:
  /// audioDir: where clip files are; "" = clips are not checked and never end on their own.
  explicit AudioDevice(std::string audioDir = "") : audioDir_(std::move(audioDir)) {}
  /// Pauses the game's own sound (window lost focus) without touching the sources.
  virtual void setPaused(bool paused) { paused_ = paused; }
  bool paused() const { return paused_; }
  /// "silent" or the backend's name.
  virtual std::string name() const { return "silent"; }

  /// Brings the voices in line with the sources, after the frame's updates.
  void endFrame(Engine& engine) override;
  /// The voice of a source, or nullptr when the source is not heard.
  const Voice* voiceOf(const AudioSource& source) const;
  /// Every voice heard now.
  std::vector<Voice> voices() const;
  const std::string& audioDir() const { return audioDir_; }
  /// The latest voices started (a short clip may have ended already), oldest first; the last
  /// kStartedKept are kept.
  const std::vector<StartedVoice>& started() const { return started_; }
  static constexpr std::size_t kStartedKept = 256;

protected:
  using Key = const AudioSource*;
  /// Starts a sound; false when it cannot play (the source then stops).
  virtual bool startSound(Key, const Voice&, const std::string& /*path*/) { return true; }
  virtual void setSoundVolume(Key, float) {}
  virtual void stopSound(Key) {}
  /// Whether a started sound has ended on its own. The silent device times it.
  virtual bool soundEnded(Key key, double now) const;

private:
  struct Playing {
    Voice voice;
    std::weak_ptr<Object> owner;
    std::uint64_t version = 0;
    double startedAt = 0;
    double length = 0;  // 0: unknown, plays until stopped
  };
  std::optional<double> clipLength(const std::string& clip);

  std::string audioDir_;
  bool paused_ = false;
  std::map<Key, Playing> playing_;
  std::map<std::string, std::optional<double>> lengths_;
  std::set<std::string> reportedMissing_;
  std::vector<StartedVoice> started_;
  std::uint64_t startedSerial_ = 0;
};

}  // namespace bg
