#pragma once

#include <vector>

#include "platform/engine/scene.h"

namespace zv {

// Holds the level objects of the race scene, indexed by level (at least 20; the championship uses 19).
class LevelManager : public Component {
  ZV_COMPONENT(LevelManager)
 public:
  std::vector<Ref<SceneObject>> level;
};

// Reward table of the race scene; nothing reads it.
struct Reward {
  std::vector<int> _reward;
};
class ScoreScript : public Component {
  ZV_COMPONENT(ScoreScript)
 public:
  std::vector<Reward> reward;
};

// The countdown object the race controller holds; it has no behaviour of its own.
class CountDown_Timer : public Component {
  ZV_COMPONENT(CountDown_Timer)
};

}  // namespace zv
