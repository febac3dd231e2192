#pragma once
// The engine's vector types and the angle conventions the game relies on.
#include <cstring>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace bg {

/// A position, direction or scale in metres; +y up, +z forward (left-handed).
using Vec3 = glm::vec3;
/// Four floats (colours, shader data).
using Vec4 = glm::vec4;
/// A rotation (w, x, y, z).
using Quat = glm::quat;

/// RGBA colour with components in 0..1.
using Color = glm::vec4;

/// Rotation made by Euler angles in degrees, applied about z, then x, then y.
Quat eulerToQuat(const Vec3& degrees);
/// Euler angles in degrees (x, y, z each in [0, 360)) of a rotation, inverse of eulerToQuat.
Vec3 quatToEuler(const Quat& q);
/// Rotation whose forward axis (+z) points along dir, with up as the up direction.
Quat lookRotation(const Vec3& dir, const Vec3& up = Vec3(0, 1, 0));
/// Angle in degrees between two rotations.
float angleBetween(const Quat& a, const Quat& b);
/// Spherical interpolation with t clamped to [0, 1].
Quat slerpClamped(const Quat& a, const Quat& b, float t);
/// Moves current toward target by at most maxDelta, never past it.
Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDelta);
/// The same bits: what is worked out from the same inputs comes out the same, so a cached result
/// stands while its inputs compare equal this way (unlike ==, -0 differs from 0 and a NaN equals itself).
template <class T> bool sameBits(const T& a, const T& b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }

/// The world's forward direction (+z).
inline constexpr Vec3 kForward{0, 0, 1};
/// The world's up direction (+y).
inline constexpr Vec3 kUp{0, 1, 0};
/// The world's right direction (+x).
inline constexpr Vec3 kRight{1, 0, 0};

}  // namespace bg
