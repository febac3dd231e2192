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
  /// The file name in content/audio; empty: no clip.
  std::string name;
  /// Whether a clip is named (the file may still be missing: the device logs that once).
  bool valid() const { return !name.empty(); }
  /// Clips are equal when they name the same file.
  bool operator==(const AudioClip&) const = default;
};

/// Scene form of a clip: its file name (game components hold clip lists too).
template <> struct Codec<AudioClip> {
  /// How scene-check messages name the type.
  static const char* type() { return "audio clip file name"; }
  /// Reads a file name (null: no clip).
  static void load(AudioClip& v, const Json& j, FieldLoad&) {
    if (j.is_null()) {
      v = {};
      return;
    }
    if (!j.is_string()) throw FieldError("expected an audio clip file name");
    v.name = j.get<std::string>();
  }
  /// The file name, for scenarios.
  static Value get(const AudioClip& v) { return v.name; }
  /// Sets the file name from a text value.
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
  /// The clip played.
  AudioClip clip;
  /// Source volume 0..1, multiplied by the master volume.
  float volume = 1.0f;
  /// Starts again at the end instead of stopping.
  bool loop = false;
  /// Starts playing when the object first wakes.
  bool playOnAwake = false;
  /// A sound of the interface (a click, a coin): it follows its own volume only, so it is still
  /// heard while the game around it is silenced (a pause, a finished level).
  bool ui = false;
  /// Starts the clip from its beginning (again, if it plays already).
  void play();
  /// Stops the clip; isPlaying() turns false at once.
  void stop();
  /// True from play() until stop(), a switch-off, or the end of a clip that does not loop.
  bool isPlaying() const { return playing_; }
  ~AudioSource() override;
  /// Starts the clip when playOnAwake is set.
  void awake() override;
  /// Joins live() while enabled on an active object; leaving it stops the sound.
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
  /// The sources that are active and enabled now.
  static LiveSet<AudioSource>& live();
  /// Set by live() on joining, so the device tells a new source from a removed one at the same address.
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
  /// Channels: 1 mono, 2 stereo.
  int channels = 0;
  /// Frames per second.
  int sampleRate = 0;
  /// Bits of one sample of one channel.
  int bitsPerSample = 0;
  /// Frames (one sample per channel) in the data chunk.
  std::uint64_t frames = 0;
  /// Length in seconds (0 when the rate is unknown).
  double seconds() const { return sampleRate > 0 ? static_cast<double>(frames) / sampleRate : 0.0; }
};
/// Reads a PCM WAV header; nullopt when the file is missing or not PCM WAV.
std::optional<WavInfo> readWavInfo(const std::string& path);

/// What is heard from one source: its clip, the volume heard (source volume x master volume,
/// each clamped to 0..1) and whether it loops.
struct Voice {
  /// The clip's file name.
  std::string clip;
  /// Heard volume 0..1.
  float volume = 0.0f;
  /// Whether it loops.
  bool loop = false;
};

/// A voice as it started: which clip, how loud, and when (unscaled seconds).
struct StartedVoice {
  /// The clip's file name.
  std::string clip;
  /// The volume it started at, 0..1.
  float volume = 0.0f;
  /// When it started, in unscaled seconds.
  double at = 0.0;
  std::uint64_t serial = 0;  ///< counts every voice the device started, from 1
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
  /// Whether setPaused(true) holds.
  bool paused() const { return paused_; }
  /// "silent" or the backend's name.
  virtual std::string name() const { return "silent"; }

  /// Brings the voices in line with the sources, after the frame's updates.
  void endFrame(Engine& engine) override;
  /// The voice of a source, or nullptr when the source is not heard.
  const Voice* voiceOf(const AudioSource& source) const;
  /// Every voice heard now.
  std::vector<Voice> voices() const;
  /// The folder clip files are read from ("" when unchecked).
  const std::string& audioDir() const { return audioDir_; }
  /// The latest voices started (a short clip may have ended already), oldest first; the last
  /// kStartedKept are kept.
  const std::vector<StartedVoice>& started() const { return started_; }
  /// How many started voices started() keeps.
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
    std::uint64_t heard = 0;  // the last frame its source asked for it
    bool ended = false;       // it ended on its own by the start of this frame
  };
  std::optional<double> clipLength(const std::string& clip);

  std::string audioDir_;
  bool paused_ = false;
  std::map<Key, Playing> playing_;
  std::map<std::string, std::optional<double>> lengths_;
  std::set<std::string> reportedMissing_;
  std::vector<StartedVoice> started_;
  std::uint64_t startedSerial_ = 0;
  std::uint64_t frameSerial_ = 0;
  std::vector<AudioSource*> sources_;  // the frame's copy of the live sources
};

}  // namespace bg
