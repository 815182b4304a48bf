// Corner map of the race: the track from above around a followed car, with an icon per registered car.
#pragma once

#include "platform/engine/scene.h"

namespace zv {

class MiniMap : public Component {
  ZV_COMPONENT(MiniMap)
 public:
  Ref<SceneObject> target;  // the car the map follows
  float radius = 120;       // metres shown around the target
  void SetTarget(SceneObject* t) { target = t; }
};

}  // namespace zv
