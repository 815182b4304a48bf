/*
 * Runs the race controller inside a real engine, with a race scene just large enough for its
 * start, displays, buttons, pausing and scene changes. Load() sets the global race choices, loads
 * the scene and runs one frame, in which the controller starts; Go() then stands in for the end of
 * the countdown. Tests change the controller or the cars, advance frames by a fixed step and read
 * the results from the scene, the sound manager, the analytics events or the key store. Much of
 * this state is global, so the fixture resets it before each test and detaches it afterwards in a
 * set order.
 */
#include "race/game_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "audio/sound_manager.h"
#include "content/scenes.h"
#include "content/sound_content.h"
#include "core/game_constants.h"
#include "core/object_names.h"
#include "core/scene_names.h"
#include "core/tags.h"
#include "platform/analytics/analytics.h"
#include "platform/engine/engine.h"
#include "platform/prefs/prefs_store.h"
#include "race/car_spawner.h"
#include "race/checkpoints.h"
#include "race/level_manager.h"
#include "race/minimap.h"
#include "race/player_script.h"
#include "services/ads_manager.h"
#include "../support/game_scenes_fixture.h"

using namespace zv;

namespace {

// Notes, when its level object comes on, how far the controller's start has got.
class StartProbe : public Component {
  ZV_COMPONENT(StartProbe)
 public:
  // The defaults are the opposite of what the order test expects, for example a time scale of -1
  // and a known container. A probe that never ran therefore cannot pass by accident.
  bool seen = false;
  std::size_t analyticsEvents = 0;
  float timeScale = -1;
  bool cameraScheduled = false;
  RaceType raceType = RaceType::Race;
  bool containerKnown = true, playerSpawned = true;
  // Runs while the controller is activating the level, in the middle of its start, so the copied
  // values show which steps came before activation. It needs GameManager::instance to be set
  // already.
  void OnEnable() override {
    GameManager* gm = GameManager::instance;
    seen = true;
    analyticsEvents = Analytics::Events().size();
    timeScale = Time::timeScale();
    // The scheduled call is found by its name, so this text must match the one the controller
    // schedules with.
    cameraScheduled = gm->IsInvoking("VektaCameraEnable");
    raceType = gm->raceType;
    containerKnown = static_cast<bool>(gm->checkPointsContainer);
    playerSpawned = static_cast<bool>(gm->playerCar_inScene);
  }
};

// Championship races can choose level object 19, so the scene needs at least 20 levels.
constexpr int kLevels = 20;

// A small race scene: the controller with 20 levels (each with a path, five grid slots and one
// checkpoint), the HUD objects the controller drives, one player and one AI car template.
void BuildRace(Scene& s) {
  BuildSoundManager(s);
  // Built only when none exists, so a test that loads the race repeatedly does not add another
  // beside a living one.
  if (!AdsManager::Instance) BuildAdsManager(s);
  SceneObject* root = s.CreateObject("GameManager");
  auto* gm = root->AddComponent<GameManager>();
  auto* lm = root->AddComponent<LevelManager>();
  gm->levelManager = lm;
  gm->carSpawner = root->AddComponent<CarSpawner>();
  gm->miniMap = root->AddComponent<MiniMap>();

  for (int i = 0; i < kLevels; ++i) {
    SceneObject* level = s.CreateObject("Level " + std::to_string(i));
    // Levels are switched off before the probe is added below. Otherwise the probe could run while
    // the scene is still being built and record values from before the controller's start.
    level->SetActive(false);
    level->CreateChild(names::kWaypoints)->AddComponent<WaypointPath>();
    SceneObject* grid = level->CreateChild(names::kSpawnPoints);
    // Slots stand 4 units apart along x, so slot 3 is at x = 12. Five slots hold the player and
    // the four AI cars that the largest race here uses.
    for (int k = 0; k < 5; ++k) grid->CreateChild("Slot " + std::to_string(k))->localPosition = Vec3(4.0f * k, 0, 0);
    SceneObject* gates = level->CreateChild(names::kCheckPoints);
    gates->AddComponent<CheckPointsContainer>();
    gates->CreateChild("Gate 0")->AddComponent<CheckPoint>();
    level->AddComponent<StartProbe>();
    // Levels are added in loop order, so an index in this list equals the number in the object's
    // name, and the tests compare by index.
    lm->level.emplace_back(level);
  }

  SceneObject* canvas = s.CreateObject("Canvas");
  SceneObject* hud = canvas->CreateChild("HUD");
  gm->gamePlay_UI = hud;
  gm->_position = hud->CreateChild("Position")->AddComponent<TextLabel>();
  gm->timerText = hud->CreateChild("Timer")->AddComponent<TextLabel>();
  gm->nosFillBar = hud->CreateChild("Nos")->AddComponent<Image>();
  gm->pause_UI = canvas->CreateChild("Pause");
  // The panels and the map start hidden, so a test that finds one shown knows that the controller
  // switched it on.
  gm->pause_UI->SetActive(false);
  gm->settings_UI = canvas->CreateChild("Settings");
  gm->settings_UI->SetActive(false);
  gm->_miniMap = canvas->CreateChild("Map");
  gm->_miniMap->SetActive(false);

  SceneObject* camObj = s.CreateObject("Cam");
  auto* cam = camObj->AddComponent<Camera>();
  // The camera starts disabled so that the pause test can see the moment when the scheduled call
  // enables it.
  cam->SetEnabled(false);
  gm->vektaCamera = cam;

  // Cars are templates, not objects of the running race; the cars that the tests examine are the
  // ones the spawner puts into the scene during the start.
  SceneObject* player = s.CreateTemplate("PlayerCar");
  player->tag = tags::kPlayer;
  player->AddComponent<VehicleController>();
  player->AddComponent<PlayerScript>();
  gm->playerCars.emplace_back(player);
  SceneObject* ai = s.CreateTemplate("AICar");
  ai->tag = tags::kAiCar;
  ai->AddComponent<VehicleController>();
  ai->AddComponent<AiDriver>();
  // The AI flag and the tag set above are what tell this template from the player's, which carries
  // the same PlayerScript and VehicleController.
  ai->AddComponent<PlayerScript>()->AI = true;
  gm->car_AI.emplace_back(ai);
  gm->_3dText = s.CreateTemplate("Label");
}

// Owns the store and the engine. The store is declared first and so outlives the engine even if
// only the destructors run.
struct GameManagerTest : ::testing::Test {
  std::unique_ptr<PrefsStore> store = PrefsStore::InMemory();
  std::unique_ptr<Engine> engine;
  int raceIndex = -1;

  void SetUp() override {
    // Globals are reset before the engine exists, so nothing left by an earlier test is seen while
    // the scenes are registered and loaded.
    test::ResetGameGlobals(*store);
    Analytics::ClearEvents();
    engine = std::make_unique<Engine>();
    engine->RegisterScene(std::string(scenes::kMenu), [](Scene& s) { s.CreateObject("Menu"); });
    // BuildRace runs on each load, so loading the race again gives a new controller, new cars and
    // new levels.
    raceIndex = engine->RegisterScene("Race", BuildRace);
  }
  void TearDown() override {
    // The engine goes first, since its scene objects use the globals released below. Its end must
    // also clear the controller's instance pointer, which the next line checks for each test. The
    // preferences are detached before the store is destroyed along with the fixture.
    engine.reset();
    EXPECT_EQ(GameManager::instance, nullptr);
    Analytics::Close();
    Prefs::Use(nullptr);
    GameConstants::Reset();
  }

  // Loads the race and runs its first frame (the controller's start).
  GameManager* Load(RaceType type, int level = 0, int aiCars = 0) {
    // These must be set before the load, because the controller reads the AI count when it is
    // created and the rest when it starts.
    GameConstants::raceType = type;
    GameConstants::currentLevel = level;
    GameConstants::TotalAi_Cars = aiCars;
    engine->LoadSceneNow(raceIndex);
    engine->Frame(1.0f / 60);
    // The pointer is good until the next scene load, which replaces the controller; tests that
    // load again take the new one.
    return GameManager::instance;
  }
  SoundManager& Sound() { return *SoundManager::instance; }
  // The component is dereferenced without a check, so the car must have a VehicleController, as
  // both templates do.
  static VehicleController& Ctl(const Ref<SceneObject>& car) { return *car->GetComponent<VehicleController>(); }
  // The countdown's end: flags, then control to every car.
  static void Go(GameManager* gm) {
    // The flags are set here because StartGame() hands over control but leaves isGameStarted as it
    // was.
    gm->isGameStarted = true;
    gm->isGameOver = false;
    gm->StartGame();
  }
};

}  // namespace

// Three race types use the current level as the object index. The championship does not: levels 0
// and 4 give object 19, while levels 1 and 3 give object 0.
TEST_F(GameManagerTest, StartActivatesTheLevelOfTheRaceTypeAndFindsItsCheckpoints) {
  struct Case {
    RaceType type;
    int currentLevel, levelObject;
  };
  const Case cases[] = {{RaceType::Race, 3, 3},           {RaceType::Time, 0, 0},
                        {RaceType::CheckPoint, 5, 5},     {RaceType::ChampionLeague, 0, 19},
                        {RaceType::ChampionLeague, 1, 0}, {RaceType::ChampionLeague, 4, 19},
                        {RaceType::ChampionLeague, 3, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE("type " + std::to_string(ModeNumber(c.type)) + " level " + std::to_string(c.currentLevel));
    GameManager* gm = Load(c.type, c.currentLevel);
    EXPECT_EQ(gm->raceType, c.type);
    EXPECT_EQ(gm->temp_Level, c.levelObject);
    // The whole list is checked, so a second level left switched on would fail as well.
    for (int i = 0; i < kLevels; ++i)
      EXPECT_EQ(gm->levelManager->level[i]->activeSelf(), i == c.levelObject) << "level object " << i;
    ASSERT_TRUE(gm->checkPointsContainer);
    // Each level has a container under the same object name, so comparing the parent is what
    // proves that the right one was found.
    EXPECT_EQ(gm->checkPointsContainer->owner()->parent(), gm->levelManager->level[c.levelObject].get())
        << "the container of the level just activated, not one of an inactive level";
    ASSERT_TRUE(gm->playerCar_inScene) << "the spawner ran after the level was chosen";
    EXPECT_EQ(gm->playerCar_inScene->name, "Player 1");
  }
}

// The probe on the chosen level records the state at activation, and each expectation places one
// step before or after that moment.
TEST_F(GameManagerTest, StartRunsItsStepsInOrder) {
  engine->SetTimeScale(0.0f);  // as a paused screen would leave it
  GameConstants::currentMode = 1;
  GameManager* gm = Load(RaceType::Time, 2, 4);
  // A Time race at level 2 uses object 2, so that is the probe to read; the probes on the other
  // levels do not run.
  const auto* probe = gm->levelManager->level[2]->GetComponent<StartProbe>();
  ASSERT_TRUE(probe->seen);
  EXPECT_EQ(probe->timeScale, 1.0f) << "time scale first";
  EXPECT_EQ(probe->analyticsEvents, 1u) << "the level-start event goes out before the level comes on";
  EXPECT_TRUE(probe->cameraScheduled) << "the driving camera is scheduled before the level comes on";
  EXPECT_EQ(probe->raceType, RaceType::Time) << "the race type is copied before the level is chosen";
  EXPECT_FALSE(probe->containerKnown) << "the checkpoint container is looked up after activation";
  EXPECT_FALSE(probe->playerSpawned) << "cars come after the level";
  const auto events = Analytics::Events();
  // The probe had already counted one event, so exactly one now means that the later steps of the
  // start sent no other.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "GamePlay");
  EXPECT_EQ(events[0].params.count("M1_LevelStart"), 1u);
  EXPECT_EQ(gm->x, 5);
  EXPECT_EQ(gm->ai_CarsIn_Scene.size(), 4u);
  EXPECT_EQ(Sound().bg_audio->clip, Sound().gamePlay) << "the race music plays";
  EXPECT_TRUE(Sound().bg_audio->isPlaying());
}

// The global is changed between load and first frame. If the count were read at the start instead
// of at creation, it would be 7.
TEST_F(GameManagerTest, AiCountIsTakenWhenTheControllerIsCreated) {
  GameConstants::TotalAi_Cars = 4;
  engine->LoadSceneNow(raceIndex);
  GameConstants::TotalAi_Cars = 7;  // changed after creation, before the scene starts
  engine->Frame(1.0f / 60);
  GameManager* gm = GameManager::instance;
  EXPECT_EQ(gm->totalAiCars, 4);
  EXPECT_EQ(gm->x, 5);
}

TEST_F(GameManagerTest, DisplaysFollowTheRaceType) {
  struct Case {
    RaceType type;
    // Time left as set in the scene, before the controller's start can replace it.
    float authoredTime;
    bool clockShown;
    float timeAfterStart;
    bool gatesShown;
    const char* clockText;  // through the intro, before the countdown ends
  };
  // Time races keep the authored value, while the championship starts from 20 whether 10 or 45 was
  // set. The clock text is one second ahead of the value: 10 reads 00:11 and 45 reads 00:46.
  const Case cases[] = {{RaceType::Race, 10, false, 10, false, nullptr},
                        {RaceType::Time, 10, true, 10, false, "TIME: 00:11"},
                        {RaceType::Time, 45, true, 45, false, "TIME: 00:46"},
                        {RaceType::CheckPoint, 10, false, 10, true, nullptr},
                        {RaceType::ChampionLeague, 10, true, 20, true, "TIME: 00:21"},
                        {RaceType::ChampionLeague, 45, true, 20, true, "TIME: 00:21"}};
  for (const auto& c : cases) {
    SCOPED_TRACE("type " + std::to_string(ModeNumber(c.type)) + " authored " + std::to_string(c.authoredTime));
    GameConstants::raceType = c.type;
    engine->LoadSceneNow(raceIndex);
    GameManager* gm = GameManager::instance;
    // Written between the load and the first frame, so that the controller's start sees it as a
    // value authored in the scene.
    gm->timeRemaining = c.authoredTime;
    engine->Frame(1.0f / 60);
    EXPECT_EQ(gm->timerText->owner()->activeSelf(), c.clockShown);
    EXPECT_FLOAT_EQ(gm->timeRemaining, c.timeAfterStart) << "the clock does not run before the countdown ends";
    EXPECT_EQ(gm->checkPointsContainer->owner()->activeInHierarchy(), c.gatesShown)
        << "checkpoint gates only in the checkpoint races";
    if (c.clockText) {
      EXPECT_EQ(gm->timerText->text, c.clockText);
    }
  }
}

// Thirty frames of 1/60 s are half a second, so a ticking clock must lose 0.5. A clock that should
// stand still is compared without that tolerance.
TEST_F(GameManagerTest, ClockTicksOnlyForTimedTypesOnceStarted) {
  struct Case {
    RaceType type;
    bool started, ticks;
  };
  for (Case c : {Case{RaceType::Time, true, true}, Case{RaceType::ChampionLeague, true, true},
                 Case{RaceType::Time, false, false}, Case{RaceType::Race, true, false},
                 Case{RaceType::CheckPoint, true, false}}) {
    SCOPED_TRACE("type " + std::to_string(ModeNumber(c.type)) + (c.started ? " started" : " prepared"));
    GameManager* gm = Load(c.type);
    if (c.started) Go(gm);
    // Read after the start, because the championship sets its own time there.
    const float before = gm->timeRemaining;
    engine->RunFrames(30, 1.0f / 60);
    if (c.ticks)
      EXPECT_NEAR(gm->timeRemaining, before - 0.5f, 1e-3f);
    else
      EXPECT_FLOAT_EQ(gm->timeRemaining, before);
  }
}

// Four AI cars and the player make five racers. The label is first checked before the start, then
// for two places in a row, so a text written once and never refreshed would fail.
TEST_F(GameManagerTest, PositionShowsThePlayersPlaceOutOfAllRacers) {
  GameManager* gm = Load(RaceType::Race, 0, 4);
  gm->playerCar_inScene->GetComponent<PlayerScript>()->position = 2;
  const std::string before = gm->_position->text;
  engine->Frame(1.0f / 60);
  EXPECT_EQ(gm->_position->text, before) << "nothing shown before the countdown ends";
  Go(gm);
  engine->Frame(1.0f / 60);
  EXPECT_EQ(gm->_position->text, "POSITION: 2 / 5");
  gm->playerCar_inScene->GetComponent<PlayerScript>()->position = 1;
  engine->Frame(1.0f / 60);
  EXPECT_EQ(gm->_position->text, "POSITION: 1 / 5");
}

// The flags are set by hand to stand for a phase. A loss does not end the race for these displays:
// the map stays and 7.0 grows to 7.5, while a win freezes both the value and the label.
TEST_F(GameManagerTest, ElapsedTimeAndMinimapFollowTheRacePhase) {
  struct Phase {
    const char* name;
    bool started, over, fail;
    bool mapShown, timeGrows;
  };
  const Phase phases[] = {{"prepared", false, false, false, false, false},
                          {"racing", true, false, false, true, true},
                          {"won", true, true, false, false, false},
                          {"lost", true, false, true, true, true}};
  for (const auto& p : phases) {
    SCOPED_TRACE(p.name);
    GameManager* gm = Load(RaceType::Race, 0, 1);
    gm->isGameStarted = p.started;
    gm->isGameOver = p.over;
    gm->levelFail = p.fail;
    gm->_t = 7.0f;
    // A text that this race of two cars cannot produce, so it survives only if the controller does
    // not write the label.
    gm->_position->text = "POSITION: 9 / 9";
    // The map is set to the opposite of the expected state, so the controller has to change it in
    // each phase.
    gm->_miniMap->SetActive(!p.mapShown);
    gm->playerCar_inScene->GetComponent<PlayerScript>()->position = 2;
    engine->RunFrames(30, 1.0f / 60);
    EXPECT_EQ(gm->_miniMap->activeSelf(), p.mapShown);
    EXPECT_NEAR(gm->_t, p.timeGrows ? 7.5f : 7.0f, 1e-3f);
    EXPECT_EQ(gm->_position->text, p.timeGrows ? "POSITION: 2 / 2" : "POSITION: 9 / 9");
  }
}

// Race time and the scheduled camera call both follow game time, which stands still at time scale
// 0. The test races for 2 s, pauses for 100 frames, then resumes and checks both against the
// engine's game time.
TEST_F(GameManagerTest, PauseHoldsRaceTimeAndTheCameraCallUntilResumed) {
  GameManager* gm = Load(RaceType::Race);
  const double startedAt = engine->time();  // the camera is due 5.8 s of game time after this
  Go(gm);
  const float dt = 0.1f;
  // Twenty frames of 0.1 s give the 2 s expected below.
  engine->RunFrames(20, dt);  // 2 s of racing
  const float raced = gm->_t;
  EXPECT_NEAR(raced, 2.0f, 1e-3f);

  const long clicks = Sound().audio->plays();
  gm->Pause(true);
  EXPECT_EQ(engine->timeScale(), 0.0f);
  EXPECT_EQ(AdsManager::Instance->interstitialRequests(), 1);
  EXPECT_FALSE(gm->gamePlay_UI->activeSelf());
  EXPECT_TRUE(gm->pause_UI->activeSelf());
  EXPECT_EQ(Sound().audio->plays(), clicks + 1);
  EXPECT_EQ(Sound().audio->clip, Sound().click);
  // At normal speed these frames would carry the race far beyond the camera's 5.8 s, so a call
  // that ignored the pause would show.
  engine->RunFrames(100, dt);  // 10 s of real time
  EXPECT_EQ(gm->_t, raced);
  EXPECT_FALSE(gm->vektaCamera->enabled()) << "the scheduled camera call waits too";

  gm->Pause(false);
  EXPECT_EQ(engine->timeScale(), 1.0f);
  EXPECT_TRUE(gm->gamePlay_UI->activeSelf());
  EXPECT_FALSE(gm->pause_UI->activeSelf());
  EXPECT_EQ(AdsManager::Instance->interstitialRequests(), 1) << "resuming asks for no ad";
  while (engine->time() < startedAt + 5.7) engine->Frame(dt);
  // The checks at 5.7 s and 5.9 s enclose the due time of 5.8 s with a margin of one 0.1 s step.
  EXPECT_FALSE(gm->vektaCamera->enabled());
  EXPECT_NEAR(gm->_t, static_cast<float>(engine->time() - startedAt), 1e-3f)
      << "race time goes on from where it stood: only the paused frames are missing";
  while (engine->time() < startedAt + 5.9) engine->Frame(dt);
  EXPECT_TRUE(gm->vektaCamera->enabled());
}

// The unknown values 3 and -1 come right after a valid choice and must leave it in place. The
// steps share one controller, so their order matters.
TEST_F(GameManagerTest, ControlsChooseOnlyKnownSchemesAndPlayNoClick) {
  GameManager* gm = Load(RaceType::Race);
  const long clicks = Sound().audio->plays();
  struct Step {
    int x;
    MobileControlScheme::Scheme after;
  };
  for (Step s : {Step{1, MobileControlScheme::TouchButtons}, Step{3, MobileControlScheme::TouchButtons},
                 Step{-1, MobileControlScheme::TouchButtons}, Step{2, MobileControlScheme::Tilt},
                 Step{0, MobileControlScheme::SteeringWheel}}) {
    gm->Controls(s.x);
    EXPECT_EQ(MobileControlScheme::Current(), s.after) << "Controls(" << s.x << ")";
  }
  EXPECT_EQ(Sound().audio->plays(), clicks);
}

// Dividing by 100 turns 12.5 into 0.125; a reserve of 150 is held at 1 and one of -5 at 0.
TEST_F(GameManagerTest, BoostGaugeIsTheReserveOverHundredClamped) {
  GameManager* gm = Load(RaceType::Race);
  const std::pair<float, float> cases[] = {{150, 1}, {-5, 0}, {50, 0.5f}, {100, 1}, {0, 0}, {12.5f, 0.125f}};
  for (auto [reserve, fill] : cases) {
    Ctl(gm->playerCar_inScene).nitroReserve = reserve;
    gm->Nos();
    EXPECT_FLOAT_EQ(gm->nosFillBar->fillAmount, fill) << "reserve " << reserve;
  }
  Ctl(gm->playerCar_inScene).nitroReserve = 30;
  engine->Frame(1.0f / 60);
  // The expected fill uses the reserve read after the frame, not a fixed 0.3, so a reserve changed
  // during the frame does not break the check.
  EXPECT_NEAR(gm->nosFillBar->fillAmount, Ctl(gm->playerCar_inScene).nitroReserve / 100.0f, 1e-6f)
      << "refreshed every frame, whatever the phase";
}

// AI cars have the same controller component, so they are checked to show that the button reaches
// the player's car alone.
TEST_F(GameManagerTest, BoostButtonSetsThePlayersActivationFlagOnly) {
  GameManager* gm = Load(RaceType::Race, 0, 2);
  gm->ActivateNos();
  EXPECT_TRUE(Ctl(gm->playerCar_inScene).nosActivate);
  for (auto& car : gm->ai_CarsIn_Scene) EXPECT_FALSE(Ctl(car).nosActivate);
}

// Covers both forms of StopGame: with a car it stops that one, without an argument it stops the
// whole field. Stopping means a disabled controller and a drag of 5; AI cars also have their speed
// set to 0, but the player's keeps its value.
TEST_F(GameManagerTest, StartAndStopHandControlToAndFromTheCars) {
  GameManager* gm = Load(RaceType::Race, 0, 3);
  ASSERT_EQ(gm->ai_CarsIn_Scene.size(), 3u);
  gm->StartGame();
  for (auto& car : gm->ai_CarsIn_Scene) EXPECT_TRUE(Ctl(car).canControl);
  EXPECT_TRUE(Ctl(gm->playerCar_inScene).canControl);
  EXPECT_FALSE(gm->isGameStarted) << "StartGame changes no flag of its own";

  // One car.
  Ctl(gm->ai_CarsIn_Scene[1]).speed = 90;
  // This car is the control: it must keep its speed of 80 and its enabled state while its
  // neighbour is stopped.
  Ctl(gm->ai_CarsIn_Scene[2]).speed = 80;
  gm->StopGame(gm->ai_CarsIn_Scene[1].get());
  EXPECT_EQ(Ctl(gm->ai_CarsIn_Scene[1]).speed, 0.0f);
  EXPECT_FALSE(Ctl(gm->ai_CarsIn_Scene[1]).enabled());
  EXPECT_EQ(Ctl(gm->ai_CarsIn_Scene[1]).linearDrag, 5.0f);
  EXPECT_TRUE(Ctl(gm->ai_CarsIn_Scene[2]).enabled());
  EXPECT_EQ(Ctl(gm->ai_CarsIn_Scene[2]).speed, 80.0f);

  // Everyone; the player's reported speed stays.
  Ctl(gm->playerCar_inScene).speed = 120;
  gm->StopGame();
  for (auto& car : gm->ai_CarsIn_Scene) {
    EXPECT_EQ(Ctl(car).speed, 0.0f);
    EXPECT_FALSE(Ctl(car).enabled());
    EXPECT_EQ(Ctl(car).linearDrag, 5.0f);
  }
  EXPECT_EQ(Ctl(gm->playerCar_inScene).speed, 120.0f);
  EXPECT_FALSE(Ctl(gm->playerCar_inScene).enabled());
  EXPECT_EQ(Ctl(gm->playerCar_inScene).linearDrag, 5.0f);
}

// Opening and closing the settings leaves the time scale at 1, in contrast to Pause().
TEST_F(GameManagerTest, SettingsAndSwitchesClickFirstAndDoNotPause) {
  GameManager* gm = Load(RaceType::Race);
  long clicks = Sound().audio->plays();
  gm->Settings(true);
  EXPECT_TRUE(gm->settings_UI->activeSelf());
  EXPECT_EQ(engine->timeScale(), 1.0f);
  gm->Settings(false);
  EXPECT_FALSE(gm->settings_UI->activeSelf());
  // The comparison also moves the baseline on by two, so the last check in this test counts just
  // the three switch presses after it.
  EXPECT_EQ(Sound().audio->plays(), clicks += 2);

  gm->Sound();
  // Read from the store itself, which shows that the switch is saved and not merely applied to the
  // audio source.
  EXPECT_EQ(store->GetInt("Sound"), 0);
  EXPECT_TRUE(Sound().audio->mute) << "the click it played is silenced at once";
  EXPECT_EQ(Sound().audio->clip, Sound().click);
  gm->Sound();
  EXPECT_EQ(store->GetInt("Sound"), 1);
  EXPECT_FALSE(Sound().audio->mute);
  gm->Music();
  EXPECT_EQ(store->GetInt("Music"), 0);
  EXPECT_TRUE(Sound().bg_audio->mute);
  EXPECT_EQ(Sound().audio->plays(), clicks + 3);
}

// A race scene started without a sound manager (a tool, a test, a copy that removed itself): every
// button of the controller that plays, stops or switches sound still does the rest of its work.
TEST_F(GameManagerTest, ButtonsWorkWithoutASoundManager) {
  // A frame follows Destroy() so that the removal has taken effect before the instance is checked
  // or a button is pressed.
  auto dropSoundManager = [this] {
    engine->Destroy(&Sound().gameObject());
    engine->Frame(1.0f / 60);
  };
  GameManager* gm = Load(RaceType::Race);
  dropSoundManager();
  ASSERT_EQ(SoundManager::instance, nullptr);
  gm->ButtonClick();
  gm->Sound();
  gm->Music();
  gm->Settings(true);
  gm->Settings(false);
  gm->StartGame();
  gm->NextLevel();
  engine->Frame(1.0f / 60);
  EXPECT_EQ(engine->activeScene()->name(), "Race") << "next level loads the race again";
  // The load replaced the controller, so the old pointer must not be used from here on.
  gm = GameManager::instance;
  ASSERT_NE(gm, nullptr);
  if (SoundManager::instance) dropSoundManager();  // the new race made one again
  // Both calls ask for a load within the same frame; after that frame the menu, asked for last, is
  // the active scene.
  gm->RestartGame();
  gm->Home();
  engine->Frame(1.0f / 60);
  EXPECT_EQ(engine->activeScene()->name(), scenes::kMenu);
}

// Home and RestartGame stop the music and click, while NextLevel keeps the music and plays its own
// cue. None of them changes the current level.
TEST_F(GameManagerTest, LeavingTheRaceLoadsTheRightSceneAndStopsTheMusic) {
  struct Case {
    const char* name;
    void (GameManager::*op)();
    const char* scene;
    bool stopsMusic;
    // A pointer to member is used because the clip has to be read from the sound manager that
    // exists when the case runs, not when the table is made.
    ClipRef SoundManager::*cue;
  };
  const Case cases[] = {{"Home", &GameManager::Home, "Menu", true, &SoundManager::click},
                        {"RestartGame", &GameManager::RestartGame, "Race", true, &SoundManager::click},
                        {"NextLevel", &GameManager::NextLevel, "Race", false, &SoundManager::nextLevel}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GameConstants::currentLevel = 4;
    GameManager* gm = Load(RaceType::Time, 4);
    // Counted after Load(), so the difference below is the load that the button asked for. For a
    // restart the scene name stays the same, and this count is what proves that a load took place.
    const long loads = engine->sceneLoads();
    ASSERT_TRUE(Sound().bg_audio->isPlaying());
    (gm->*c.op)();
    EXPECT_EQ(Sound().bg_audio->isPlaying(), !c.stopsMusic);
    EXPECT_EQ(Sound().audio->clip, Sound().*c.cue);
    EXPECT_EQ(engine->activeScene()->name(), "Race") << "the load waits for the end of the frame";
    engine->Frame(1.0f / 60);
    EXPECT_EQ(engine->sceneLoads(), loads + 1);
    EXPECT_EQ(engine->activeScene()->name(), c.scene);
    EXPECT_EQ(GameConstants::currentLevel, 4) << "the same level again";
    // The menu scene has no controller, so leaving for it must clear the instance; the race scenes
    // create a new one.
    if (std::string(c.scene) == "Menu") {
      EXPECT_EQ(GameManager::instance, nullptr);
    }
  }
}
