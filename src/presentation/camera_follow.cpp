#include "presentation/camera_follow.h"

#include <cmath>

#include "platform/engine/engine.h"

namespace zv {

void CameraFollow::LateUpdate() {
  SceneObject* t = target.get();
  if (!t || t->destroyPending()) return;
  SceneObject& self = gameObject();
  const float dt = Time::deltaTime();
  const Vec3 tp = t->position();

  const float wantedHeading = HeadingDeg(t->rotation());
  const float wantedHeight = tp.y + height;
  const float currentHeading = HeadingDeg(self.rotation());
  const float currentHeight = self.position().y;

  // Heading: along the shorter way, so 10 degrees towards 350 turns through 0.
  float diff = std::fmod(wantedHeading - currentHeading, 360.0f);
  if (diff < 0.0f) diff += 360.0f;
  if (diff > 180.0f) diff -= 360.0f;
  const float heading = currentHeading + diff * Clamp01(rotationDamping * dt);
  const float newHeight = currentHeight + (wantedHeight - currentHeight) * Clamp01(heightDamping * dt);

  // The horizontal placement follows the target at once; only the heading it uses is smoothed.
  const float rad = glm::radians(heading);
  self.SetPosition(Vec3(tp.x - distance * std::sin(rad), newHeight, tp.z - distance * std::cos(rad)));
  self.LookAt(tp, Vec3(0, 1, 0));
}

}  // namespace zv
