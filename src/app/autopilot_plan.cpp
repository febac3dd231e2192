// The autopilot's planning: what a run plays, and the pursuit that turns a target into drive
// and steering.
#include "app/autopilot.hpp"

#include <algorithm>
#include <cmath>

#include "app/autopilot_internal.hpp"

namespace bg {

using namespace autopilot;

// ----- Plan ----------------------------------------------------------------------------------

std::optional<AutoplayPlan> AutoplayPlan::parse(const std::string& text) {
  AutoplayPlan plan;
  if (text == "all") {
    plan.all = true;
    return plan;
  }
  if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  plan.level = std::stoi(text);
  if (plan.level >= gameTable().levelCount()) return std::nullopt;
  return plan;
}

// ----- Pursuit -------------------------------------------------------------------------------

float headingError(const Vec3& position, const Vec3& forward, const Vec3& target) {
  const Vec3 d(target.x - position.x, 0, target.z - position.z);
  Vec3 f(forward.x, 0, forward.z);
  const float fl = std::sqrt(f.x * f.x + f.z * f.z);
  if (fl < 1e-6f || (std::fabs(d.x) < 1e-6f && std::fabs(d.z) < 1e-6f)) return 0.0f;
  f /= fl;
  // Right of a bus facing +z is +x: up × forward.
  const Vec3 right(f.z, 0, -f.x);
  return std::atan2(d.x * right.x + d.z * right.z, d.x * f.x + d.z * f.z);
}

DriveCommand pursue(const Vec3& position, const Vec3& forward, float speedKmh, const Vec3& target,
                    const PursuitTuning& t) {
  const float err = headingError(position, forward, target);
  const float off = std::fabs(err);
  DriveCommand c;
  c.steer = std::clamp(err / radians(t.fullLockDegrees), -1.0f, 1.0f);
  // Slow down while the nose points away from the target, and when the target comes close.
  const float turnSpan = radians(60.0f);
  float wanted = off >= turnSpan ? t.turnKmh : t.cruiseKmh - (t.cruiseKmh - t.turnKmh) * off / turnSpan;
  wanted = std::min(wanted, t.arriveKmh + groundDistance(position, target) * t.kmhPerMetre);
  const float gap = wanted - speedKmh;
  if (gap > 0.0f) c.drive = std::clamp(0.2f + 0.15f * gap, 0.0f, 1.0f);
  else if (gap < -4.0f) c.drive = std::clamp(0.1f * gap, -1.0f, -0.2f);
  else c.drive = 0.0f;  // coast: the vehicle's gentle brake holds the speed down
  return c;
}


}  // namespace bg
