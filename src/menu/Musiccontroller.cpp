/*
 * Ties four sliders to two stored volumes. start loads the stored values into the sliders; from
 * then on a moved slider runs its handler, which copies the value into musicVolume or soundVolume
 * and writes it to the preferences. update passes musicVolume to the audio source, while
 * soundVolume is only kept and stored here. The two sliders of a pair write the same field and key
 * but do not move each other, so the last change wins.
 */
#include "menu/Musiccontroller.hpp"

#include <memory>

#include "platform/log.hpp"
#include "platform/prefs.hpp"
#include "state/pref_keys.hpp"
#include "platform/registry.hpp"

void Musiccontroller::start() {
  // Before the handlers are attached, so that resetting the sliders stores nothing.
  musicSlider->setValue(1.0f);
  soundSlider->setValue(1.0f);
  musicSliderF->setValue(1.0f);
  soundSliderF->setValue(1.0f);
  audioSrc = object().getComponent<bg::AudioSource>();
  listen(*musicSlider, &Musiccontroller::ValueChangeCheck);
  listen(*soundSlider, &Musiccontroller::SoundChangeCheck);
  listen(*musicSliderF, &Musiccontroller::ValueChangeCheckf);
  listen(*soundSliderF, &Musiccontroller::SoundChangeCheckf);
  // A stored value other than 1.0 moves its slider and so runs its handler.
  musicSlider->setValue(bg::prefs().getFloat(keys::music));
  soundSlider->setValue(bg::prefs().getFloat(keys::sound));
  musicSliderF->setValue(bg::prefs().getFloat(keys::music));
  soundSliderF->setValue(bg::prefs().getFloat(keys::sound));
}

void Musiccontroller::listen(bg::Slider& slider, void (Musiccontroller::*handler)()) {
  // The slider may outlive this controller's object within a scene; a late change must not reach it.
  std::weak_ptr<bg::Object> owner = object().weak_from_this();
  // One lambda serves all four sliders because the handler arrives as a member pointer. It
  // captures a plain this, which is used only once the owner is locked and found not marked for
  // removal.
  slider.addListener([this, owner, handler](float) {
    if (auto alive = owner.lock(); alive && !alive->markedForRemoval()) (this->*handler)();
  });
}

// Needs start to have found an AudioSource on this object.
void Musiccontroller::update() { audioSrc->volume = musicVolume; }

void Musiccontroller::musicFrom(bg::Slider& slider) {
  musicVolume = slider.value();
  bg::savePrefs([&] { bg::prefs().setFloat(keys::music, musicVolume); });
  bg::log(bg::toText(musicVolume));
}

void Musiccontroller::soundFrom(bg::Slider& slider) {
  soundVolume = slider.value();
  bg::savePrefs([&] { bg::prefs().setFloat(keys::sound, soundVolume); });
}

void Musiccontroller::ValueChangeCheck() { musicFrom(*musicSlider); }
void Musiccontroller::SoundChangeCheck() { soundFrom(*soundSlider); }
void Musiccontroller::ValueChangeCheckf() { musicFrom(*musicSliderF); }
void Musiccontroller::SoundChangeCheckf() { soundFrom(*soundSliderF); }
// Changes only the field: no slider moves and nothing is stored, so the value lasts until a music
// slider next changes.
void Musiccontroller::SetVolume(float vol) { musicVolume = vol; }

void Musiccontroller::describe(bg::ClassBuilder<Musiccontroller>& b) {
  b.field("audioSrc", &Musiccontroller::audioSrc)
      .field("musicSlider", &Musiccontroller::musicSlider)
      .field("soundSlider", &Musiccontroller::soundSlider)
      .field("musicSliderF", &Musiccontroller::musicSliderF)
      .field("soundSliderF", &Musiccontroller::soundSliderF)
      .field("musicVolume", &Musiccontroller::musicVolume)
      .field("soundVolume", &Musiccontroller::soundVolume)
      .method("ValueChangeCheck", &Musiccontroller::ValueChangeCheck)
      .method("SoundChangeCheck", &Musiccontroller::SoundChangeCheck)
      .method("ValueChangeCheckf", &Musiccontroller::ValueChangeCheckf)
      .method("SoundChangeCheckf", &Musiccontroller::SoundChangeCheckf)
      .method("SetVolume", &Musiccontroller::SetVolume);
}
