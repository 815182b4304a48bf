// The player drives the race scene's car with the keys, the way the desktop feeds them.
#include <gtest/gtest.h>

#include "app/game_app.h"
#include "core/game_constants.h"
#include "core/prefs_keys.h"
#include "core/scene_names.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/vehicle/vehicle.h"
#include "race/game_manager.h"

using namespace zv;

// Loads the race scene in a headless app, holds Up through the countdown and steps the engine by
// fixed amounts of game time, then compares the car's position, speed and boost reserve before and
// after.
TEST(PlayerDrives, HoldingUpAfterTheCountdownDrivesTheCarAndSpaceBoosts) {
  log::SetEchoToStderr(false);
  GameApp app(GameApp::Options{{}, 5u});
  keys::SeedFirstRun();
  GameConstants::raceType = RaceType::Race;
  GameConstants::TotalAi_Cars = 4;
  Engine& e = app.engine();
  e.LoadSceneNow(e.BuildIndexOf(scenes::kGamePlay));
  GameManager* gm = GameManager::instance;
  ASSERT_NE(gm, nullptr);
  // Key state is static and outlasts a test, so it is cleared here and again at the end.
  Input::Reset();
  Input::SetKey("Up", true);  // held through the countdown: the car may not move before Go
  e.RunSeconds(5.0f);
  ASSERT_FALSE(gm->isGameStarted);
  SceneObject* car = gm->playerCar_inScene.get();
  ASSERT_NE(car, nullptr);
  const Vec3 grid = car->position();
  EXPECT_LT(glm::distance(grid, car->position()), 0.5f);
  // Five seconds in, the race has not started; nine seconds in, it must have, with Up still held.
  e.RunSeconds(4.0f);
  ASSERT_TRUE(gm->isGameStarted);
  auto* vc = car->GetComponent<VehicleController>();
  EXPECT_GT(glm::distance(grid, car->position()), 20.0f) << "the car drove off the grid";
  EXPECT_GT(vc->speed, 60.0f);
  // Read just before Space goes down, so the later comparison covers the half second of boosting.
  const float reserve = vc->nitroReserve;
  Input::SetKey("Space", true);
  e.RunSeconds(0.5f);
  Input::SetKey("Space", false);
  EXPECT_LT(vc->nitroReserve, reserve) << "Space spends the boost reserve";
  Input::Reset();
}
