/*
 * Runs the car spawner on a hand-built level and checks which cars it makes, where they stand and
 * how they are registered. Build fills a GameManager with templates and settings; Go then reads
 * them, copies cars onto the level's spawn points and writes the results to the manager's lists,
 * which the tests inspect. A test may call Build several times, each time with a new scene. The
 * game constants, the manager instance and the log sink are global, so TearDown puts them back.
 */
#include "race/car_spawner.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/game_constants.h"
#include "core/object_names.h"
#include "core/tags.h"
#include "platform/log/log.h"
#include "platform/vehicle/vehicle.h"
#include "car_fixtures.h"
#include "race/finish_line.h"
#include "race/level_manager.h"
#include "race/minimap.h"
#include "race/race_clock.h"

using namespace zv;
using zv::testing::FakeRaceController;
using zv::testing::LoadNow;

namespace {

// These names mark the templates' first child, so a spawned car can be traced back to the template
// it was copied from.
constexpr const auto& kAiNames = names::kAiCarIdentities;

// The defaults make a sound race: four AI cars and the player on five points. A test overrides
// only the fields it is about.
struct Grid {
  int aiCars = 4;
  int spawnPoints = 5;
  bool withPath = true;
  bool withSpawnGroup = true;
  int currentCar = 1;
};

// Level object 1 of two with a waypoint path and a spawn-point group (point k at x = 10 k, heading 90),
// five AI templates and two player templates on a race controller that is not live.
struct SpawnerTest : ::testing::Test {
  Engine engine;
  std::unique_ptr<FakeRaceController> race;
  GameManager* gm = nullptr;
  CarSpawner* spawner = nullptr;
  SceneObject* level = nullptr;
  SceneObject* group = nullptr;
  WaypointPath* path = nullptr;
  MiniMap* map = nullptr;
  std::vector<std::string> errors;

  void Build(const Grid& g) {
    GameConstants::Reset();
    GameConstants::currentCar = g.currentCar;
    // Dropped before the reload, so GameManager::instance does not point into the old scene while
    // the new one is built.
    race.reset();
    LoadNow(engine, [&](Scene& s) {
      auto* lm = s.CreateObject("Level Manager")->AddComponent<LevelManager>();
      for (int i = 0; i < 2; ++i) {
        SceneObject* l = s.CreateObject("Level " + std::to_string(i));
        l->SetActive(i == 1);
        lm->level.emplace_back(l);
      }
      level = lm->level[1].get();
      if (g.withPath) {
        SceneObject* p = level->CreateChild(names::kWaypoints);
        path = p->AddComponent<WaypointPath>();
        p->CreateChild("W0")->localPosition = Vec3(0, 0, 50);
      }
      if (g.withSpawnGroup) {
        group = level->CreateChild(names::kSpawnPoints);
        for (int k = 0; k < g.spawnPoints; ++k) {
          SceneObject* pt = group->CreateChild("Spawn " + std::to_string(k));
          pt->localPosition = Vec3(10.0f * k, 0, 0);
          pt->localRotation = EulerDeg(0, 90);
        }
      }
      spawner = s.CreateObject("Car Spawner")->AddComponent<CarSpawner>();
      map = s.CreateObject("MiniMap")->AddComponent<MiniMap>();
      race = std::make_unique<FakeRaceController>(s);
      gm = race->gm;
      gm->levelManager = lm;
      gm->temp_Level = 1;
      gm->totalAiCars = g.aiCars;
      gm->miniMap = map;
      for (const char* n : kAiNames) {
        SceneObject* t = s.CreateTemplate(std::string("AI ") + n);
        t->tag = tags::kAiCar;
        t->CreateChild(n);
        // No spawn index in these tests reaches 42, so a car that keeps this value shows that the
        // spawner did not number it.
        t->AddComponent<Timer>()->carindex = 42;
        t->AddComponent<AiDriver>();
        auto* r = t->AddComponent<Ranking>();
        r->playername = std::string("Driver of the ") + n;
        r->carname = n;
        gm->car_AI.emplace_back(t);
      }
      for (int k = 0; k < 2; ++k) {
        SceneObject* t = s.CreateTemplate("Player car " + std::to_string(k));
        t->tag = tags::kPlayer;
        t->CreateChild(names::kPlayerIdentity);
        // Differs from any index the spawner would give here, so the tests can see that the
        // player's row is left alone.
        t->AddComponent<Timer>()->carindex = 7;
        t->AddComponent<AiDriver>()->SetEnabled(false);
        gm->playerCars.emplace_back(t);
      }
      SceneObject* label = s.CreateTemplate("3D Text");
      label->CreateChild("Text 1");
      gm->_3dText = label;
    });
    // Only errors are collected. The sink stays in place over later Builds, so a test that builds
    // repeatedly must clear the list after Build to drop what loading logged.
    log::SetSink([this](log::Level lv, std::string_view l) {
      if (lv == log::Level::Error) errors.emplace_back(l);
    });
  }
  void TearDown() override {
    // The sink captures the fixture, so it has to be removed before the fixture is destroyed.
    log::SetSink(nullptr);
    race.reset();
    GameConstants::Reset();
  }
  // Valid only after a Build with a spawn-point group.
  SceneObject* Point(int k) const { return group->GetChild(static_cast<std::size_t>(k)); }
  static std::string Names(const std::vector<Ref<SceneObject>>& cars) {
    std::string s;
    for (auto& c : cars) s += (s.empty() ? "" : ",") + (c ? c->name : std::string("<none>"));
    return s;
  }
  // Searches the scene's roots for copies of the start label, so a label spawned twice would be
  // counted twice.
  std::vector<SceneObject*> Labels() const {
    std::vector<SceneObject*> out;
    for (std::size_t i = 0; i < engine.activeScene()->rootCount(); ++i)
      if (engine.activeScene()->GetRoot(i)->name == "3D Text") out.push_back(engine.activeScene()->GetRoot(i));
    return out;
  }
};

bool SamePose(const SceneObject* a, const SceneObject* b) {
  // A quaternion and its negative are the same rotation, hence the absolute value of the dot
  // product.
  return glm::distance(a->position(), b->position()) < 1e-5f && std::abs(glm::dot(a->rotation(), b->rotation())) > 1 - 1e-6f;
}

}  // namespace

TEST_F(SpawnerTest, NoAiCars) {
  Build({.aiCars = 0, .spawnPoints = 1});
  spawner->Go();
  EXPECT_TRUE(gm->ai_CarsIn_Scene.empty());
  ASSERT_TRUE(gm->playerCar_inScene);
  // Numbering starts at 1 and AI cars come first, so without them the player is number 1.
  EXPECT_EQ(gm->playerCar_inScene->name, "Player 1");
  EXPECT_EQ(Names(gm->allCarsInScene), "Player 1");
  EXPECT_TRUE(SamePose(gm->playerCar_inScene.get(), Point(0)));
  EXPECT_TRUE(errors.empty());
}

TEST_F(SpawnerTest, SpawnPointCounts) {
  struct Case {
    const char* what;
    int points;
    int playerOn;  // spawn point index
  };
  // The player takes the last point: index 4 of 5, or 6 of 7 with points 4 and 5 left empty. With
  // only 4 points that is index 3, where the fourth AI car already stands.
  for (const Case c : {Case{"exactly N+1: the player on the last", 5, 4}, Case{"more: the spare points stay empty", 7, 6},
                       Case{"exactly N: the player on the last AI car's point", 4, 3}}) {
    SCOPED_TRACE(c.what);
    Build({.aiCars = 4, .spawnPoints = c.points});
    spawner->Go();
    ASSERT_EQ(gm->ai_CarsIn_Scene.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(SamePose(gm->ai_CarsIn_Scene[i].get(), Point(i))) << i;
    EXPECT_TRUE(SamePose(gm->playerCar_inScene.get(), Point(c.playerOn)));
    EXPECT_EQ(spawner->playerPos.get(), Point(c.points - 1));
    ASSERT_EQ(Labels().size(), 1u);
    EXPECT_TRUE(SamePose(Labels()[0], Point(c.playerOn))) << "the start label stands at the player's start";
    EXPECT_TRUE(errors.empty());
  }
}

TEST_F(SpawnerTest, NamesTimersPathsAndRegistrationFollowSpawnOrder) {
  Build({.aiCars = 4, .spawnPoints = 5, .currentCar = 1});
  spawner->Go();
  EXPECT_EQ(Names(gm->ai_CarsIn_Scene), "Player 1,Player 2,Player 3,Player 4");
  EXPECT_EQ(Names(gm->allCarsInScene), "Player 1,Player 2,Player 3,Player 4,Player 5");
  for (int i = 0; i < 4; ++i) {
    SceneObject* car = gm->ai_CarsIn_Scene[i].get();
    // The timer's row counts from 0 while the name counts from 1, so "Player 1" has row 0.
    EXPECT_EQ(car->GetComponent<Timer>()->carindex, i);
    EXPECT_EQ(car->GetComponent<AiDriver>()->waypointPath.get(), path);
    EXPECT_EQ(spawner->ai_Pos[i].get(), Point(i));
  }
  SceneObject* player = gm->playerCar_inScene.get();
  EXPECT_EQ(player->GetComponent<Timer>()->carindex, 7) << "the player's car keeps its template's row";
  EXPECT_EQ(player->GetChild(0)->name, names::kPlayerIdentity);
  EXPECT_EQ(player->tag, tags::kPlayer);
  EXPECT_EQ(map->target.get(), player);
  EXPECT_EQ(spawner->waypointsContainer.get(), path);
  EXPECT_EQ(spawner->x, 5) << "x ends on the player's number";
}

TEST_F(SpawnerTest, TemplatesArePickedIndependentlyFromTheSharedGenerator) {
  // The same seed picks the same templates; some seed repeats a template within one race.
  bool sawRepeat = false;
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    Build({.aiCars = 4, .spawnPoints = 5});
    engine.SeedRandom(seed);
    std::vector<std::string> want;
    // Repeats the draws the spawner is expected to make. The lists agree only if it picks once per
    // car, in spawn order, with no other draw from the generator in between.
    for (int i = 0; i < 4; ++i) want.push_back(kAiNames[engine.RandomRange(0, 5)]);
    // The draws above used up part of the sequence, so the generator is seeded again before the
    // spawner runs.
    engine.SeedRandom(seed);
    spawner->Go();
    std::vector<std::string> got;
    for (auto& car : gm->ai_CarsIn_Scene) got.push_back(car->GetChild(0)->name);
    EXPECT_EQ(got, want);
    // A set drops duplicates, so it is smaller than the list exactly when a template was picked
    // twice.
    sawRepeat = sawRepeat || std::set<std::string>(got.begin(), got.end()).size() < got.size();
  }
  EXPECT_TRUE(sawRepeat);
}

TEST_F(SpawnerTest, ASecondSpawnKeepsCounting) {
  Build({.aiCars = 2, .spawnPoints = 3});
  spawner->Go();
  spawner->Spawn_Vehicles();
  // The first spawn ended on the player as number 3, and the second resumes from that same number,
  // so "Player 3" occurs twice. The AI list is started afresh, while the list of all cars grows to
  // six.
  EXPECT_EQ(Names(gm->ai_CarsIn_Scene), "Player 3,Player 4");
  EXPECT_EQ(Names(gm->allCarsInScene), "Player 1,Player 2,Player 3,Player 3,Player 4,Player 5");
}

TEST_F(SpawnerTest, BrokenContentIsLoggedAndSkipped) {
  struct Case {
    const char* what;
    Grid grid;
    const char* errorMentions;
    std::size_t aiCars;
    bool playerCar;
  };
  // Faults stop only what depends on them: without a path the cars still spawn, with two points
  // only two of the four AI cars do, and a bad player index costs the player's car alone.
  const std::vector<Case> cases = {
      {"no waypoint path", {.withPath = false}, "Waypoints Container", 4, true},
      {"no spawn-point group", {.withSpawnGroup = false}, "Transforms", 0, false},
      {"too few spawn points", {.aiCars = 4, .spawnPoints = 2}, "no spawn point 2", 2, true},
      {"player car index out of range", {.currentCar = 9}, "no player car template 9", 4, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    errors.clear();
    Build(c.grid);
    // The sink of the previous case is still active during Build, so errors from loading are
    // dropped before Go is judged.
    errors.clear();
    spawner->Go();
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find(c.errorMentions), std::string::npos) << errors[0];
    EXPECT_EQ(gm->ai_CarsIn_Scene.size(), c.aiCars);
    EXPECT_EQ(static_cast<bool>(gm->playerCar_inScene), c.playerCar);
    // A car that could not be made must not leave an empty entry behind.
    for (auto& car : gm->allCarsInScene) EXPECT_TRUE(car);
  }
}

// Two AI cars copied from one template still have drivers of their own: the later copy takes a driver of
// the line-up not racing yet, so that the results table never lists one name twice.
TEST_F(SpawnerTest, EveryAiCarHasItsOwnDriver) {
  // The same seeds and grid as in the template test, where at least one seed repeats a template,
  // so the shared-template case does occur here.
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    Build({.aiCars = 4, .spawnPoints = 5});
    engine.SeedRandom(seed);
    spawner->Go();
    std::set<std::string> drivers;
    for (auto& car : gm->ai_CarsIn_Scene) {
      const Ranking* r = car->GetComponent<Ranking>();
      ASSERT_NE(r, nullptr);
      // Only the driver is exchanged; the car name must still match the template's child.
      EXPECT_EQ(r->carname, car->GetChild(0)->name) << "the car keeps its own make";
      drivers.insert(r->playername);
    }
    EXPECT_EQ(drivers.size(), 4u);
    // Renaming must touch the copy alone. A changed template would pass the wrong driver on to
    // later races.
    for (std::size_t i = 0; i < gm->car_AI.size(); ++i)
      EXPECT_EQ(gm->car_AI[i]->GetComponent<Ranking>()->playername, std::string("Driver of the ") + kAiNames[i])
          << "the templates keep their drivers";
  }
  // More cars than drivers: numbered.
  Build({.aiCars = 7, .spawnPoints = 8});
  engine.SeedRandom(3);
  spawner->Go();
  std::set<std::string> drivers;
  for (auto& car : gm->ai_CarsIn_Scene) drivers.insert(car->GetComponent<Ranking>()->playername);
  // Seven cars share five driver names, so two must be told apart by number; only the distinctness
  // is checked, not the form of the name.
  EXPECT_EQ(drivers.size(), 7u);
}
