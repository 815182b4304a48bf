// A small race scene for the race-rules tests: a race controller that is not live (no hooks of its own
// run, the test sets the fields the rules read), the race screen's panels and labels, five AI car
// templates with their identities and results names, fixture cars in the scene, a finish line, the
// finish and cinematic cameras, the car time table, a sound manager and the ad facade. Saves go to an
// in-memory store, analytics to the memory sink, log lines to `logs`.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/game_constants.h"
#include "core/object_names.h"
#include "core/prefs_keys.h"
#include "core/tags.h"
#include "platform/analytics/analytics.h"
#include "platform/camera/camera.h"
#include "platform/log/log.h"
#include "platform/prefs/prefs_store.h"
#include "platform/vehicle/vehicle.h"
#include "car_fixtures.h"
#include "race/checkpoints.h"
#include "race/finish_line.h"
#include "race/race_clock.h"
#include "services/ads_manager.h"

namespace zv::testing {

// The race controller's per-frame clock step, on its own (the controller itself is not live).
class ClockDriver : public Component {
  ZV_COMPONENT(ClockDriver)
 public:
  void Update() override { GameManager::instance->Timer(); }
};

inline constexpr const auto& kAiIdentities = names::kAiCarIdentities;

struct RaceRulesTest : ::testing::Test {
  Engine engine;
  std::unique_ptr<PrefsStore> store = PrefsStore::InMemory();
  std::unique_ptr<FakeRaceController> race;
  std::unique_ptr<CueRecorder> cues;
  AdsManager* ads = nullptr;
  GameManager* gm = nullptr;
  std::vector<std::string> logs;

  SceneObject *gamePlayUI = nullptr, *winPanel = nullptr, *failPanel = nullptr;
  TextLabel *timerText = nullptr, *timeTaken = nullptr, *scoreText = nullptr, *winPos = nullptr,
            *extraTime = nullptr;
  Button *claim = nullptr, *reward = nullptr;
  SceneObject *finishLine = nullptr, *finishCam = nullptr, *cineCam = nullptr, *drivingCam = nullptr;
  FinishScript* finish = nullptr;
  TimeDisplay* times = nullptr;
  SceneObject* player = nullptr;
  std::vector<SceneObject*> aiCars;  // in the scene, tagged "AICar", identity kAiIdentities[i]

  void SetUp() override {
    Prefs::Use(store.get());
    GameConstants::Reset();
    Analytics::UseMemorySink();
    log::SetSink([this](log::Level, std::string_view line) { logs.emplace_back(line); });
  }

  void TearDown() override {
    if (VehicleCamera::instance == drivingCamComponent_) VehicleCamera::instance = nullptr;
    if (AdsManager::Instance == ads) AdsManager::Instance = nullptr;
    race.reset();
    cues.reset();
    log::SetSink(nullptr);
    keys::ObserveWrites(nullptr);
    Analytics::Close();
    GameConstants::Reset();
    Prefs::Use(nullptr);
  }

  // Builds the fixture scene; `extra` adds the test's own content.
  // The builder stays registered: a scene reload (next level, restart) builds it again.
  void Build(std::function<void(Scene&)> extra = {}) {
    LoadNow(engine, [this, extra](Scene& s) {
      aiCars.clear();
      // The previous scene's stand-ins go first: its objects are gone and their memory may be reused.
      race.reset();
      cues.reset();
      race = std::make_unique<FakeRaceController>(s);
      gm = race->gm;
      cues = std::make_unique<CueRecorder>(s);
      ads = s.CreateTemplate("Ads")->AddComponent<AdsManager>();
      AdsManager::Instance = ads;

      SceneObject* canvas = s.CreateObject("Canvas");
      gamePlayUI = canvas->CreateChild("GamePlay UI");
      timerText = gamePlayUI->CreateChild("Timer")->AddComponent<TextLabel>();
      extraTime = gamePlayUI->CreateChild("Extra Time")->AddComponent<TextLabel>();
      extraTime->gameObject().SetActive(false);
      winPos = gamePlayUI->CreateChild("Win Position")->AddComponent<TextLabel>();
      winPos->gameObject().SetActive(false);
      winPanel = canvas->CreateChild("Level Complete UI");
      winPanel->SetActive(false);
      timeTaken = winPanel->CreateChild("Time Taken")->AddComponent<TextLabel>();
      scoreText = winPanel->CreateChild("Score")->AddComponent<TextLabel>();
      claim = winPanel->CreateChild("Claim")->AddComponent<Button>();
      reward = winPanel->CreateChild("Reward 2X")->AddComponent<Button>();
      failPanel = canvas->CreateChild("Level Fail UI");
      failPanel->SetActive(false);

      gm->gamePlay_UI = gamePlayUI;
      gm->levelComplete_UI = winPanel;
      gm->levelFail_UI = failPanel;
      gm->timerText = timerText;
      gm->extraTimeText = extraTime;
      gm->winPosText = winPos;
      gm->_timeTaken = timeTaken;
      gm->_score = scoreText;
      gm->claim_Btn = claim;
      gm->reward_2X_Btn = reward;

      // AI templates: identity child first, results names on the root.
      for (std::size_t i = 0; i < kAiIdentities.size(); ++i) {
        SceneObject* t = s.CreateTemplate("AI Template " + std::to_string(i));
        t->CreateChild(kAiIdentities[i]);
        auto* r = t->AddComponent<Ranking>();
        r->playername = "Driver " + std::to_string(i);
        r->carname = kAiIdentities[i];
        gm->car_AI.emplace_back(t);
      }
      // The cars in the scene. AI copies carry no Ranking here: their rows must come from the templates.
      for (std::size_t i = 0; i < kAiIdentities.size(); ++i) {
        SceneObject* car = s.CreateObject("Player " + std::to_string(i + 1));
        car->tag = tags::kAiCar;
        car->CreateChild(kAiIdentities[i]);
        car->AddComponent<::zv::Timer>()->carindex = static_cast<int>(i);
        aiCars.push_back(car);
        gm->ai_CarsIn_Scene.emplace_back(car);
      }
      player = s.CreateObject("Player 6");
      player->tag = tags::kPlayer;
      player->CreateChild(names::kPlayerIdentity);
      auto* pr = player->AddComponent<Ranking>();
      pr->playername = "You";
      pr->carname = "Falcon";
      player->AddComponent<::zv::Timer>()->carindex = 5;
      gm->playerCar_inScene = player;

      // The finish line with its results labels, the cameras.
      finishLine = s.CreateObject(names::kFinishLine);
      finish = finishLine->AddComponent<FinishScript>();
      finishCam = s.CreateObject("Finish Camera");
      finishCam->AddComponent<Camera>();
      finishCam->SetActive(false);
      finish->finishCam = finishCam;
      SceneObject* table = winPanel->CreateChild(names::kResults);
      Ref<TextLabel>* fields[15] = {&finish->p1name, &finish->car1name, &finish->time1, &finish->p2name,
                                    &finish->car2name, &finish->time2, &finish->p3name, &finish->car3name,
                                    &finish->time3, &finish->p4name, &finish->car4name, &finish->time4,
                                    &finish->p5name, &finish->car5name, &finish->time5};
      for (int i = 0; i < 15; ++i) *fields[i] = table->CreateChild("Cell " + std::to_string(i))->AddComponent<TextLabel>();
      cineCam = s.CreateObject("Cine Camera");
      cineCam->AddComponent<Camera>();
      cineCam->SetActive(false);
      gm->cineCam = cineCam;
      // The driving camera stays a template so that its follow step does not run; it registers by hand.
      drivingCam = s.CreateTemplate("Driving Camera");
      drivingCamComponent_ = drivingCam->AddComponent<VehicleCamera>();
      VehicleCamera::instance = drivingCamComponent_;

      SceneObject* td = s.CreateObject("Time Display");
      times = td->AddComponent<TimeDisplay>();
      times->Finishtime.assign(6, std::string());

      if (extra) extra(s);
    });
  }

  // Results row r (1..5): driver, car, time.
  std::array<std::string, 3> Row(int r) const {
    const Ref<TextLabel>* rows[5][3] = {{&finish->p1name, &finish->car1name, &finish->time1},
                                        {&finish->p2name, &finish->car2name, &finish->time2},
                                        {&finish->p3name, &finish->car3name, &finish->time3},
                                        {&finish->p4name, &finish->car4name, &finish->time4},
                                        {&finish->p5name, &finish->car5name, &finish->time5}};
    const auto& row = rows[r - 1];
    return {(*row[0])->text, (*row[1])->text, (*row[2])->text};
  }

  int LogCount(std::string_view needle) const {
    return static_cast<int>(std::count_if(logs.begin(), logs.end(),
                                          [&](const std::string& l) { return l.find(needle) != std::string::npos; }));
  }

  // The "GamePlay" events' single keys, in order.
  static std::vector<std::string> EventKeys() {
    std::vector<std::string> out;
    for (const auto& e : Analytics::Events())
      for (const auto& [k, v] : e.params) out.push_back(k);
    return out;
  }

  int Cash() const { return keys::Read(keys::kCash); }

 private:
  VehicleCamera* drivingCamComponent_ = nullptr;
};

}  // namespace zv::testing
