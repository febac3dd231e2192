/*
 * Plays sounds through SDL2_mixer, one mixer channel per sound key. The factory starts the audio
 * subsystem and the mixer before building the device, whose destructor closes both. Starting a
 * sound loads its clip, or reuses the cached chunk, and records the channel under the key, which
 * later volume, stop and end calls look up.
 */
#include "platform/audio/sdl_audio.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/log.hpp"

namespace bg {

namespace {

int mixVolume(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }

class SdlAudioDevice : public AudioDevice {
public:
  explicit SdlAudioDevice(std::string dir) : AudioDevice(std::move(dir)) {}
  ~SdlAudioDevice() override {
    // Channels stop before their chunks are freed, and the chunks go while the mixer is still
    // open.
    Mix_HaltChannel(-1);
    for (auto& [name, chunk] : chunks_)
      if (chunk) Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  std::string name() const override { return "SDL2_mixer"; }
  void setPaused(bool paused) override {
    AudioDevice::setPaused(paused);
    if (paused) Mix_Pause(-1);
    else Mix_Resume(-1);
  }

protected:
  bool startSound(Key key, const Voice& v, const std::string& path) override {
    Mix_Chunk* chunk = load(v.clip, path);
    if (!chunk) return false;
    const int channel = Mix_PlayChannel(-1, chunk, v.loop ? -1 : 0);
    if (channel < 0) {
      // Every channel busy: make room rather than drop the sound the game just asked for.
      Mix_AllocateChannels(Mix_AllocateChannels(-1) * 2);
      // An argument of -1 only reports the count, so 32 busy channels have become 64 before this
      // retry.
      if ((channelOf_[key] = Mix_PlayChannel(-1, chunk, v.loop ? -1 : 0)) < 0) {
        channelOf_.erase(key);
        return false;
      }
    } else {
      channelOf_[key] = channel;
    }
    Mix_Volume(channelOf_[key], mixVolume(v.volume));
    // A sound started during a pause waits with the others for Mix_Resume.
    if (paused()) Mix_Pause(channelOf_[key]);
    return true;
  }
  void setSoundVolume(Key key, float v) override {
    if (auto it = channelOf_.find(key); it != channelOf_.end()) Mix_Volume(it->second, mixVolume(v));
  }
  void stopSound(Key key) override {
    if (auto it = channelOf_.find(key); it != channelOf_.end()) {
      Mix_HaltChannel(it->second);
      channelOf_.erase(it);
    }
  }
  bool soundEnded(Key key, double) const override {
    auto it = channelOf_.find(key);
    // A key without a channel counts as ended; one with a channel never does during a pause.
    return it == channelOf_.end() || (!paused() && Mix_Playing(it->second) == 0);
  }

private:
  Mix_Chunk* load(const std::string& clip, const std::string& path) {
    auto it = chunks_.find(clip);
    if (it != chunks_.end()) return it->second;
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    if (!chunk) log("Audio clip " + clip + " cannot be played: " + Mix_GetError());
    // A failed load is cached as null too, so a bad clip is tried and logged once.
    chunks_[clip] = chunk;
    return chunk;
  }

  std::map<std::string, Mix_Chunk*> chunks_;
  std::map<Key, int> channelOf_;
};

}  // namespace

std::unique_ptr<AudioDevice> openSdlAudio(const std::string& audioDir, std::string& whyNot) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    whyNot = SDL_GetError();
    return nullptr;
  }
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    whyNot = Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  Mix_AllocateChannels(32);
  return std::make_unique<SdlAudioDevice>(audioDir);
}

}  // namespace bg
