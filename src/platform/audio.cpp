/*
 * Turns the play and stop requests of audio sources into voices, once per frame. play() and stop()
 * only change a flag and a version on the source; endFrame() later compares them with the voices
 * it holds and calls the startSound, setSoundVolume and stopSound hooks. Clip lengths come from
 * WAV headers and let the silent device end sounds by the clock. Each voice keeps a weak reference
 * to its owner, so a destroyed source is noticed without being dereferenced.
 */
#include "platform/audio.hpp"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "platform/log.hpp"
#include "platform/registry.hpp"

namespace bg {

void AudioSource::awake() {
  if (playOnAwake && clip.valid()) play();
}
void AudioSource::play() {
  playing_ = true;
  // The flag alone could not show a second play() during playback; the new version makes
  // endFrame() restart the sound.
  ++playVersion_;
}
void AudioSource::stop() { playing_ = false; }
LiveSet<AudioSource>& AudioSource::live() {
  static LiveSet<AudioSource> set;
  return set;
}
AudioSource::~AudioSource() { live().remove(this); }
void AudioSource::onEnable() { live().add(this); }
void AudioSource::onDisable() {
  // Enabling the source again does not resume the sound; that takes another play().
  playing_ = false;
  live().remove(this);
}
void AudioSource::onDestroy() {
  playing_ = false;
  live().remove(this);
}

namespace {
// Built byte by byte, so the host's byte order does not matter: 44 AC 00 00 gives 44100.
std::uint32_t le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
}  // namespace

std::optional<WavInfo> readWavInfo(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  unsigned char head[12];
  if (!in.read(reinterpret_cast<char*>(head), 12) || std::memcmp(head, "RIFF", 4) != 0 ||
      std::memcmp(head + 8, "WAVE", 4) != 0)
    return std::nullopt;
  WavInfo info;
  bool haveFormat = false;
  unsigned char chunk[8];
  while (in.read(reinterpret_cast<char*>(chunk), 8)) {
    const std::uint32_t size = le32(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16) return std::nullopt;
      unsigned char fmt[16];
      if (!in.read(reinterpret_cast<char*>(fmt), 16)) return std::nullopt;
      if (le16(fmt) != 1) return std::nullopt;  // PCM only
      info.channels = le16(fmt + 2);
      info.sampleRate = static_cast<int>(le32(fmt + 4));
      info.bitsPerSample = le16(fmt + 14);
      // Whole, non-zero bytes per sample and at least one channel keep the frame division below
      // from dividing by zero.
      if (info.channels <= 0 || info.sampleRate <= 0 || info.bitsPerSample <= 0 || info.bitsPerSample % 8)
        return std::nullopt;
      haveFormat = true;
      // Skips any format extension and the pad byte: a size of 18 skips 2 more bytes, 16 skips
      // none.
      in.seekg(size - 16 + (size & 1), std::ios::cur);
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) return std::nullopt;
      // 176400 bytes of 16-bit stereo are 44100 frames, which is one second at 44100 Hz.
      info.frames = size / (static_cast<std::uint32_t>(info.channels) * (info.bitsPerSample / 8));
      return info;
    } else {
      in.seekg(size + (size & 1), std::ios::cur);  // chunks are padded to an even size
    }
  }
  return std::nullopt;
}

std::optional<double> AudioDevice::clipLength(const std::string& clip) {
  auto it = lengths_.find(clip);
  if (it != lengths_.end()) return it->second;
  std::optional<double> len;
  // A clip name is a plain file name; anything that could leave the audio folder is no clip.
  const bool plain = clip.find('/') == std::string::npos && clip.find('\\') == std::string::npos && clip != "." &&
                     clip != "..";
  if (plain)
    if (auto info = readWavInfo(audioDir_ + "/" + clip)) len = info->seconds();
  // Failures are cached too, so an unreadable clip is not opened again on later plays, even if its
  // file appears meanwhile.
  lengths_[clip] = len;
  return len;
}

bool AudioDevice::soundEnded(Key key, double now) const {
  auto it = playing_.find(key);
  if (it == playing_.end()) return true;
  const Playing& p = it->second;
  // A length of 0 means unknown, so such a voice plays until its source stops.
  return !p.voice.loop && p.length > 0 && now - p.startedAt >= p.length;
}

void AudioDevice::endFrame(Engine& engine) {
  const double now = engine.time().unscaledTime();
  const float master = std::clamp(engine.masterVolume, 0.0f, 1.0f);
  // The frame's marks live on the voices themselves: a frame costs a look at each source and each
  // voice, with no set of keys built and freed per frame.
  const std::uint64_t frame = ++frameSerial_;
  // Ask before starting anything: a backend may hand a just-freed channel to a new sound.
  for (auto& [key, p] : playing_) p.ended = soundEnded(key, now);
  const std::vector<AudioSource*>& live = AudioSource::live().items();
  sources_.assign(live.begin(), live.end());  // play() may enable others
  for (AudioSource* src : sources_) {
    if (!src->isPlaying() || !src->isActiveAndEnabled()) continue;
    // A source at 0.5 under a master of 0.5 is heard at 0.25, or at 0.5 when it belongs to the
    // interface.
    const float volume = std::clamp(src->volume, 0.0f, 1.0f) * (src->ui ? 1.0f : master);
    auto it = playing_.find(src);
    // A clip that ended on its own stops its source, as a player would hear it.
    if (it != playing_.end() && it->second.version == src->playVersion() && it->second.ended) {
      src->playing_ = false;
      stopSound(src);
      playing_.erase(it);
      continue;
    }
    // An expired owner means that a new source now sits at a destroyed one's address; without this
    // check it could inherit the old voice.
    const bool fresh = it == playing_.end() || it->second.version != src->playVersion() || it->second.owner.expired();
    if (!fresh) {
      Playing& p = it->second;
      p.heard = frame;
      if (p.voice.volume != volume) setSoundVolume(src, volume);
      p.voice.volume = volume;
      p.voice.loop = src->loop;  // a loop switched off ends the sound at the end of its pass
      continue;
    }
    if (it != playing_.end()) {
      stopSound(src);
      playing_.erase(it);
    }
    if (!src->clip.valid()) {
      src->playing_ = false;
      continue;
    }
    double length = 0;
    if (!audioDir_.empty()) {
      auto len = clipLength(src->clip.name);
      if (!len) {
        // insert() reports true only for a new name, so each missing clip is logged once.
        if (reportedMissing_.insert(src->clip.name).second)
          log("Audio clip " + src->clip.name + " cannot be read from " + audioDir_);
        src->playing_ = false;
        continue;
      }
      length = *len;
    }
    const Voice v{src->clip.name, volume, src->loop};
    // Clearing the flag on failure keeps the device from retrying every frame; the next play()
    // tries again.
    if (!startSound(src, v, audioDir_ + "/" + src->clip.name)) {
      src->playing_ = false;
      continue;
    }
    playing_[src] = Playing{v, src->object().weak_from_this(), src->playVersion(), now, length, frame, false};
    // Drops the oldest entry once 256 are kept; the serial keeps counting, so readers can still
    // tell which entries are new.
    if (started_.size() >= kStartedKept) started_.erase(started_.begin());
    started_.push_back(StartedVoice{v.clip, v.volume, now, ++startedSerial_});
  }
  // Sources stopped, switched off or destroyed since the last frame fall silent.
  for (auto it = playing_.begin(); it != playing_.end();) {
    // The loop above marks only voices whose source still wants them, so an old mark means that
    // nobody asked this frame.
    if (it->second.heard != frame) {
      // The source behind this key may already be destroyed, so the key serves as an identity here
      // and is not dereferenced.
      stopSound(it->first);
      it = playing_.erase(it);
    } else {
      ++it;
    }
  }
}

const Voice* AudioDevice::voiceOf(const AudioSource& source) const {
  auto it = playing_.find(&source);
  // A source destroyed since the last endFrame() still has an entry, which is hidden until the
  // next one removes it.
  if (it == playing_.end() || it->second.owner.expired()) return nullptr;
  return &it->second.voice;
}

std::vector<Voice> AudioDevice::voices() const {
  std::vector<Voice> out;
  for (const auto& [k, p] : playing_)
    if (!p.owner.expired()) out.push_back(p.voice);
  return out;
}

void AudioSource::describe(ClassBuilder<AudioSource>& b) {
  b.field("clip", &AudioSource::clip)
      .field("volume", &AudioSource::volume)
      .field("loop", &AudioSource::loop)
      .field("playOnAwake", &AudioSource::playOnAwake)
      .field("ui", &AudioSource::ui);
}

}  // namespace bg
