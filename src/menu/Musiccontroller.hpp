#pragma once
// The settings panel's volume sliders (one pair per look): keeps "music" and "sound" and applies
// the music volume to the menu music on the same object every frame.
#include "platform/audio.hpp"
#include "platform/engine.hpp"
#include "platform/ui.hpp"

class Musiccontroller : public bg::Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<Musiccontroller>& b);
  bg::Ref<bg::AudioSource> audioSrc;
  bg::Ref<bg::Slider> musicSlider;
  bg::Ref<bg::Slider> soundSlider;
  bg::Ref<bg::Slider> musicSliderF;
  bg::Ref<bg::Slider> soundSliderF;
  float musicVolume = 1.0f;
  float soundVolume = 1.0f;

  void start() override;
  void update() override;

  void ValueChangeCheck();
  void SoundChangeCheck();
  void ValueChangeCheckf();
  void SoundChangeCheckf();
  void SetVolume(float vol);

private:
  void musicFrom(bg::Slider& slider);
  void soundFrom(bg::Slider& slider);
  void listen(bg::Slider& slider, void (Musiccontroller::*handler)());
};
