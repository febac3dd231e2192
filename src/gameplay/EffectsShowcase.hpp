#pragma once
// The effects showcase: shows one effect object of its list at a time with its name on screen,
// steps through them (Right / Left, a controller's shoulder buttons or D-pad, the on-screen
// arrows; wrapping at both ends), orbits the camera around the effect shown (A / D round, Q / E up
// and down, W / S or the mouse wheel nearer and farther; a controller's left stick and triggers) and switches the sun
// off and on (L, a controller's Y, the Sun button) for night and day.
#include <string>

#include "platform/engine.hpp"
#include "platform/ref.hpp"
#include "platform/registry.hpp"
#include "platform/render.hpp"
#include "platform/ui.hpp"

class EffectsShowcase : public bg::Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<EffectsShowcase>& b);
  bg::List<bg::ObjRef> effects;
  /// What the label calls each effect; an effect without a title shows its object's name.
  bg::List<std::string> titles;
  bg::Ref<bg::Text> label;
  bg::ObjRef cameraObject;
  bg::ObjRef sun;
  /// The light of the night, on while the sun is off.
  bg::ObjRef moon;
  bg::Color dayAmbient{0.45f, 0.45f, 0.5f, 1.0f};
  bg::Color nightAmbient{0.08f, 0.09f, 0.14f, 1.0f};
  bg::Color daySky{0.45f, 0.65f, 0.92f, 1.0f};
  bg::Color nightSky{0.03f, 0.04f, 0.09f, 1.0f};
  float yaw = 35.0f;    // degrees round the effect, 0: the camera looks along +z
  float pitch = 18.0f;  // degrees above the effect
  float distance = 14.0f;
  float minDistance = 4.0f, maxDistance = 40.0f;
  float minPitch = -5.0f, maxPitch = 80.0f;
  float orbitSpeed = 90.0f;  // degrees per second while a key is held
  float zoomSpeed = 12.0f;   // metres per second
  float lookHeight = 1.5f;   // the point looked at, above the effect's origin
  /// Seconds between repeats of an effect's bursts while it is shown (sparks, confetti).
  float repeatSeconds = 2.5f;
  /// The effect shown, from 0.
  int current = 0;

  void start() override;
  void update() override;
  void Next();
  void Previous();
  void Show(int index);
  void ToggleSun();
  void ZoomIn();
  void ZoomOut();

private:
  void placeCamera();
  void repeatBursts();
  float sinceBurst_ = 0;
};
