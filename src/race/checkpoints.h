// The checkpoint sequence of CheckPoint and ChampionLeague races.
#pragma once

#include <vector>

#include "platform/engine/scene.h"

namespace zv {

class CheckPoint;

class CheckPointsContainer : public Component {
  ZV_COMPONENT(CheckPointsContainer)
 public:
  std::vector<Ref<CheckPoint>> c_Points;
  void Start() override;
  void NextCheckPoint(int currentCheckPointIndx);
};

class CheckPoint : public Component {
  ZV_COMPONENT(CheckPoint)
 public:
  int indx = 0;
  void OnTriggerEnter(SceneObject& other) override;
};

}  // namespace zv
