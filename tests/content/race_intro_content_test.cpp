// The standings and intro content of the race scene, in the real "GamePlay" scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "content/scenes.h"
#include "core/game_constants.h"
#include "platform/camera/camera.h"
#include "platform/engine/engine.h"
#include "platform/log/log.h"
#include "platform/prefs/prefs_store.h"
#include "platform/vehicle/vehicle.h"
#include "presentation/race_intro.h"
#include "race/car_spawner.h"
#include "race/game_manager.h"
#include "race/standings.h"

using namespace zv;

namespace {

struct RaceIntroContentTest : ::testing::Test {
  std::unique_ptr<PrefsStore> store = PrefsStore::InMemory();
  std::unique_ptr<Engine> engine;
  GameManager* gm = nullptr;

  void Load(RaceType type, int level) {
    Prefs::Use(store.get());
    log::SetEchoToStderr(false);
    GameConstants::raceType = type;
    GameConstants::currentMode = ModeNumber(type);
    GameConstants::currentLevel = level;
    GameConstants::currentCar = 0;
    GameConstants::TotalAi_Cars = 4;
    engine = std::make_unique<Engine>();
    RegisterGameScenes(*engine);
    engine->LoadSceneNow(engine->BuildIndexOf("GamePlay"));
    gm = GameManager::instance;
    ASSERT_TRUE(gm);
  }
  void TearDown() override {
    engine.reset();
    Prefs::Use(nullptr);
    log::SetEchoToStderr(true);
    GameConstants::Reset();
  }
  TimelinePlayer* Timeline() const {
    SceneObject* intro = engine->FindPath("Intro");
    return intro ? intro->GetComponent<TimelinePlayer>() : nullptr;
  }
  void RunUntil(double t) {
    while (engine->time() + 1e-6 < t) engine->Frame(1.0f / 60);
  }
};

}  // namespace

TEST_F(RaceIntroContentTest, TheTimelineCallsTheCountdownThenGo) {
  Load(RaceType::Race, 0);
  TimelinePlayer* tl = Timeline();
  ASSERT_TRUE(tl);
  std::vector<std::pair<float, std::string>> countdown;
  for (const auto& c : tl->cues)
    if (c.name.rfind("CountDown", 0) == 0 || c.name == "Go") countdown.emplace_back(c.time, c.name);
  EXPECT_EQ(countdown, (std::vector<std::pair<float, std::string>>{
                           {2.8f, "CountDown3"}, {3.8f, "CountDown2"}, {4.8f, "CountDown1"}, {5.8f, "CountDownGo"},
                           {5.8f, "Go"}}));
}

TEST_F(RaceIntroContentTest, StandingsPanelAndProgressLineOfTheRacedLevel) {
  Load(RaceType::Race, 2);
  engine->Frame(1.0f / 60);
  ASSERT_TRUE(WaypointsManager::instance);
  EXPECT_EQ(WaypointsManager::instance->gameObject().Path(), "Levels/Level 2/Rank Waypoints");
  EXPECT_GT(WaypointsManager::instance->waypoints.size(), 2u);
  ASSERT_TRUE(RankManager::instance);
  const auto& lines = RankManager::instance->txtRanks;
  ASSERT_EQ(lines.size(), 6u);
  for (std::size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(lines[i]->gameObject().activeSelf(), i < 5) << "one line per car, line " << i;
  engine->Frame(1.0f / 60);
  EXPECT_EQ(lines[0]->text.rfind("1 . Player ", 0), 0u) << lines[0]->text;
}

TEST_F(RaceIntroContentTest, TheIntroAimsAtThePlayersCarAndHandsOverAtGo) {
  Load(RaceType::Race, 0);
  engine->Frame(1.0f / 60);
  SceneObject* player = gm->playerCar_inScene.get();
  ASSERT_TRUE(player);
  std::vector<SceneObject*> labels;
  for (std::size_t i = 0; i < engine->activeScene()->rootCount(); ++i)
    if (engine->activeScene()->GetRoot(i)->name == "3D Text") labels.push_back(engine->activeScene()->GetRoot(i));
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_LT(glm::distance(labels[0]->position(), gm->carSpawner->playerPos->position()), 1e-4f);

  auto* script = engine->FindPath("Intro")->GetComponent<TimeLineScript>();
  RunUntil(1.1);
  for (const Ref<VirtualCamera>* c : {&script->cam1, &script->cam2, &script->cam3})
    EXPECT_EQ((*c)->lookAt.get(), player);
  RunUntil(5.7);
  EXPECT_FALSE(gm->isGameStarted);
  EXPECT_FALSE(player->GetComponent<VehicleController>()->canControl);
  RunUntil(5.9);
  EXPECT_TRUE(gm->isGameStarted);
  EXPECT_TRUE(player->GetComponent<VehicleController>()->canControl);
  for (auto& car : gm->ai_CarsIn_Scene) EXPECT_TRUE(car->GetComponent<VehicleController>()->canControl);
  EXPECT_FALSE(engine->FindPath("Intro")->activeSelf());
  EXPECT_FALSE(engine->FindPath("Intro Camera")->activeSelf());
  ASSERT_TRUE(VehicleCamera::instance);
  EXPECT_EQ(VehicleCamera::instance->target.get(), player);
}

TEST_F(RaceIntroContentTest, WithoutGoTheRaceNeverStarts) {
  Load(RaceType::Time, 1);
  TimelinePlayer* tl = Timeline();
  ASSERT_TRUE(tl);
  std::erase_if(tl->cues, [](const TimelinePlayer::Cue& c) { return c.name == "Go"; });
  engine->Frame(1.0f / 60);
  const float clock = gm->timeRemaining;
  RunUntil(30.0);
  EXPECT_FALSE(gm->isGameStarted);
  EXPECT_FLOAT_EQ(gm->timeRemaining, clock) << "the race clock does not run";
  EXPECT_EQ(gm->_t, 0.0f);
  EXPECT_FALSE(gm->levelFail);
  EXPECT_FALSE(gm->playerCar_inScene->GetComponent<VehicleController>()->canControl);
  for (auto& car : gm->ai_CarsIn_Scene) EXPECT_FALSE(car->GetComponent<VehicleController>()->canControl);
}
