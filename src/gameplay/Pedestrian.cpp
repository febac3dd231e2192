#include "gameplay/Pedestrian.hpp"

#include <algorithm>

#include "platform/vehicle.hpp"

namespace {
constexpr float kThere = 0.6f;  // closer than this to its point, the walker has arrived
}

void Pedestrian::start() {
  agent = object().getComponent<bg::NavAgent>();
  anim = object().getComponent<bg::Animator>();
  walkFlag_ = nullptr;
  target = points.empty() ? 0 : std::clamp(target, 0, static_cast<int>(points.size()) - 1);
}

bool Pedestrian::busNear() const {
  const bg::Vec3 p = object().position();
  for (auto* vc : bg::VehicleController::live().items()) {
    if (!vc->isActiveAndEnabled()) continue;
    const bg::Vec3 b = vc->object().position();
    const float dx = b.x - p.x, dz = b.z - p.z;
    if (dx * dx + dz * dz < wakeDistance * wakeDistance) return true;
  }
  return false;
}

void Pedestrian::advance() {
  const int n = static_cast<int>(points.size());
  if (n < 2) return;
  // There and back along the list: turn at either end.
  if (target + step_ < 0 || target + step_ >= n) step_ = -step_;
  target += step_;
}

void Pedestrian::update() {
  // The handles are checked once a frame; agent and animator live on the walker's own object.
  bg::NavAgent* nav = agent.get();
  if (!nav || points.empty() || !points[target]) return;
  static const std::string kWalk = "walk";
  const bool awake = busNear();
  if (nav->enabled() != awake) nav->setEnabled(awake);
  if (bg::Animator* a = anim.get()) {
    if (!walkFlag_) walkFlag_ = &a->flag(kWalk);
    *walkFlag_ = awake && walking_;
  }
  if (!awake) return;
  const double now = engine().time().time();
  if (!woken_) {
    // Walkers set off at different moments, the same ones for the same seed. Drawn when a bus
    // first comes near: a level far from them takes the same random numbers as without them.
    woken_ = true;
    moveAt_ = now + engine().random().range(0.0f, pause);
  }
  if (walking_) {
    if (nav->pathPending() || nav->remainingDistance() > kThere) return;
    walking_ = false;
    moveAt_ = now + engine().random().range(0.0f, pause);
    advance();
    return;
  }
  if (now < moveAt_) return;
  walking_ = nav->setDestination(points[target]->position());
  if (!walking_) moveAt_ = now + pause;  // no way there now: try again later
}

void Pedestrian::describe(bg::ClassBuilder<Pedestrian>& b) {
  b.field("points", &Pedestrian::points)
      .field("pause", &Pedestrian::pause)
      .field("wakeDistance", &Pedestrian::wakeDistance)
      .field("target", &Pedestrian::target);
}
