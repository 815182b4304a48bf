/*
 * Runs the GamePlay scene headlessly through the engine and checks what a load leaves behind:
 * controller fields, panel states, button actions, sound and scene changes. Some tests load the
 * scene bare to look at its initial state; others go through LoadRace, which sets the race type
 * and level, loads, adds a player's car and then runs one frame. The tests share the engine, the
 * prefs store, the static GameConstants and the GameManager::instance singleton. A scene load
 * brings a new controller, so a GameManager pointer is good only until the next load.
 */
#include "content/gameplay_scene.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "audio/sound_manager.h"
#include "content/scenes.h"
#include "core/game_constants.h"
#include "core/object_names.h"
#include "core/scene_names.h"
#include "platform/analytics/analytics.h"
#include "platform/camera/camera.h"
#include "platform/engine/engine.h"
#include "platform/ui/event_system.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs_store.h"
#include "platform/render/graphics_settings.h"
#include "platform/vehicle/vehicle.h"
#include "race/car_spawner.h"
#include "race/checkpoints.h"
#include "race/game_manager.h"
#include "race/level_manager.h"
#include "race/minimap.h"
#include "race/player_script.h"
#include "services/ads_manager.h"
#include "../support/game_scenes_fixture.h"

using namespace zv;

namespace {

struct GamePlaySceneTest : zv::test::GameScenesFixture {
  // The race needs a player's car; until the car and track content can spawn one, the test brings a
  // plain car (the spawner replaces it when it places a real one), and a one-gate checkpoint sequence
  // in levels that have none.
  void AddFixtureContent() {
    // Needs a loaded race scene: the instance is dereferenced without a check, and the car and
    // gates go into the scene that is active now.
    GameManager* gm = GameManager::instance;
    SceneObject* car = engine->activeScene()->CreateObject("Fixture Car");
    car->AddComponent<VehicleController>();
    car->AddComponent<PlayerScript>();
    gm->playerCar_inScene = car;
    for (auto& level : gm->levelManager->level) {
      // A level that already has a checkpoint container is left alone, so the plain gate never
      // competes with real track content.
      if (level->GetComponentInChildren<CheckPointsContainer>(true)) continue;
      SceneObject* gates = level->CreateChild(names::kCheckPoints);
      gates->AddComponent<CheckPointsContainer>();
      gates->CreateChild("Gate 0")->AddComponent<CheckPoint>();
    }
  }
  // The order matters. The type and level are set before the load so the scene starts with them,
  // and the car goes in before the first frame because a race without a player's car goes back to
  // the menu. The returned controller belongs to this load.
  GameManager* LoadRace(RaceType type, int level = 0) {
    GameConstants::raceType = type;
    GameConstants::currentLevel = level;
    engine->LoadSceneNow(engine->BuildIndexOf(scenes::kGamePlay));
    AddFixtureContent();
    engine->Frame(1.0f / 60);
    return GameManager::instance;
  }
  // Returns what Click returns, so false means the button refused the click. A wrong path or an
  // object without a Button also records a failure of its own, so a caller that expects false
  // cannot pass just because the path is misspelt.
  bool Press(const std::string& path) {
    SceneObject* o = engine->FindPath(path);
    EXPECT_NE(o, nullptr) << path;
    if (!o) return false;
    Button* b = o->GetComponent<Button>();
    EXPECT_NE(b, nullptr) << path;
    // EXPECT_NE does not stop the function, so the null check is still needed here.
    return b && b->Click();
  }
};

// Reference-pixel size of a rectangle anchored at one point (what every control here uses).
Vec2 PointSize(const UiRect& r) { return r.offsetMax - r.offsetMin; }

}  // namespace

TEST_F(GamePlaySceneTest, ScenesAreRegisteredInBuildOrder) {
  // The names are written out instead of taken from the scenes constants, so a renamed constant
  // shows up here. Boot has to stay at index 0, which the boot test loads by number.
  const char* names[] = {"Boot", "Consent", "Menu", "GamePlay"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(engine->BuildIndexOf(names[i]), i) << names[i];
  EXPECT_EQ(engine->sceneCountInBuildSettings(), 4u);
}

TEST_F(GamePlaySceneTest, ControllerFieldsPointAtTheSceneContent) {
  // No frame runs after this load, so the checks below see the panels and levels as the load
  // leaves them.
  engine->LoadSceneNow(engine->BuildIndexOf(scenes::kGamePlay));
  GameManager* gm = GameManager::instance;
  ASSERT_NE(gm, nullptr);
  ASSERT_TRUE(gm->levelManager);
  // An assertion and not an expectation, because the loop below indexes 20 entries.
  ASSERT_EQ(gm->levelManager->level.size(), 20u);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(gm->levelManager->level[i]->name, "Level " + std::to_string(i));
    EXPECT_FALSE(gm->levelManager->level[i]->activeSelf()) << "level objects wait for the controller";
  }
  EXPECT_TRUE(gm->scoreScript && gm->countDown && gm->carSpawner && gm->miniMap);
  EXPECT_EQ(gm->carSpawner->owner(), gm->owner());
  EXPECT_TRUE(gm->_3dText);

  // One row pairs a scene path with the controller field that must hold that very object, and with
  // the object's own active flag.
  struct Obj {
    const char* path;
    SceneObject* field;
    bool active;
  };
  // Fields that hold a component are turned into their owning object, and an unset one becomes
  // nullptr. A missing link then fails the comparison with its path in the message instead of
  // crashing while the table is built.
  const Obj objects[] = {
      {"Canvas/GamePlay UI", gm->gamePlay_UI.get(), true},
      {"Canvas/Pause UI", gm->pause_UI.get(), false},
      {"Canvas/Settings UI", gm->settings_UI.get(), false},
      {"Canvas/Level Complete UI", gm->levelComplete_UI.get(), false},
      {"Canvas/Level Fail UI", gm->levelFail_UI.get(), false},
      {"Canvas/MiniMap", gm->_miniMap.get(), false},
      {"Canvas/GamePlay UI/Position", gm->_position ? gm->_position->owner() : nullptr, true},
      {"Canvas/GamePlay UI/Timer", gm->timerText ? gm->timerText->owner() : nullptr, true},
      {"Canvas/GamePlay UI/Extra Time", gm->extraTimeText ? gm->extraTimeText->owner() : nullptr, false},
      {"Canvas/GamePlay UI/Win Position", gm->winPosText ? gm->winPosText->owner() : nullptr, false},
      {"Canvas/GamePlay UI/Nos Bar/Fill", gm->nosFillBar ? gm->nosFillBar->owner() : nullptr, true},
      {"Canvas/GamePlay UI/Boost Button", gm->nosButton ? gm->nosButton->owner() : nullptr, true},
      {"Canvas/Level Complete UI/Time Taken", gm->_timeTaken ? gm->_timeTaken->owner() : nullptr, true},
      {"Canvas/Level Complete UI/Score", gm->_score ? gm->_score->owner() : nullptr, true},
      {"Canvas/Level Complete UI/Claim Button", gm->claim_Btn ? gm->claim_Btn->owner() : nullptr, true},
      {"Canvas/Level Complete UI/Reward 2X Button", gm->reward_2X_Btn ? gm->reward_2X_Btn->owner() : nullptr, true},
      {"Cine Camera", gm->cineCam.get(), false},
      {"Driving Camera", gm->vektaCamera ? gm->vektaCamera->owner() : nullptr, true},
  };
  for (const auto& o : objects) {
    SceneObject* at = engine->FindPath(o.path);
    ASSERT_NE(at, nullptr) << o.path;
    EXPECT_EQ(at, o.field) << o.path;
    // This is the object's own flag, not its visibility: the Claim Button is expected active
    // although its panel, Level Complete UI, is not.
    EXPECT_EQ(at->activeSelf(), o.active) << o.path;
  }
  EXPECT_NE(engine->FindPath("Canvas/Level Complete UI/Results"), nullptr);
  // The camera's object is active in the table above while the component on it is still disabled;
  // the two switches are separate.
  EXPECT_FALSE(gm->vektaCamera->enabled()) << "the driving camera waits for its call";
  EXPECT_NE(gm->cineCam->GetComponent<Camera>(), nullptr);
  EXPECT_NE(engine->FindPath("Driving Camera")->GetComponent<VehicleCamera>(), nullptr);
  EXPECT_NE(SoundManager::instance, nullptr) << "a race started on its own has sound";
  EXPECT_NE(AdsManager::Instance, nullptr) << "... and the ads facade";
}

TEST_F(GamePlaySceneTest, ButtonsRunTheirOperations) {
  // The presses below build on one another within a single race, so their order is part of the
  // test: resume must come before the settings button, which sits on the screen that pausing
  // hides.
  GameManager* gm = LoadRace(RaceType::Race);
  ASSERT_TRUE(Press("Canvas/GamePlay UI/Pause Button"));
  EXPECT_EQ(engine->timeScale(), 0.0f);
  EXPECT_TRUE(gm->pause_UI->activeSelf());
  // The path still resolves while the screen is hidden, so the false comes from Click itself.
  EXPECT_FALSE(Press("Canvas/GamePlay UI/Pause Button")) << "the driving screen is hidden while paused";
  ASSERT_TRUE(Press("Canvas/Pause UI/Resume Button"));
  EXPECT_EQ(engine->timeScale(), 1.0f);
  EXPECT_FALSE(gm->pause_UI->activeSelf());

  ASSERT_TRUE(Press("Canvas/GamePlay UI/Settings Button"));
  EXPECT_TRUE(gm->settings_UI->activeSelf());
  ASSERT_TRUE(Press("Canvas/Settings UI/Sound Button"));
  EXPECT_EQ(store->GetInt("Sound"), 0);
  ASSERT_TRUE(Press("Canvas/Settings UI/Music Button"));
  EXPECT_EQ(store->GetInt("Music"), 0);
  // The stored value is checked straight after the press, but the On and Off pictures are checked
  // only after a frame has run.
  engine->Frame(1.0f / 60);
  EXPECT_TRUE(engine->FindPath("Canvas/Settings UI/Sound Button/Off")->activeSelf());
  EXPECT_FALSE(engine->FindPath("Canvas/Settings UI/Sound Button/On")->activeSelf());
  // The second press shows that the button toggles: it stored 0 the first time and brings the On
  // picture back now.
  ASSERT_TRUE(Press("Canvas/Settings UI/Sound Button"));
  engine->Frame(1.0f / 60);
  EXPECT_TRUE(engine->FindPath("Canvas/Settings UI/Sound Button/On")->activeSelf());
  const std::pair<const char*, MobileControlScheme::Scheme> schemes[] = {
      {"Canvas/Settings UI/Buttons Controls Button", MobileControlScheme::TouchButtons},
      {"Canvas/Settings UI/Tilt Controls Button", MobileControlScheme::Tilt},
      {"Canvas/Settings UI/Wheel Controls Button", MobileControlScheme::SteeringWheel}};
  for (auto [path, scheme] : schemes) {
    ASSERT_TRUE(Press(path));
    EXPECT_EQ(MobileControlScheme::Current(), scheme) << path;
  }
  // The quality switches mid-race too (the window draws the new tier from its next frame).
  for (auto [path, choice] : {std::pair{"Canvas/Settings UI/High Graphics Button", GraphicsSettings::Choice::High},
                              std::pair{"Canvas/Settings UI/Auto Graphics Button", GraphicsSettings::Choice::Auto}}) {
    ASSERT_TRUE(Press(path));
    EXPECT_EQ(GraphicsSettings::Current(), choice) << path;
  }
  ASSERT_TRUE(Press("Canvas/Settings UI/Close Button"));
  EXPECT_FALSE(gm->settings_UI->activeSelf());

  ASSERT_TRUE(Press("Canvas/GamePlay UI/Boost Button"));
  EXPECT_TRUE(gm->playerCar_inScene->GetComponent<VehicleController>()->nosActivate);
}

TEST_F(GamePlaySceneTest, PanelButtonsLeaveTheRace) {
  struct Case {
    const char* panel;
    const char* button;
    const char* scene;
  };
  const Case cases[] = {{"Canvas/Pause UI", "Canvas/Pause UI/Home Button", "Menu"},
                        {"Canvas/Pause UI", "Canvas/Pause UI/Restart Button", "GamePlay"},
                        {"Canvas/Level Fail UI", "Canvas/Level Fail UI/Home Button", "Menu"},
                        {"Canvas/Level Fail UI", "Canvas/Level Fail UI/Restart Button", "GamePlay"},
                        {"Canvas/Level Complete UI", "Canvas/Level Complete UI/Claim Button", "GamePlay"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    LoadRace(RaceType::Race);
    // A new controller starts with score 0, so if the old one survived a restart the score would
    // still read -77.
    GameManager::instance->score = -77;  // marks this race's controller
    const long loads = engine->sceneLoads();
    // The outcome and pause panels start hidden, and a button on a hidden screen refuses its
    // click, so the panel is opened directly.
    engine->FindPath(c.panel)->SetActive(true);
    ASSERT_TRUE(Press(c.button));
    // Checked before the frame below, so the music has to stop in the click itself and not as a
    // side effect of the scene change.
    EXPECT_FALSE(SoundManager::instance->bg_audio->isPlaying()) << "the race music stops with the load";
    engine->Frame(1.0f / 60);
    EXPECT_EQ(engine->activeScene()->name(), c.scene);
    // Exactly one load: a button that asked for two scenes would still end in the right one, but
    // the count would be off.
    EXPECT_EQ(engine->sceneLoads(), loads + 1);
    if (std::string(c.scene) == "GamePlay") {
      ASSERT_NE(GameManager::instance, nullptr);
      EXPECT_EQ(GameManager::instance->score, 0) << "a fresh race controller";
    }
  }
}

TEST_F(GamePlaySceneTest, RunsHeadlessFrameByFrameForEveryRaceType) {
  for (RaceType type : {RaceType::Race, RaceType::Time, RaceType::CheckPoint, RaceType::ChampionLeague}) {
    SCOPED_TRACE(ModeNumber(type));
    GameManager* gm = LoadRace(type, 1);
    SoundManager* sm = SoundManager::instance;
    EXPECT_EQ(sm->bg_audio->clip, sm->gamePlay);
    // Six seconds at 60 frames a second is 360 frames, which passes the 5.8 s mark by 0.2 s.
    engine->RunSeconds(6.0f, 1.0f / 60);
    EXPECT_TRUE(gm->vektaCamera->enabled()) << "the driving camera comes on after 5.8 s";
    // Still being in GamePlay shows that the race did not fall back to the menu on the way.
    EXPECT_EQ(engine->activeScene()->name(), scenes::kGamePlay);
    // The loop loads the scene four times on one engine, so a sound manager that piled up with
    // each load would be counted here.
    EXPECT_EQ(engine->FindObjectsOfType<SoundManager>().size(), 1u);
  }
}

TEST_F(GamePlaySceneTest, BootLeadsToTheMenuAndTheRaceKeepsTheRunsManagers) {
  engine->LoadSceneNow(0);
  // These raw pointers are kept across the later scene loads on purpose: comparing addresses at
  // the end shows that the same managers lived on, not that equal ones were made.
  SoundManager* sm = SoundManager::instance;
  AdsManager* ads = AdsManager::Instance;
  ASSERT_TRUE(sm && ads);
  engine->Frame(1.0f / 60);
  ASSERT_TRUE(UiEventSystem::ClickPath(*engine, "Canvas/First Run Panel/Confirm Button"));
  engine->RunFrames(5, 1.0f / 60);
  ASSERT_EQ(engine->activeScene()->name(), scenes::kConsent);
  ASSERT_TRUE(UiEventSystem::ClickPath(*engine, "Canvas/Privacy Panel/Accept Button"));
  engine->RunSeconds(0.5f, 1.0f / 60);
  EXPECT_EQ(engine->activeScene()->name(), scenes::kMenu);
  EXPECT_EQ(store->GetInt("FirstPlay"), 1);
  EXPECT_EQ(store->GetInt("Cash"), 300);

  // Unlike LoadSceneNow, this goes through the game's own scene call, and the frame after it lets
  // the change happen.
  SceneManager::LoadScene(scenes::kGamePlay);
  engine->Frame(1.0f / 60);
  ASSERT_EQ(engine->activeScene()->name(), scenes::kGamePlay);
  // The car can be added only once the race scene is active, and must be there before the next
  // frames look for it.
  AddFixtureContent();
  engine->RunFrames(3, 1.0f / 60);
  EXPECT_EQ(SoundManager::instance, sm);
  EXPECT_EQ(AdsManager::Instance, ads);
  EXPECT_EQ(engine->FindObjectsOfType<SoundManager>().size(), 1u);
  EXPECT_EQ(engine->FindObjectsOfType<AdsManager>().size(), 1u);
  EXPECT_EQ(sm->bg_audio->clip, sm->gamePlay);
}

TEST_F(GamePlaySceneTest, RaceScreenIsReadable) {
  engine->LoadSceneNow(engine->BuildIndexOf(scenes::kGamePlay));
  int buttons = 0, labels = 0;
  engine->FindPath("Canvas")->Walk([&](SceneObject& o) {
    if (auto* b = o.GetComponent<Button>()) {
      ++buttons;
      // The difference of the offsets is the size only while both anchors coincide, which is
      // checked below. Offsets from (-60, -40) to (60, 40) give 120 by 80, which just passes in
      // height.
      const Vec2 size = PointSize(b->rect);
      EXPECT_GE(size.x, 80.0f) << o.Path();
      EXPECT_GE(size.y, 80.0f) << o.Path();
      EXPECT_EQ(b->rect.anchorMin, b->rect.anchorMax) << o.Path();
      EXPECT_TRUE(b->rect.anchorMin.x >= 0 && b->rect.anchorMin.x <= 1 && b->rect.anchorMin.y >= 0 &&
                  b->rect.anchorMin.y <= 1)
          << o.Path();
    }
    if (auto* l = o.GetComponent<TextLabel>()) {
      ++labels;
      EXPECT_GE(l->fontSize, 20.0f) << o.Path();
    }
    return true;
  });
  // The lower bounds keep the test from passing on a canvas where the walk finds hardly anything
  // to check.
  EXPECT_GE(buttons, 15);
  EXPECT_GE(labels, 15);
}

TEST_F(GamePlaySceneTest, EscapePausesAndResumesButNotOverTheOutcomePanels) {
  GameManager* gm = LoadRace(RaceType::Race);
  // A tap takes two frames, one with the key down and one with it up, so the next tap counts as a
  // new press and not as the same key still held. The test closes the input frame itself after
  // each engine frame.
  auto tapEscape = [&] {
    Input::SetKey("Escape", true);
    engine->Frame(1.0f / 60);
    Input::EndFrame();
    Input::SetKey("Escape", false);
    engine->Frame(1.0f / 60);
    Input::EndFrame();
  };
  tapEscape();
  EXPECT_EQ(engine->timeScale(), 0.0f);
  EXPECT_TRUE(gm->pause_UI->activeSelf());
  tapEscape();
  EXPECT_EQ(engine->timeScale(), 1.0f);
  EXPECT_FALSE(gm->pause_UI->activeSelf());
  // Called directly on the controller, so the loss panel comes up without a race having to be
  // lost.
  gm->LevelFail();
  tapEscape();
  EXPECT_EQ(engine->timeScale(), 1.0f) << "the loss panel is not paused over";
  // Input state is static and would otherwise carry over into the next test.
  Input::Reset();
}

TEST_F(GamePlaySceneTest, ARaceWithoutAPlayersCarGoesBackToTheMenu) {
  // Set before the load, which then finds no car to place. AddFixtureContent is left out here
  // because it would supply one.
  GameConstants::currentCar = 99;  // no such car in the line-up
  engine->LoadSceneNow(engine->BuildIndexOf(scenes::kGamePlay));
  engine->RunFrames(2);
  EXPECT_EQ(SceneManager::ActiveName(), scenes::kMenu);
}
