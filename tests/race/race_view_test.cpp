// The window's view of the race: filled from the race as it runs, and gone with its scene.
#include "race/race_view.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/game_app.h"
#include "core/game_constants.h"
#include "core/prefs_keys.h"
#include "core/scene_names.h"
#include "platform/engine/engine.h"
#include "platform/log/log.h"
#include "race/game_manager.h"
#include "race/race_readouts.h"

using namespace zv;

TEST(RaceView, FollowsTheRaceFromTheGridThroughAPauseAndGoesWithItsScene) {
  log::SetEchoToStderr(false);
  GameApp app(GameApp::Options{{}, 1});
  keys::SeedFirstRun();
  GameConstants::raceType = RaceType::CheckPoint;
  GameConstants::currentMode = ModeNumber(RaceType::CheckPoint);
  GameConstants::currentLevel = 0;
  // Four AI cars and the player's own give the five cars expected in the view below.
  GameConstants::TotalAi_Cars = 4;
  Engine& e = app.engine();
  EXPECT_EQ(LiveRaceView(), nullptr) << "no race before the race scene";
  e.LoadSceneNow(e.BuildIndexOf(scenes::kGamePlay));
  // One frame fills the view but is far too short for the countdown to end, so the cars are still
  // on the grid.
  e.Frame(1.0f / 60.0f);
  const RaceView* view = LiveRaceView();
  ASSERT_NE(view, nullptr);
  const GameManager* gm = GameManager::instance;
  ASSERT_NE(gm, nullptr);
  ASSERT_NE(gm->playerCar_inScene.get(), nullptr);
  EXPECT_FALSE(view->started) << "on the grid, before the countdown ends";
  EXPECT_EQ(view->player, gm->playerCar_inScene.get());
  ASSERT_EQ(view->cars.size(), gm->allCarsInScene.size());
  EXPECT_EQ(view->cars.size(), 5u);
  EXPECT_NE(std::find(view->cars.begin(), view->cars.end(), view->player), view->cars.end());
  ASSERT_NE(view->nextGate, nullptr) << "a checkpoint race has a gate to take";
  EXPECT_EQ(view->nextGate, NextGate(*gm));

  // Eight seconds outlast the countdown. The pointer taken before it is read again, so the view
  // must be updated in place.
  e.RunSeconds(8.0f);
  ASSERT_TRUE(gm->isGameStarted);
  EXPECT_TRUE(view->started);
  EXPECT_TRUE(view->driving);
  EXPECT_FALSE(view->paused);

  PauseRaceIfDriving();
  e.Frame(1.0f / 60.0f);
  EXPECT_TRUE(gm->pause_UI->activeSelf()) << "paused as the pause button pauses";
  EXPECT_TRUE(view->paused);
  EXPECT_FALSE(view->driving);
  // Pause is not a const method and gm points to const, hence the cast. As with pausing, the
  // change is looked for after a frame has run.
  const_cast<GameManager*>(gm)->Pause(false);
  e.Frame(1.0f / 60.0f);
  EXPECT_TRUE(view->driving);

  // From this load on the old view pointer must not be read; only LiveRaceView() tells whether
  // there is a view.
  e.LoadSceneNow(e.BuildIndexOf(scenes::kMenu));
  EXPECT_EQ(LiveRaceView(), nullptr) << "the view goes with the race scene";
}
