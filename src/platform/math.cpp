/*
 * Converts between Euler angles, quaternions and directions, with z applied first, then x, then y.
 * Both Euler conversions must keep that order to stay inverses.
 */
#include "platform/math.hpp"

#include <cmath>
#include <glm/gtc/constants.hpp>
#include <glm/gtx/quaternion.hpp>

namespace bg {

Quat eulerToQuat(const Vec3& d) {
  const Vec3 r = glm::radians(d);
  const Quat qx = glm::angleAxis(r.x, kRight);
  const Quat qy = glm::angleAxis(r.y, kUp);
  const Quat qz = glm::angleAxis(r.z, kForward);
  return glm::normalize(qy * qx * qz);
}

static float wrap360(float deg) {
  float w = std::fmod(deg, 360.0f);
  if (w < 0) w += 360.0f;
  // A tiny negative angle such as -0.000001 rounds to exactly 360 after the addition, so it is
  // folded to 0.
  if (w >= 360.0f) w -= 360.0f;
  return w;
}

Vec3 quatToEuler(const Quat& qIn) {
  // Inverse of R = Ry * Rx * Rz.
  const glm::mat3 m = glm::mat3_cast(glm::normalize(qIn));
  // m[col][row]
  const float sx = -m[2][1];
  float x, y, z;
  // sx is the sine of x; near 90 degrees up or down, y and z turn about the same axis, so the
  // other branch gives the whole turn to y.
  if (std::fabs(sx) < 0.99999f) {
    x = std::asin(glm::clamp(sx, -1.0f, 1.0f));
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    x = sx > 0 ? glm::half_pi<float>() : -glm::half_pi<float>();
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0;
  }
  return {wrap360(glm::degrees(x)), wrap360(glm::degrees(y)), wrap360(glm::degrees(z))};
}

Quat lookRotation(const Vec3& dirIn, const Vec3& up) {
  if (glm::length(dirIn) < 1e-6f) return Quat(1, 0, 0, 0);
  const Vec3 f = glm::normalize(dirIn);
  Vec3 r = glm::cross(up, f);
  if (glm::length(r) < 1e-6f) {
    // Looking straight up or down: any right axis perpendicular to f will do.
    r = glm::cross(Vec3(0, 0, 1), f);
    // Reached when f lies along z, where the first substitute is zero too.
    if (glm::length(r) < 1e-6f) r = glm::cross(Vec3(1, 0, 0), f);
  }
  r = glm::normalize(r);
  const Vec3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);  // columns: right, up, forward
  return glm::normalize(glm::quat_cast(m));
}

float angleBetween(const Quat& a, const Quat& b) {
  // A quaternion and its negation are the same rotation, so the sign is dropped.
  const float d = std::fabs(glm::dot(glm::normalize(a), glm::normalize(b)));
  return glm::degrees(2.0f * std::acos(glm::min(d, 1.0f)));
}

Quat slerpClamped(const Quat& a, const Quat& b, float t) {
  return glm::normalize(glm::slerp(a, b, glm::clamp(t, 0.0f, 1.0f)));
}

Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDelta) {
  const Vec3 d = target - current;
  const float dist = glm::length(d);
  // The zero test avoids dividing by zero when maxDelta is negative.
  if (dist <= maxDelta || dist == 0.0f) return target;
  return current + d / dist * maxDelta;
}

}  // namespace bg
