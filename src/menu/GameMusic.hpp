#pragma once
// The driving music of a level: the ambulance buses get their own track, every other bus the other.
#include "platform/audio.hpp"
#include "platform/engine.hpp"

class GameMusic : public bg::Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<GameMusic>& b);
  bg::Ref<bg::AudioSource> music;
  bg::List<bg::AudioClip> clipstoPlay;

  void start() override;
};
