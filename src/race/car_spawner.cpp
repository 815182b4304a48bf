/*
 * Looks up the raced level's object through the race controller, then copies car templates onto
 * that level's spawn points. Go() runs two steps in a fixed order: the waypoint path has to be
 * found first, because each AI car is handed it as it is created. Both steps use temp as scratch,
 * holding first the level object and then the child found under it. Missing scene parts are logged
 * and skipped, so a race may start with fewer cars. The controller's car lists and
 * playerCar_inScene are the result.
 */
#include "race/car_spawner.h"

#include <string>

#include "core/game_constants.h"
#include "core/object_names.h"
#include "platform/engine/engine.h"
#include "platform/log/log.h"
#include "platform/vehicle/vehicle.h"
#include "race/finish_line.h"
#include "race/game_manager.h"
#include "race/level_manager.h"
#include "race/minimap.h"
#include "race/race_clock.h"

namespace zv {

namespace {

// The level object being raced, or none (logged) when the race controller cannot name one.
SceneObject* ActiveLevel(const GameManager* gm) {
  if (!gm) {
    log::Error("CarSpawner: no race controller");
    return nullptr;
  }
  const LevelManager* lm = gm->levelManager.get();
  if (!lm) {
    log::Error("CarSpawner: the race controller has no level manager");
    return nullptr;
  }
  // The range tests come first so the indexing after them stays in bounds; an empty slot in the
  // list is refused as well.
  if (gm->temp_Level < 0 || gm->temp_Level >= static_cast<int>(lm->level.size()) || !lm->level[gm->temp_Level]) {
    log::Error("CarSpawner: no level object at index ", gm->temp_Level, " (the level manager holds ",
               lm->level.size(), ")");
    return nullptr;
  }
  return lm->level[static_cast<std::size_t>(gm->temp_Level)].get();
}

// Two AI cars copied from one template would share its driver: the later one takes the first driver
// of the line-up not yet racing (or, past five cars, its template's driver numbered).
void GiveOwnDriver(SceneObject& car, const GameManager& gm) {
  // A car without a Ranking has no driver name to clash, so it is left alone.
  Ranking* mine = car.GetComponent<Ranking>();
  if (!mine) return;
  auto taken = [&gm, &car](const std::string& name) {
    for (const Ref<SceneObject>& other : gm.ai_CarsIn_Scene)
      if (other && other.get() != &car)
        if (const Ranking* r = other->GetComponent<Ranking>(); r && r->playername == name) return true;
    return false;
  };
  if (!taken(mine->playername)) return;
  for (const Ref<SceneObject>& t : gm.car_AI)
    if (const Ranking* r = t ? t->GetComponent<Ranking>() : nullptr; r && !taken(r->playername)) {
      mine->playername = r->playername;
      return;
    }
  const std::string base = mine->playername;
  // Numbering starts at 2: with "A" and "A 2" already racing, the loop tries "A 2", finds it taken
  // and stops at "A 3".
  for (int n = 2; taken(mine->playername); ++n) mine->playername = base + " " + std::to_string(n);
}

}  // namespace

void CarSpawner::GetWay_Point() {
  temp = ActiveLevel(GameManager::instance);
  if (!temp) return;
  SceneObject* path = temp->FindChild(names::kWaypoints);
  if (!path) {
    log::Error("CarSpawner: level object \"", temp->name, "\" has no child \"Waypoints Container\"");
    return;
  }
  temp = path;
  waypointsContainer = path->GetComponent<WaypointPath>();
  if (!waypointsContainer)
    log::Error("CarSpawner: \"", path->Path(), "\" carries no WaypointPath; the AI cars will not drive");
}

void CarSpawner::Spawn_Vehicles() {
  GameManager* gm = GameManager::instance;
  temp = ActiveLevel(gm);
  if (!temp) return;
  SceneObject* group = temp->FindChild(names::kSpawnPoints);
  if (!group) {
    log::Error("CarSpawner: level object \"", temp->name, "\" has no child \"Transforms\"; no car spawned");
    return;
  }
  temp = group;
  if (group->childCount() == 0) {
    log::Error("CarSpawner: \"", group->Path(), "\" has no spawn points; no car spawned");
    return;
  }
  // A negative count becomes 0 here, before the casts to size_t below would turn it into a huge
  // one.
  const int n = gm->totalAiCars < 0 ? 0 : gm->totalAiCars;
  ai_Pos.assign(static_cast<std::size_t>(n), nullptr);
  playerPos = group->GetChild(group->childCount() - 1);
  // Emptied before spawning because GiveOwnDriver compares names against this list.
  gm->ai_CarsIn_Scene.clear();
  gm->ai_CarsIn_Scene.reserve(static_cast<std::size_t>(n));
  SpawnAiCars(*gm, *group, n);
  SpawnPlayerCar(*gm);
  // Has to follow SpawnPlayerCar, which sets playerCar_inScene. The player's car joins
  // allCarsInScene behind this race's AI cars.
  if (MiniMap* map = gm->miniMap.get()) map->SetTarget(gm->playerCar_inScene.get());
  if (SceneObject* car = gm->playerCar_inScene.get()) gm->allCarsInScene.emplace_back(car);
}

void CarSpawner::SpawnAiCars(GameManager& gm, SceneObject& group, int n) {
  Engine& engine = Engine::Current();
  if (n > 0 && gm.car_AI.empty()) log::Error("CarSpawner: no AI car templates; no AI car spawned");
  for (int i = 0; i < n && !gm.car_AI.empty(); ++i) {
    if (static_cast<std::size_t>(i) >= group.childCount()) {
      log::Error("CarSpawner: \"", group.Path(), "\" has no spawn point ", i, " for AI car ", i + 1, "; skipped");
      continue;
    }
    SceneObject* point = group.GetChild(static_cast<std::size_t>(i));
    ai_Pos[static_cast<std::size_t>(i)] = point;
    // Drawn afresh for each car, so one template can come up twice; GiveOwnDriver then separates
    // the names.
    const int k = Random::Range(0, static_cast<int>(gm.car_AI.size()));
    const SceneObject* tmpl = gm.car_AI[static_cast<std::size_t>(k)].get();
    if (!tmpl) {
      log::Error("CarSpawner: AI car template ", k, " is missing; spawn point ", i, " left empty");
      continue;
    }
    SceneObject* car = engine.Instantiate(*tmpl, point->position(), point->rotation());
    // Timer indices count from 0 and names from 1: x = 1 gives index 0 and "Player 1".
    if (auto* timer = car->GetComponent<Timer>())
      timer->carindex = x - 1;
    car->name = "Player " + std::to_string(x);
    GiveOwnDriver(*car, gm);
    if (auto* ai = car->GetComponent<AiDriver>())
      ai->waypointPath = waypointsContainer;
    else
      log::Error("CarSpawner: AI car template ", k, " carries no AiDriver");
    gm.ai_CarsIn_Scene.emplace_back(car);
    gm.allCarsInScene.emplace_back(car);
    // Advances only after a car was really made, so a skipped spawn point leaves no gap in the
    // numbers.
    ++x;
  }
}

// The chosen car on the last spawn point, with the start label over it.
void CarSpawner::SpawnPlayerCar(GameManager& gm) {
  Engine& engine = Engine::Current();
  // Relies on Spawn_Vehicles having set playerPos, which it does only when the group has at least
  // one child.
  SceneObject* spot = playerPos.get();
  const int chosen = GameConstants::currentCar;
  const SceneObject* playerTmpl = nullptr;
  if (chosen >= 0 && chosen < static_cast<int>(gm.playerCars.size())) playerTmpl = gm.playerCars[chosen].get();
  if (!playerTmpl) {
    log::Error("CarSpawner: no player car template ", chosen, " (", gm.playerCars.size(),
               " templates); the race has no player car");
  } else {
    SceneObject* car = engine.Instantiate(*playerTmpl, spot->position(), spot->rotation());
    gm.playerCar_inScene = car;
    // Takes the number after the last AI car without advancing x: after four AI cars in a first
    // race this is "Player 5".
    car->name = "Player " + std::to_string(x);
  }

  // Placed even when no player car could be made.
  if (const SceneObject* label = gm._3dText.get())
    engine.Instantiate(*label, spot->position(), spot->rotation());
  else
    log::Error("CarSpawner: the race controller has no start label template (_3dText)");
}

// Spawning goes ahead even if the waypoint lookup failed; the AI cars then get whatever
// waypointsContainer holds.
void CarSpawner::Go() {
  GetWay_Point();
  Spawn_Vehicles();
}

}  // namespace zv
