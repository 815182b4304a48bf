/*
 * Eases the driving camera towards a place behind its target. It jumps straight there on the first
 * frame after being enabled or finding a target by tag. The chosen control scheme is one value for
 * the whole run, which Set changes and hands to VehicleSettings to keep.
 */
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/vehicle/vehicle.h"
#include "platform/vehicle/vehicle_settings.h"

namespace zv {

void VehicleCamera::Awake() { instance = this; }

void VehicleCamera::OnDestroy() {
  // A camera that woke later has taken over the pointer and keeps it.
  if (instance == this) instance = nullptr;
}

void VehicleCamera::OnEnable() { snapped_ = false; }

void VehicleCamera::LateUpdate() {
  SceneObject* t = target.get();
  if (!t && Time::frameCount() % 10 == 0) {
    // No target given: the player's car, once there is one.
    t = Engine::Current().FindWithTag(kDefaultTargetTag);
    target = t;
    snapped_ = false;
  }
  if (!t) return;
  // Behind the car along its heading (level, whatever the pitch), `height` above it.
  const float h = glm::radians(HeadingDeg(t->rotation()));
  const Vec3 back(-std::sin(h), 0.0f, -std::cos(h));
  const Vec3 carPos = t->position();
  const Vec3 wanted = carPos + back * distance + Vec3(0.0f, height, 0.0f);
  SceneObject& self = gameObject();
  Vec3 p = wanted;
  if (snapped_) {
    const Vec3 from = self.position() - shaken_;
    // Exponential, so the pace doesn't depend on the frame rate: 6 per second over 0.1 s closes 1
    // - e^-0.6, about 45% of the gap.
    const float k = 1.0f - std::exp(-smoothing * Engine::Current().deltaTime());
    p = from + (wanted - from) * k;
  }
  snapped_ = true;
  shaken_ = shake;
  self.SetPosition(p + shake);
  self.LookAt(carPos - back * lookAhead + Vec3(0.0f, lookHeight, 0.0f) + 0.5f * shake);
}

MobileControlScheme::Scheme& MobileControlScheme::Current() {
  static Scheme scheme = SteeringWheel;
  return scheme;
}

void MobileControlScheme::Set(int x) {
  if (x < 0 || x > 2) return;
  Current() = static_cast<Scheme>(x);
  VehicleSettings::SaveScheme(x);
}

}  // namespace zv
