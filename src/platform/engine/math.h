// Vector and rotation arithmetic for the game: glm, with the engine's conventions.
// World: y is up, a heading of 0 looks along +z, a heading theta points along (sin theta, 0, cos theta).
// Angles in the game's fields are degrees.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

namespace zv {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Quat = glm::quat;

inline Quat QuatIdentity() { return Quat(1.0f, 0.0f, 0.0f, 0.0f); }

// Rotation from Euler angles in degrees, applied as yaw (y), then pitch (x), then roll (z).
Quat EulerDeg(float pitchX, float yawY, float rollZ = 0.0f);
// Heading (rotation about y) of a rotation, degrees in [0, 360).
float HeadingDeg(const Quat& q);
// Pitch (rotation about x) of a rotation, degrees in (-180, 180].
float PitchDeg(const Quat& q);
// Rotation that looks along `forward` with `up` as up (+z forward convention).
Quat LookRotation(Vec3 forward, Vec3 up = Vec3(0, 1, 0));
// Angle arithmetic in degrees.
float DeltaAngleDeg(float current, float target);  // shortest signed difference in (-180, 180]
float Clamp01(float v);

}  // namespace zv
