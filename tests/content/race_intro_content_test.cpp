// The standings and intro content of the race scene, in the real "GamePlay" scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "content/scenes.h"
#include "core/game_constants.h"
#include "core/scene_names.h"
#include "platform/camera/camera.h"
#include "platform/engine/engine.h"
#include "platform/log/log.h"
#include "platform/prefs/prefs_store.h"
#include "platform/ui/widgets.h"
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

  // The prefs store and the race constants must be in place before the engine exists and the scene
  // loads, since the scene is built from them.
  void Load(RaceType type, int level) {
    Prefs::Use(store.get());
    log::SetEchoToStderr(false);
    GameConstants::raceType = type;
    GameConstants::currentMode = ModeNumber(type);
    GameConstants::currentLevel = level;
    GameConstants::currentCar = 0;
    // Four rivals and the player make five cars, the number the standings test counts on.
    GameConstants::TotalAi_Cars = 4;
    engine = std::make_unique<Engine>();
    RegisterGameScenes(*engine);
    engine->LoadSceneNow(engine->BuildIndexOf(scenes::kGamePlay));
    gm = GameManager::instance;
    ASSERT_TRUE(gm);
  }
  // The engine goes first, while the store and constants it runs on are still there. One test also
  // calls this between levels, so a second call must do no harm: resetting an empty engine pointer
  // does nothing.
  void TearDown() override {
    engine.reset();
    Prefs::Use(nullptr);
    log::SetEchoToStderr(true);
    GameConstants::Reset();
  }
  // Gives nullptr when the Intro object or its player is missing, so callers assert on the result
  // first.
  TimelinePlayer* Timeline() const {
    SceneObject* intro = engine->FindPath("Intro");
    return intro ? intro->GetComponent<TimelinePlayer>() : nullptr;
  }
  // Takes a point on the engine's clock, not a duration, and does nothing if that time has passed.
  // The small tolerance keeps rounding from adding a frame. It can overshoot by up to one frame,
  // about 0.017 s, so the tests below stay clear of a cue by more than that.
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
  // The rfind call at position 0 is a prefix test; other cues on the timeline are left out of the
  // comparison.
  for (const auto& c : tl->cues)
    if (c.name.rfind("CountDown", 0) == 0 || c.name == "Go") countdown.emplace_back(c.time, c.name);
  // The order counts too: at 5.8 s the label cue must come before the one that starts the race.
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
  // Only the start of the line is compared; what follows the name may vary.
  EXPECT_EQ(lines[0]->text.rfind("1 . Player ", 0), 0u) << lines[0]->text;
}

TEST_F(RaceIntroContentTest, TheIntroAimsAtThePlayersCarAndHandsOverAtGo) {
  Load(RaceType::Race, 0);
  engine->Frame(1.0f / 60);
  SceneObject* player = gm->playerCar_inScene.get();
  ASSERT_TRUE(player);
  // Gathers the matching roots instead of stopping at the first, so that a duplicate start label
  // is noticed.
  std::vector<SceneObject*> labels;
  for (std::size_t i = 0; i < engine->activeScene()->rootCount(); ++i)
    if (engine->activeScene()->GetRoot(i)->name == "3D Text") labels.push_back(engine->activeScene()->GetRoot(i));
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_LT(glm::distance(labels[0]->position(), gm->carSpawner->playerPos->position()), 1e-4f);

  auto* script = engine->FindPath("Intro")->GetComponent<TimeLineScript>();
  RunUntil(1.1);
  for (const Ref<VirtualCamera>* c : {&script->cam1, &script->cam2, &script->cam3})
    EXPECT_EQ((*c)->lookAt.get(), player);
  // The Go cue is at 5.8 s. Checking at 5.7 and again at 5.9 pins the handover to it: nobody can
  // drive before, and player and rivals are released together.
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

namespace {

// Whether segments p-q and a-b cross, seen from above (x,z).
bool Crosses(Vec2 p, Vec2 q, Vec2 a, Vec2 b) {
  // Twice the signed area of a triangle: its sign tells on which side of the line o-u the point v
  // lies.
  auto side = [](Vec2 o, Vec2 u, Vec2 v) { return (u.x - o.x) * (v.y - o.y) - (u.y - o.y) * (v.x - o.x); };
  const float d1 = side(a, b, p), d2 = side(a, b, q), d3 = side(p, q, a), d4 = side(p, q, b);
  // Both segments must have their ends on opposite sides of the other. For (0,0)-(2,0) and
  // (1,-1)-(1,1) the values are 2, -2, -2 and 2, so they cross. Zero counts as not positive, so a
  // mere touch may go either way.
  return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0));
}

float DistanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 e = b - a;
  const float len2 = glm::dot(e, e);
  // The projection is clamped to the segment's ends, and a segment of no length falls back to a.
  // With a = (0,0), b = (4,0) and p = (6,0), 24 / 16 = 1.5 becomes 1 and the distance is 2.
  const float t = len2 > 0 ? std::clamp(glm::dot(p - a, e) / len2, 0.0f, 1.0f) : 0.0f;
  return glm::length(p - (a + e * t));
}

// The level is the index within its mode, not the number of the level object: index 2 of the
// championship races level 19.
struct RacedLevel {
  RaceType type;
  int level;
  const char* name;
};

}  // namespace

// Every track the game races: the intro's shots see the player's car with no barrier in between, and
// none stands so close to a barrier that its view clips into it.
TEST_F(RaceIntroContentTest, TheIntroShotsSeeTheCarPastNoBarrierOnEveryRacedLevel) {
  const RacedLevel levels[] = {{RaceType::Race, 0, "level 0"}, {RaceType::Race, 1, "level 1"},
                               {RaceType::Race, 2, "level 2"}, {RaceType::Race, 3, "level 3"},
                               {RaceType::Race, 4, "level 4"}, {RaceType::Race, 5, "level 5"},
                               {RaceType::ChampionLeague, 2, "level 19 (championship)"}};
  for (const RacedLevel& l : levels) {
    SCOPED_TRACE(l.name);
    Load(l.type, l.level);
    engine->Frame(1.0f / 60);
    engine->Frame(1.0f / 60);
    SceneObject* car = gm->playerCar_inScene.get();
    ASSERT_TRUE(car);
    SceneObject* rig = engine->FindPath("Intro/Grid Shots");
    ASSERT_TRUE(rig);
    ASSERT_TRUE(rig->GetComponent<IntroRig>()->placed);
    const std::vector<WallSegment> walls = ActiveWallSegments(*engine);
    ASSERT_FALSE(walls.empty()) << "every raced level has barriers";
    // Barriers are compared as seen from above, so height is dropped for the car and the cameras
    // alike.
    const Vec2 aim(car->position().x, car->position().z);
    int shots = 0;
    for (std::size_t i = 0; i < rig->childCount(); ++i) {
      SceneObject* shot = rig->GetChild(i);
      // The rig may hold children that are not cameras; they are skipped, and the count below
      // makes sure that three shots were really checked.
      if (!shot->GetComponent<VirtualCamera>()) continue;
      ++shots;
      const Vec2 eye(shot->position().x, shot->position().z);
      EXPECT_GT(glm::length(shot->position() - car->position()), 2.0f) << shot->name << " is not inside the car";
      for (const WallSegment& w : walls) {
        EXPECT_FALSE(Crosses(aim, eye, w.a, w.b)) << shot->name << " sees the car through a barrier";
        EXPECT_GT(DistanceToSegment(eye, w.a, w.b), 0.9f) << shot->name << " stands against a barrier";
      }
    }
    EXPECT_EQ(shots, 3);
    // Ends this level before the next Load. Assigning a new engine there would otherwise build it
    // while the old one was still alive.
    TearDown();
  }
}

TEST_F(RaceIntroContentTest, GoIsNotDrawnOverAnOpenPanel) {
  Load(RaceType::Race, 0);
  engine->Frame(1.0f / 60);  // the spawner puts the start label at the player's slot
  SceneObject* label = nullptr;
  for (std::size_t i = 0; i < engine->activeScene()->rootCount(); ++i)
    if (engine->activeScene()->GetRoot(i)->name == "3D Text") label = engine->activeScene()->GetRoot(i);
  ASSERT_TRUE(label);
  auto* seq = label->GetComponent<_3DText>();
  ASSERT_TRUE(seq && seq->text3);
  // 0.7 s after Go, while the label is still up. The loop below adds only six frames, about 0.1 s.
  RunUntil(6.5);
  auto* go = seq->text3->GetComponent<TextLabel>();
  ASSERT_TRUE(go);
  ASSERT_EQ(go->text, "GO!");
  // Has to hold before a panel opens, or finding the label hidden later would prove nothing.
  ASSERT_TRUE(go->isActiveAndEnabled()) << "GO! shows once the race is on";
  struct Panel {
    const char* name;
    Ref<SceneObject>* panel;
  };
  const Panel panels[] = {{"pause", &gm->pause_UI}, {"settings", &gm->settings_UI}, {"loss", &gm->levelFail_UI}};
  for (const Panel& p : panels) {
    SCOPED_TRACE(p.name);
    ASSERT_TRUE(p.panel->get());
    // The panel is switched on directly and not through its button, and the label follows in the
    // next frame.
    p.panel->get()->SetActive(true);
    engine->Frame(1.0f / 60);
    EXPECT_FALSE(go->isActiveAndEnabled());
    p.panel->get()->SetActive(false);
    engine->Frame(1.0f / 60);
    EXPECT_TRUE(go->isActiveAndEnabled()) << "back once the panel closes";
  }
}

TEST_F(RaceIntroContentTest, WithoutGoTheRaceNeverStarts) {
  Load(RaceType::Time, 1);
  TimelinePlayer* tl = Timeline();
  ASSERT_TRUE(tl);
  // Removed after the load but before the first frame. The CountDownGo cue stays, so the test
  // shows that the label alone does not start the race.
  std::erase_if(tl->cues, [](const TimelinePlayer::Cue& c) { return c.name == "Go"; });
  engine->Frame(1.0f / 60);
  const float clock = gm->timeRemaining;
  // Far beyond 5.8 s, so a late start would be noticed as well.
  RunUntil(30.0);
  EXPECT_FALSE(gm->isGameStarted);
  EXPECT_FLOAT_EQ(gm->timeRemaining, clock) << "the race clock does not run";
  EXPECT_EQ(gm->_t, 0.0f);
  EXPECT_FALSE(gm->levelFail);
  EXPECT_FALSE(gm->playerCar_inScene->GetComponent<VehicleController>()->canControl);
  for (auto& car : gm->ai_CarsIn_Scene) EXPECT_FALSE(car->GetComponent<VehicleController>()->canControl);
}

// The start lights of the race screen light red with the cues three, two and one, go green with Go,
// and are gone a little after the start.
TEST_F(RaceIntroContentTest, TheStartLightsLightWithTheCountdownAndGoGreen) {
  Load(RaceType::Race, 0);
  SceneObject* row = engine->FindPath("Canvas/GamePlay UI/Start Lights");
  ASSERT_NE(row, nullptr);
  auto* lights = row->GetComponent<StartLights>();
  ASSERT_TRUE(lights);
  ASSERT_EQ(lights->lamps.size(), 3u);
  // Counts lamps by colour and wants exactly n, so one lit too early fails just like one lit too
  // late.
  auto red = [&](int n) {
    int count = 0;
    for (const Ref<Image>& l : lights->lamps) count += l->color.r > 0.9f && l->color.g < 0.3f;
    return count == n;
  };
  RunUntil(2.5);
  EXPECT_TRUE(red(0)) << "dark before the first cue";
  EXPECT_TRUE(row->activeInHierarchy());
  for (int n = 1; n <= 3; ++n) {
    // Gives 2.85, 3.85 and 4.85 s, each three frames after its cue.
    RunUntil(2.8 + n - 1 + 0.05);
    EXPECT_TRUE(red(n)) << n << " lit with its cue";
  }
  RunUntil(5.85);
  ASSERT_TRUE(GameManager::instance->isGameStarted);
  for (const Ref<Image>& l : lights->lamps) EXPECT_GT(l->color.g, 0.9f) << "green with Go";
  // Built from the component's own timings, so changing the fade does not break the test; 0.1 s is
  // the margin.
  RunUntil(5.8 + lights->fadeAfter + lights->fadeSeconds + 0.1);
  EXPECT_FALSE(row->activeInHierarchy()) << "gone once the race is under way";
}
