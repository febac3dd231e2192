#include "platform/audio.hpp"

namespace bg {

void AudioSource::awake() {
  if (playOnAwake && clip.valid()) play();
}
void AudioSource::play() {
  playing_ = true;
  ++playVersion_;
}
void AudioSource::stop() { playing_ = false; }
void AudioSource::onDisable() { playing_ = false; }
void AudioSource::onDestroy() { playing_ = false; }

}  // namespace bg
