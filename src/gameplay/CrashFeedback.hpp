#pragma once
// How the bus feels a knock: every collision is heard (a thud that grows with the impulse, a
// scrape for a light touch); one past the crash impulse also shakes the camera, shows a small
// "-" note and rumbles the controller. A jolt of the wheels over a kerb rumbles it lightly.
#include "platform/engine.hpp"
#include "platform/physics.hpp"

class CrashFeedback : public bg::Component {
public:
  /// Scene fields and callable methods, in scene-file order (platform/registry.hpp).
  static void describe(bg::ClassBuilder<CrashFeedback>& b);
  float crashImpulse = 25000.0f;  // N s: a 12 t bus meeting a wall at about 7.5 km/h
  float scrapeImpulse = 2000.0f;  // N s: below this a contact is not heard at all
  float fullImpulse = 160000.0f;  // N s: the thud and the shake at their strongest (about 48 km/h)
  float kerbJolt = 1.2f;          // m/s of sudden vertical speed that counts as a kerb
  float noteSeconds = 1.2f;

  void start() override;
  void fixedUpdate() override;
  void onCollisionEnter(const bg::Collision& collision) override;
  void onGui() override;

  /// The impulse of a contact, N s, as the bus took it: its mass times the larger of the speed
  /// it lost in the step and the speed it had toward the contact point.
  static float impulseOf(float mass, const bg::Vec3& before, const bg::Vec3& after, const bg::Vec3& toPoint);

  /// Crashes since the level started (the result panel counts them against the stars).
  static int crashes;

  /// The last collision's impulse (N s) and whether it counted as a crash.
  float lastImpulse = 0.0f;
  bool lastWasCrash = false;

private:
  bg::Ref<bg::Rigidbody> body_;
  bg::Vec3 before_{0, 0, 0};
  double noteUntil_ = -1.0;
};
