// Puts the cars of one race onto the track.
#pragma once

#include <vector>

#include "platform/engine/scene.h"

namespace zv {

class GameManager;
class WaypointPath;

class CarSpawner : public Component {
  ZV_COMPONENT(CarSpawner)
 public:
  std::vector<Ref<SceneObject>> ai_Pos;
  Ref<SceneObject> playerPos;
  Ref<WaypointPath> waypointsContainer;
  Ref<SceneObject> temp;
  int x = 1;  // running car number used in names and timer indices; never reset

  void GetWay_Point();
  void Spawn_Vehicles();
  void Go();

 private:
  // Spawn_Vehicles' steps: the AI cars on the first spawn points, the player's car on the last.
  void SpawnAiCars(GameManager& gm, SceneObject& group, int n);
  void SpawnPlayerCar(GameManager& gm);
};

}  // namespace zv
