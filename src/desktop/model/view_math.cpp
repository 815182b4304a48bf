#include "desktop/model/view_math.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

namespace zv::desktop {

glm::mat4 PoseMatrix(Vec3 position, Quat rotation, Vec3 scale) {
  glm::mat4 m = glm::mat4_cast(glm::normalize(rotation));
  m[0] *= scale.x;
  m[1] *= scale.y;
  m[2] *= scale.z;
  m[3] = glm::vec4(position, 1.0f);
  return m;
}

glm::mat4 WorldMatrix(const SceneObject& o) { return PoseMatrix(o.position(), o.rotation(), o.localScale); }

glm::mat4 ViewMatrix(Vec3 position, Quat rotation) {
  const glm::mat4 camToWorld = PoseMatrix(position, rotation);
  const glm::mat4 mirrorZ = glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f));
  return mirrorZ * glm::inverse(camToWorld);
}

glm::mat4 Projection(float fieldOfViewDeg, float aspect, float nearClip, float farClip) {
  const float fov = std::clamp(fieldOfViewDeg, 1.0f, 179.0f);
  const float n = std::max(nearClip, 1e-3f);
  const float f = std::max(farClip, n * 1.001f);
  return glm::perspective(glm::radians(fov), std::max(aspect, 1e-3f), n, f);
}

glm::mat4 TopDownViewProjection(Vec3 centre, float radius, float aspect) {
  const float r = std::max(radius, 1.0f);
  // Eye above the centre, looking down (-y), with world +z as screen up.
  const glm::mat4 view = glm::lookAt(centre + glm::vec3(0, 500, 0), centre, glm::vec3(0, 0, 1));
  const float a = std::max(aspect, 1e-3f);
  const float hx = a >= 1.0f ? r * a : r, hy = a >= 1.0f ? r : r / a;
  // lookAt is right-handed: screen right is world -x, seen from above with +z up; mirror x back so the
  // map shows the world as the player's own view does (+x to the right of +z).
  const glm::mat4 proj = glm::ortho(hx, -hx, -hy, hy, 1.0f, 2000.0f);
  return proj * view;
}

}  // namespace zv::desktop
