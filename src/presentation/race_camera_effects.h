// The driving camera's share of the race's effects: the view widens while the player's car boosts and
// shakes when it hits something hard. On the driving camera's object, next to its Camera and
// VehicleCamera; it reads the player's car through the race view (race/race_view.h) and that car's
// CarEffects, and writes only the camera's field of view and the VehicleCamera's shake.
#pragma once

#include "platform/camera/camera.h"
#include "platform/engine/scene.h"
#include "platform/vehicle/vehicle.h"

namespace zv {

class RaceCameraEffects : public Component {
  ZV_COMPONENT(RaceCameraEffects)
 public:
  Ref<Camera> camera;
  Ref<VehicleCamera> chase;
  float boostWidening = 12.0f;  // degrees more while boosting
  float hardHit = 4.0f;         // m/s of speed lost in a step from which a hit shakes the view
  float shakeMetres = 0.35f;    // the shake of the hardest hit

  // One frame: whether the player's car boosts, the strength of a hit that came this frame (0: none).
  void Advance(bool boosting, float newHit, float dt);
  float fieldOfView() const { return st_.fov; }
  float shaking() const { return st_.shake; }

  void Update() override;

 private:
  struct State {
    bool started = false;
    float baseFov = 60.0f, fov = 60.0f, shake = 0.0f, clock = 0.0f;
    int hitsSeen = 0;
    const void* car = nullptr;  // the car whose hits were counted
  };
  State st_;
};

}  // namespace zv
