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

// The "+5 SEC" label's own little show: visible for `seconds`, fading out over the last `fade`, then it
// hides itself. Show() starts it again from the top.
class TimeBonusFlash : public Component {
  ZV_COMPONENT(TimeBonusFlash)
 public:
  float seconds = 1.5f;
  float fade = 0.5f;
  void Show();
  void Update() override;

 private:
  float left_ = 0;
  float alpha_ = 1;  // the label's own alpha, restored on every show
  bool shown_ = false;
};

class CheckPoint : public Component {
  ZV_COMPONENT(CheckPoint)
 public:
  int indx = 0;
  void OnTriggerEnter(SceneObject& other) override;
};

}  // namespace zv
