/*
 * Stateless conversions between degree angles, directions and quaternions; angles are read back by
 * rotating +z and taking atan2.
 */
#include "platform/engine/math.h"

#include <algorithm>
#include <cmath>

namespace zv {

Quat EulerDeg(float pitchX, float yawY, float rollZ) {
  const Quat yaw = glm::angleAxis(glm::radians(yawY), Vec3(0, 1, 0));
  const Quat pitch = glm::angleAxis(glm::radians(pitchX), Vec3(1, 0, 0));
  const Quat roll = glm::angleAxis(glm::radians(rollZ), Vec3(0, 0, 1));
  return yaw * pitch * roll;
}

float HeadingDeg(const Quat& q) {
  const Vec3 f = q * Vec3(0, 0, 1);
  float h = glm::degrees(std::atan2(f.x, f.z));
  if (h < 0) h += 360.0f;
  // Adding 360 to a tiny negative angle can round to exactly 360.0f, which must wrap to 0.
  if (h >= 360.0f) h -= 360.0f;
  return h;
}

float PitchDeg(const Quat& q) {
  const Vec3 f = q * Vec3(0, 0, 1);
  const float horiz = std::sqrt(f.x * f.x + f.z * f.z);
  // Positive pitch tips +z towards -y, hence the minus; horiz is never negative, so results stay
  // within -90..90.
  return glm::degrees(std::atan2(-f.y, horiz));
}

Quat LookRotation(Vec3 forward, Vec3 up) {
  if (glm::length(forward) < 1e-6f) return QuatIdentity();
  forward = glm::normalize(forward);
  Vec3 right = glm::cross(up, forward);
  // With forward parallel to up the cross product vanishes, and normalizing it would give NaN.
  if (glm::length(right) < 1e-6f) right = Vec3(1, 0, 0);
  right = glm::normalize(right);
  const Vec3 u = glm::cross(forward, right);
  glm::mat3 m(right, u, forward);
  return glm::normalize(glm::quat_cast(m));
}

float DeltaAngleDeg(float current, float target) {
  // From 350 to 10: fmod keeps -340, adding 360 gives 20.
  float d = std::fmod(target - current, 360.0f);
  if (d < 0) d += 360.0f;
  if (d > 180.0f) d -= 360.0f;
  return d;
}

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }


}  // namespace zv
