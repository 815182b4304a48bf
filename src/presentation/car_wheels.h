// The wheels a car shows: they roll with the car's speed and the front pair turns with its steering.
// Display only: it reads the car's VehicleController (on the root above the look) and moves the wheel
// objects of the look; nothing in the driving reads it back. Without a controller (the garage's cars)
// the wheels stand still.
//
// Lifetime: per car look (copied with the car's template).
#pragma once

#include <array>

#include "platform/engine/scene.h"

namespace zv {

class VehicleController;

class CarWheels : public Component {
  ZV_COMPONENT(CarWheels)
 public:
  // Front left, front right, rear left, rear right: each a pivot that steers (turned about its up axis)
  // with a tyre child that rolls (turned about the axle, x).
  std::array<Ref<SceneObject>, 4> pivots, tyres;
  float radius = 0.36f;         // m, the tyre's rolling radius
  float maxSteerDegrees = 28.0f;  // the front wheels' turn at full steering input

  void Update() override;

  // The pose the wheels are in: degrees rolled (wrapped to 0..360).
  float rollDegrees() const { return roll_; }

  // One step of the display from a forward speed (m/s, signed) and a steering input (-1..1).
  void Advance(float forwardSpeed, float steerInput, float dt);

 private:
  float roll_ = 0.0f, steer_ = 0.0f;
  Ref<VehicleController> controller_;  // the car's controller, as last looked up
};

}  // namespace zv
