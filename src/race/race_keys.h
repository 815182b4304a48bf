// Keyboard shortcuts of the race screen: Escape pauses and resumes, as the pause button does.
#pragma once

#include "platform/engine/scene.h"

namespace zv {

class RaceKeys : public Component {
  ZV_COMPONENT(RaceKeys)
 public:
  void Update() override;
};

}  // namespace zv
