#include "presentation/car_wheels.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/vehicle/vehicle.h"

namespace zv {

void CarWheels::Advance(float forwardSpeed, float steerInput, float dt) {
  if (!(dt > 0.0f)) return;
  const float degreesPerMetre = 57.29578f / std::max(radius, 0.05f);
  roll_ = std::fmod(roll_ + forwardSpeed * dt * degreesPerMetre, 360.0f);
  if (roll_ < 0.0f) roll_ += 360.0f;
  // The wheels follow the input quickly but not in one frame, so a tap on a key does not flick them.
  const float want = std::clamp(steerInput, -1.0f, 1.0f) * maxSteerDegrees;
  const float follow = 1.0f - std::exp(-dt * 14.0f);
  steer_ += (want - steer_) * follow;
  // One pose for the front pivots, one for every tyre: worked out once, not once per wheel.
  const Quat steered = EulerDeg(0, steer_, 0);
  const Quat rolled = glm::angleAxis(glm::radians(roll_), Vec3(1, 0, 0));  // about the axle
  for (int i = 0; i < 4; ++i) {
    if (SceneObject* p = pivots[static_cast<std::size_t>(i)].get()) p->localRotation = i < 2 ? steered : QuatIdentity();
    if (SceneObject* t = tyres[static_cast<std::size_t>(i)].get()) t->localRotation = rolled;
  }
}

void CarWheels::Update() {
  const SceneObject* car = gameObject().parent();
  if (!car) return;
  // The controller is looked up once per car, not every frame; again if the look has moved to another car.
  const VehicleController* vc = controller_.get();
  if (!vc || &vc->gameObject() != car) {
    vc = car->GetComponent<VehicleController>();
    controller_ = vc;
  }
  if (!vc) return;
  Advance(vc->forwardSpeed, vc->controls.steer, Time::deltaTime());
}

}  // namespace zv
