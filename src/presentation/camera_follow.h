// A simple chase camera for any camera the scene author points at a moving object: it keeps behind the
// target at a set distance and height, turning with the target's heading and rising or sinking with it,
// both smoothed. The race's own driving camera is the vehicle package's VehicleCamera.
#pragma once

#include "platform/engine/scene.h"

namespace zv {

class CameraFollow : public Component {
  ZV_COMPONENT(CameraFollow)
 public:
  Ref<SceneObject> target;     // followed object; with none (or once it is gone) the camera stays put
  float distance = 10;         // metres behind the target, horizontally
  float height = 5;            // metres above the target
  float heightDamping = 2;     // 1/s
  float rotationDamping = 3;   // 1/s

  // Runs after every Update, so it sees the target's final pose of the frame. Keeps no state of its own:
  // the smoothing works from the camera's heading and height as the previous frame left them.
  void LateUpdate() override;
};

}  // namespace zv
