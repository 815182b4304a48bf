// The race controller's spine: preparing the race, the heads-up display each frame, and the handlers
// of the race screen's controls. The controller is declared in game_manager.h; its outcome and its
// analytics events are in game_manager_outcome.cpp and game_manager_analytics.cpp, its clock in
// race_clock.cpp (beside the cars' own timers).
#include "race/game_manager.h"

#include <algorithm>
#include <string>

#include "audio/sound_manager.h"
#include "core/game_constants.h"
#include "core/scene_names.h"
#include "platform/engine/engine.h"
#include "platform/log/log.h"
#include "race/car_spawner.h"
#include "race/checkpoints.h"
#include "race/level_manager.h"
#include "race/player_script.h"
#include "race/race_readouts.h"
#include "services/ads_manager.h"

namespace zv {

namespace {
constexpr float kDrivingCameraDelay = 5.8f;  // seconds of game time after the scene starts
constexpr float kStoppedDrag = 5.0f;         // linear drag that brings a stopped car to rest

VehicleController* ControllerOf(const Ref<SceneObject>& car) { return car->GetComponent<VehicleController>(); }
}  // namespace

void GameManager::Awake() {
  instance = this;
  totalAiCars = GameConstants::TotalAi_Cars;
}

void GameManager::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void GameManager::Start() {
  // A race entered from a paused screen runs normally.
  Time::SetTimeScale(1.0f);
  SetAnalyticsLevelStart();
  Invoke(&GameManager::VektaCameraEnable, kDrivingCameraDelay, "VektaCameraEnable");
  raceType = GameConstants::raceType;
  log::Info("race: type ", ModeNumber(raceType), ", mode ", GameConstants::currentMode, ", level ",
            GameConstants::currentLevel, ", car ", GameConstants::currentCar);

  // The level object (the championship alternates between two tracks).
  temp_Level = LevelObjectFor(raceType, GameConstants::currentLevel);
  levelManager->level[static_cast<std::size_t>(temp_Level)]->SetActive(true);

  // Looked up only now, so that it is the container of the level just activated.
  checkPointsContainer = Engine::Current().FindObjectOfType<CheckPointsContainer>();

  carSpawner->GetWay_Point();
  carSpawner->Spawn_Vehicles();
  if (!playerCar_inScene) {
    // Broken car content (the spawner has logged what is missing): there is nothing to race, so the
    // player goes back to the menu rather than into a race without a car.
    log::Error("race: the player's car could not be placed; back to the menu");
    SceneManager::LoadScene(scenes::kMenu);
  }

  // Displays of the race type: the clock for Time and ChampionLeague, the checkpoints for CheckPoint
  // and ChampionLeague only (in the other races the gates are neither shown nor taken).
  auto showGates = [this](bool on) {
    if (CheckPointsContainer* c = checkPointsContainer.get()) c->gameObject().SetActive(on);
    else if (on) log::Error("race: the level has no checkpoint container");
  };
  switch (raceType) {
    case RaceType::Race:
      timerText->gameObject().SetActive(false);
      showGates(false);
      break;
    case RaceType::Time:
      timerText->gameObject().SetActive(true);
      showGates(false);
      break;
    case RaceType::CheckPoint:
      timerText->gameObject().SetActive(false);
      showGates(true);
      break;
    case RaceType::ChampionLeague:
      timerText->gameObject().SetActive(true);
      showGates(true);
      timeRemaining = 20.0f;
      break;
  }
  // The clock reads as it will once running ("TIME: 00:21") through the intro, not as a bare "00:00".
  if (raceType == RaceType::Time || raceType == RaceType::ChampionLeague) DisplayTime(timeRemaining, timerText.get());

  x = totalAiCars + 1;
  PlayCue(Effects::GamePlay);
}

void GameManager::Update() {
  if (!playerCar_inScene) return;  // no car could be placed; the menu is on its way
  if (isGameStarted && (raceType == RaceType::Time || raceType == RaceType::ChampionLeague)) Timer();

  if (isGameStarted && !isGameOver) {
    // Runs on after a loss too: a lost race sets levelFail, not isGameOver.
    _t += Time::deltaTime();
    _miniMap->SetActive(true);
  } else {
    _miniMap->SetActive(false);
  }
  // The cars behind the player still finish, each with its own time.
  if (isGameStarted && isGameOver) _tAfterFinish += Time::deltaTime();

  Nos();
}

void GameManager::FillView() {
  view_.started = isGameStarted;
  view_.paused = pause_UI && pause_UI->activeSelf();
  view_.driving = gamePlay_UI && gamePlay_UI->activeSelf() && !view_.paused;
  view_.player = playerCar_inScene.get();
  view_.cars.clear();
  for (const auto& car : allCarsInScene)
    if (SceneObject* o = car.get()) view_.cars.push_back(o);
  view_.nextGate = NextGate(*this);
  view_.firstGateUp = -1;
  if (const CheckPointsContainer* cc = checkPointsContainer.get())
    for (std::size_t i = 0; i < cc->c_Points.size() && view_.firstGateUp < 0; ++i)
      if (const CheckPoint* c = cc->c_Points[i].get(); c && c->gameObject().activeSelf())
        view_.firstGateUp = static_cast<int>(i);
  view_.waypoints = carSpawner ? carSpawner->waypointsContainer.get() : nullptr;
  view_.raceSeconds = _t;
  view_.afterFinishSeconds = _tAfterFinish;
  view_.timeRemaining = timeRemaining;
  view_.finishLineCount = playerRank;
  view_.won = levelWon;
  view_.lost = levelFail;
}

void GameManager::LateUpdate() {
  FillView();
  // After every car has reported its progress this frame, so that the place shown is the one the
  // standings panel shows.
  if (!playerCar_inScene || !isGameStarted || isGameOver) return;
  const PlayerScript* player = playerScript_.get();
  if (!player || &player->gameObject() != playerCar_inScene.get()) {
    player = playerCar_inScene->GetComponent<PlayerScript>();
    playerScript_ = player;
  }
  const int place = player->position;
  if (positionShown_.Holds(_position.get(), place, x)) return;
  _position->text = "POSITION: " + std::to_string(place) + " / " + std::to_string(x);
  positionShown_.Note(_position.get(), place, x);
}

void GameManager::Nos() {
  const float reserve = ControllerOf(playerCar_inScene)->nitroReserve;
  nosFillBar->fillAmount = std::clamp(reserve / 100.0f, 0.0f, 1.0f);
}

void GameManager::StartGame() {
  for (auto& car : ai_CarsIn_Scene)
    if (car) ControllerOf(car)->canControl = true;
  if (playerCar_inScene) ControllerOf(playerCar_inScene)->canControl = true;
}

void GameManager::StopGame() {
  for (auto& car : ai_CarsIn_Scene) {
    VehicleController* vc = ControllerOf(car);
    vc->speed = 0.0f;
    vc->SetEnabled(false);
    vc->linearDrag = kStoppedDrag;
  }
  // The player's reported speed is left as it is.
  VehicleController* vc = ControllerOf(playerCar_inScene);
  vc->SetEnabled(false);
  vc->linearDrag = kStoppedDrag;
}

void GameManager::StopGame(SceneObject* _car) {
  VehicleController* vc = _car->GetComponent<VehicleController>();
  vc->speed = 0.0f;
  vc->linearDrag = kStoppedDrag;
  vc->SetEnabled(false);
}

void GameManager::Pause(bool _paused) {
  ButtonClick();
  if (_paused) {
    Time::SetTimeScale(0.0f);
    AdsManager::Instance->ShowInterstialAds();
    gamePlay_UI->SetActive(false);
    pause_UI->SetActive(true);
  } else {
    Time::SetTimeScale(1.0f);
    gamePlay_UI->SetActive(true);
    pause_UI->SetActive(false);
  }
}

void GameManager::Settings(bool _open) {
  ButtonClick();
  settings_UI->SetActive(_open);
}

void GameManager::Sound() {
  ButtonClick();
  ToggleSound();
}

void GameManager::Music() {
  ButtonClick();
  ToggleMusic();
}

void GameManager::Controls(int scheme) { MobileControlScheme::Set(scheme); }

void GameManager::ActivateNos() {
  // The controller's boost step does the rest: it holds the boost control while the reserve lasts.
  if (!playerCar_inScene) return;
  playerCar_inScene->GetComponent<PlayerScript>()->vekta->nosActivate = true;
}

void GameManager::Home() {
  ButtonClick();
  SceneManager::LoadScene(scenes::kMenu);
  StopMusic();
}

void GameManager::RestartGame() {
  ButtonClick();
  SceneManager::LoadScene(SceneManager::ActiveBuildIndex());
  StopMusic();
}

void GameManager::NextLevel() {
  PlayCue(Effects::NextLevel);
  SceneManager::LoadScene(SceneManager::ActiveBuildIndex());
}

void GameManager::ButtonClick() { PlayCue(Effects::Click); }

void GameManager::VektaCameraEnable() { vektaCamera->SetEnabled(true); }

}  // namespace zv
