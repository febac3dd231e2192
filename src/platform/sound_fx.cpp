#include "platform/sound_fx.hpp"

#include <algorithm>
#include <memory>

#include "platform/prefs.hpp"
#include "platform/render.hpp"

namespace bg {

namespace {

// Enough for a busy moment (a crash, a coin and a click at once); more wait for a free source.
constexpr std::size_t kPoolSize = 12;

struct Pool {
  const Engine* engine = nullptr;
  std::weak_ptr<Object> object;
  std::vector<Ref<AudioSource>> sources;
};

Pool& pool() {
  static Pool p;
  return p;
}

AudioSource* freeSource(Engine& engine) {
  Pool& p = pool();
  if (p.engine != &engine || p.object.expired()) {
    Object& o = engine.createObject("Sound effects");
    engine.dontDestroyOnLoad(o);
    p.engine = &engine;
    p.object = o.weak_from_this();
    p.sources.clear();
  }
  auto owner = p.object.lock();
  for (auto& s : p.sources)
    if (s && !s->isPlaying()) return s.get();
  if (p.sources.size() >= kPoolSize) {
    // All busy: the oldest-started effect gives way (the first in the list that plays longest
    // is as good a choice as any for sounds this short).
    std::rotate(p.sources.begin(), p.sources.begin() + 1, p.sources.end());
    return p.sources.back().get();
  }
  AudioSource& s = engine.addComponent<AudioSource>(*owner);
  p.sources.emplace_back(&s);
  return &s;
}

}  // namespace

float soundVolume() {
  if (!hasPrefs()) return 0.0f;
  return std::clamp(prefs().getFloat("sound"), 0.0f, 1.0f);
}

float heardAt(const Vec3& where) {
  const Camera* cam = activeCamera(Engine::current());
  if (!cam) return 1.0f;
  const float d = glm::length(where - cam->object().position());
  constexpr float kNear = 12.0f, kFar = 150.0f;
  if (d <= kNear) return 1.0f;
  if (d >= kFar) return 0.0f;
  // Inverse distance, brought down to nothing at the far edge so the cut is not heard.
  const float fade = (kFar - d) / (kFar - kNear);
  return std::min(1.0f, kNear / d) * fade;
}

bool playSoundEffect(const std::string& clip, float gain, bool ui) {
  const float volume = std::clamp(gain, 0.0f, 1.0f) * soundVolume();
  if (!(volume > 0.0f) || clip.empty()) return false;
  AudioSource* s = freeSource(Engine::current());
  s->clip.name = clip;
  s->volume = volume;
  s->loop = false;
  s->ui = ui;
  s->play();
  return true;
}

bool playSoundEffectAt(const std::string& clip, const Vec3& where, float gain) {
  return playSoundEffect(clip, gain * heardAt(where));
}

void EffectLoop::attach(Object& owner, const std::string& clip) {
  Engine& engine = owner.engine();
  Object& holder = engine.createObject(clip);
  holder.setParent(&owner, false);
  AudioSource& s = engine.addComponent<AudioSource>(holder);
  s.clip.name = clip;
  s.loop = true;
  source_ = &s;
}

void EffectLoop::set(float gain) {
  gain_ = std::clamp(gain, 0.0f, 1.0f);
  AudioSource* s = source_.get();
  if (!s) return;
  // Most of a bus's loops sit at 0 at any moment: they need no look at the Sound preference.
  const float volume = gain_ > 0.0f ? gain_ * soundVolume() : 0.0f;
  if (!(volume > 0.0f)) {
    if (s->isPlaying()) s->stop();
    return;
  }
  s->volume = volume;
  if (!s->isPlaying()) s->play();
}

bool EffectLoop::playing() const {
  const AudioSource* s = source_.get();
  return s && s->isPlaying();
}

}  // namespace bg
