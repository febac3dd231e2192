/*
 * Runs a viewer that keeps one effect object of a list active and aims an orbiting camera at it.
 * start(), Next() and Previous() all select through Show(), which keeps the index, the label and
 * the burst timer in step. yaw, pitch and distance are the shared camera state: input and the zoom
 * methods change them, and placeCamera() turns them into a position and a rotation. Bursts repeat
 * on game time, whereas the camera moves on unscaled time.
 */
#include "gameplay/EffectsShowcase.hpp"

#include <algorithm>
#include <cmath>

#include "gameplay/GameEffects.hpp"
#include "platform/input_map.hpp"
#include "platform/particles.hpp"

using namespace bg;

namespace {
// Does not look at whether an object is active while it walks the subtree, so repeatBursts()
// checks that for each emitter.
void collectEmitters(Object& o, std::vector<ParticleEmitter*>& out) {
  for (auto* e : o.getComponents<ParticleEmitter>()) out.push_back(e);
  for (const auto& c : o.children()) collectEmitters(*c, out);
}
}  // namespace

void EffectsShowcase::describe(ClassBuilder<EffectsShowcase>& b) {
  b.field("effects", &EffectsShowcase::effects)
      .field("titles", &EffectsShowcase::titles)
      .field("label", &EffectsShowcase::label)
      .field("cameraObject", &EffectsShowcase::cameraObject)
      .field("sun", &EffectsShowcase::sun)
      .field("moon", &EffectsShowcase::moon)
      .field("dayAmbient", &EffectsShowcase::dayAmbient)
      .field("nightAmbient", &EffectsShowcase::nightAmbient)
      .field("daySky", &EffectsShowcase::daySky)
      .field("nightSky", &EffectsShowcase::nightSky)
      .field("yaw", &EffectsShowcase::yaw)
      .field("pitch", &EffectsShowcase::pitch)
      .field("distance", &EffectsShowcase::distance)
      .field("minDistance", &EffectsShowcase::minDistance)
      .field("maxDistance", &EffectsShowcase::maxDistance)
      .field("minPitch", &EffectsShowcase::minPitch)
      .field("maxPitch", &EffectsShowcase::maxPitch)
      .field("orbitSpeed", &EffectsShowcase::orbitSpeed)
      .field("zoomSpeed", &EffectsShowcase::zoomSpeed)
      .field("lookHeight", &EffectsShowcase::lookHeight)
      .field("repeatSeconds", &EffectsShowcase::repeatSeconds)
      .field("current", &EffectsShowcase::current)
      .method("Next", &EffectsShowcase::Next)
      .method("Previous", &EffectsShowcase::Previous)
      .method("Show", &EffectsShowcase::Show)
      .method("ToggleSun", &EffectsShowcase::ToggleSun)
      .method("ZoomIn", &EffectsShowcase::ZoomIn)
      .method("ZoomOut", &EffectsShowcase::ZoomOut);
}

void EffectsShowcase::start() {
  Show(current);
  // The scene starts in daylight whatever the sun object was saved as.
  if (sun && !sun->activeSelf()) ToggleSun();
  else if (moon) moon->setActive(false);
}

void EffectsShowcase::Show(int index) {
  const int n = static_cast<int>(effects.size());
  if (n == 0) return;
  // The second modulo brings negative indexes back into range: with five effects, -1 becomes 4 and
  // 5 becomes 0.
  current = ((index % n) + n) % n;
  for (int i = 0; i < n; ++i)
    if (Object* o = effects[i].get()) o->setActive(i == current);
  Object& shown = effects[current].need();
  if (label) {
    // titles may be shorter than effects, so the bound is tested before the entry is read.
    const std::string title = current < static_cast<int>(titles.size()) && !titles[current].empty() ? titles[current] : shown.name;
    label->text = title + "   (" + std::to_string(current + 1) + " / " + std::to_string(n) + ")";
  }
  // A celebration is an event, not a state: showing its effect throws it.
  if (auto* c = shown.getComponentInChildren<LevelConfetti>()) c->Celebrate();
  // Restarting the timer gives the new effect a full repeatSeconds before its first repeat.
  sinceBurst_ = 0;
  placeCamera();
}

void EffectsShowcase::Next() { Show(current + 1); }
void EffectsShowcase::Previous() { Show(current - 1); }

// The sun object's own active flag is the record of day and night, so the new state is derived
// from it before it is switched. The sun itself is required here, while the moon and the skybox
// may be absent.
void EffectsShowcase::ToggleSun() {
  Object& s = sun.need();
  const bool day = !s.activeSelf();
  s.setActive(day);
  if (moon) moon->setActive(!day);
  RenderSettings& rs = renderSettings();
  rs.ambient = day ? dayAmbient : nightAmbient;
  if (rs.skybox) rs.skybox->color = day ? daySky : nightSky;
}

void EffectsShowcase::ZoomIn() {
  // The factors 0.8 and 1.25 are reciprocals, so a step in and a step out cancel unless the clamp
  // cuts one short: 14 goes to 11.2 and back to 14.
  distance = std::clamp(distance * 0.8f, minDistance, maxDistance);
  placeCamera();
}
void EffectsShowcase::ZoomOut() {
  distance = std::clamp(distance * 1.25f, minDistance, maxDistance);
  placeCamera();
}

void EffectsShowcase::update() {
  const Input& in = engine().input();
  // A controller steps with its shoulder buttons or the D-pad, switches the sun with Y, orbits
  // with the left stick and zooms with the triggers.
  if (in.keyDown("Right") || in.buttonDown("rightshoulder") || in.buttonDown("right")) Next();
  if (in.keyDown("Left") || in.buttonDown("leftshoulder") || in.buttonDown("left")) Previous();
  if (in.keyDown("L") || in.buttonDown("y")) ToggleSun();
  // Real time: the camera is the viewer's, it moves the same while the effects are paused.
  const float dt = engine().time().unscaledDeltaTime();
  auto key = [&](const char* k) { return in.keyHeld(k) ? 1.0f : 0.0f; };
  const float turn = strongest({key("D") - key("A"), applyDeadZone(in.padAxis("leftx"), kStickDeadZone)});
  // The stick axis enters negated, so a negative reading raises the camera as E does.
  const float tilt = strongest({key("E") - key("Q"), -applyDeadZone(in.padAxis("lefty"), kStickDeadZone)});
  // Positive zoom moves the camera away: S and the left trigger add to it, W and the right trigger
  // take from it.
  const float zoom = strongest({key("S") - key("W"), applyDeadZone(in.padAxis("triggerleft"), kTriggerDeadZone) -
                                                         applyDeadZone(in.padAxis("triggerright"), kTriggerDeadZone)});
  // A wheel step up brings the camera a fifth nearer, as the + button does.
  if (in.wheel() != 0) distance = std::clamp(distance * std::pow(0.8f, in.wheel()), minDistance, maxDistance);
  if (turn != 0 || tilt != 0 || zoom != 0) {
    // The wrap keeps yaw from growing without limit while a key is held: 350 plus 20 becomes 10.
    // It keeps the sign, so turning the other way gives values down to just above -360.
    yaw = std::fmod(yaw + turn * orbitSpeed * dt, 360.0f);
    pitch = std::clamp(pitch + tilt * orbitSpeed * dt, minPitch, maxPitch);
    distance = std::clamp(distance + zoom * zoomSpeed * dt, minDistance, maxDistance);
  }
  // Needed even without input, so that the camera stays with an effect that moves.
  placeCamera();
  repeatBursts();
}

void EffectsShowcase::repeatBursts() {
  sinceBurst_ += engine().time().deltaTime();
  if (sinceBurst_ < repeatSeconds || effects.size() == 0) return;
  sinceBurst_ = 0;
  Object* shown = effects[current].get();
  if (!shown) return;
  std::vector<ParticleEmitter*> emitters;
  collectEmitters(*shown, emitters);
  // Emitters with no burstOnPlay are left as they are; the others throw the same number of
  // particles again.
  for (ParticleEmitter* e : emitters)
    if (e->object().activeInHierarchy() && e->burstOnPlay > 0) e->Burst(e->burstOnPlay);
  if (auto* c = shown->getComponentInChildren<LevelConfetti>()) c->Celebrate();
}

// Reads effects[current] without a range check of its own and relies on Show() having wrapped the
// index. With no camera, no effects or an empty entry the camera stays where it was.
void EffectsShowcase::placeCamera() {
  Object* cam = cameraObject.get();
  if (!cam || effects.size() == 0) return;
  const Object* shown = effects[current].get();
  if (!shown) return;
  const Vec3 target = shown->position() + Vec3(0, lookHeight, 0);
  const float y = glm::radians(yaw), p = glm::radians(pitch);
  // Behind the target along the view: the camera at yaw 0 looks along +z.
  const Vec3 back(-std::sin(y) * std::cos(p), std::sin(p), -std::cos(y) * std::cos(p));
  // back has length 1, so distance is the real range to the target. At yaw 0 and pitch 0 it is (0,
  // 0, -1), and a distance of 14 puts the camera 14 behind the target on z.
  const Vec3 at = target + back * distance;
  cam->setPosition(at);
  cam->setRotation(lookRotation(target - at));
}
