#include "race/finish_line.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "core/object_names.h"
#include "core/tags.h"
#include "platform/camera/camera.h"
#include "platform/log/log.h"
#include "platform/vehicle/vehicle.h"
#include "race/game_manager.h"
#include "race/race_clock.h"

namespace zv {
namespace {

void SetText(const Ref<TextLabel>& label, const std::string& text) {
  if (TextLabel* l = label.get()) l->text = text;
}

void SetActive(const Ref<SceneObject>& o, bool on) {
  if (SceneObject* p = o.get()) p->SetActive(on);
}

}  // namespace

std::string GeneralNumberText(float v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.7G", static_cast<double>(v));
  return buf;
}

// The finish camera takes over from the driving camera, and the cinematic camera becomes the listener.
// Race and Time switch the cinematic camera on before the driving camera off, the others after.
void FinishScript::SwitchToFinishCameras(bool cinematicFirst) {
  GameManager* g = GameManager::instance;
  auto driveOff = [] {
    if (VehicleCamera* drive = VehicleCamera::instance) drive->gameObject().SetActive(false);
  };
  auto cineOn = [g] {
    if (SceneObject* cine = g->cineCam.get()) {
      cine->SetActive(true);
      if (Camera* cam = cine->GetComponent<Camera>()) cam->audioListener = true;
    }
  };
  SetActive(finishCam, true);
  if (cinematicFirst) {
    cineOn();
    driveOff();
  } else {
    driveOff();
    cineOn();
  }
}

void FinishScript::OnTriggerEnter(SceneObject& other) {
  GameManager* g = GameManager::instance;
  const bool isPlayer = other.tag == tags::kPlayer;

  // Counting: every car across the line, except AI cars once the race is lost.
  if (isPlayer || (other.tag == tags::kAiCar && !g->levelFail)) {
    ++g->playerRank;
    cardetails = other.childCount() > 0 ? other.GetChild(0)->name : std::string();
    crossing_ = &other;
    if (::zv::Timer* timer = other.GetComponent<::zv::Timer>()) timer->timerIsRunning = false;
    details();
    crossing_ = nullptr;
  }

  if (!isPlayer || g->levelFail) return;

  // Placing.
  static const char* const kPlaces[] = {"1st", "2nd", "3rd", "4th", "5th"};
  if (g->playerRank >= 1 && g->playerRank <= 5) {
    if (TextLabel* pos = g->winPosText.get()) {
      pos->text = kPlaces[g->playerRank - 1];
      pos->gameObject().SetActive(true);
    }
  }

  // Sixth or later: the level completes whatever the race type, without isGameOver.
  if (g->playerRank >= 6) {
    SwitchToFinishCameras(false);
    g->LevelComplete();
    return;
  }

  switch (g->raceType) {
    case RaceType::Race:
      log::Info("Race Mode");
      break;
    case RaceType::Time:
      log::Info("Time Mode Level complete");
      break;
    case RaceType::CheckPoint:
      if (!g->checkPointsCollected) return;  // the placing stays shown; the level goes on
      log::Info("checkPoints");
      break;
    case RaceType::ChampionLeague:
      if (!g->checkPointsCollected) return;
      break;
    default:
      return;
  }
  SwitchToFinishCameras(g->raceType == RaceType::Race || g->raceType == RaceType::Time);
  g->isGameOver = true;
  g->LevelComplete();
}

void FinishScript::details() {
  GameManager* g = GameManager::instance;
  const int r = g->playerRank;
  if (r < 1 || r > 5 || cardetails.empty()) return;

  // The source of the names: the AI template (it carries the same Ranking as its copy), or the
  // player's car.
  SceneObject* source = nullptr;
  bool known = false;
  for (std::size_t i = 0; i < names::kAiCarIdentities.size() && !known; ++i)
    if (cardetails == names::kAiCarIdentities[i]) {
      known = true;
      if (i < g->car_AI.size()) source = g->car_AI[i].get();
    }
  if (!known && cardetails == names::kPlayerIdentity) {
    known = true;
    source = g->playerCar_inScene.get();
  }
  if (!known) return;

  // The crossing car's own names when it has them (two AI cars of one template have drivers of their
  // own); else its template's.
  const Ranking* ranking = nullptr;
  if (SceneObject* car = crossing_.get()) ranking = car->GetComponent<Ranking>();
  if (ranking == nullptr && source != nullptr) ranking = source->GetComponent<Ranking>();
  if (ranking == nullptr) {
    log::Warn("finish line: no Ranking for ", cardetails, "; results row ", r, " left empty");
    return;
  }

  const Ref<TextLabel>* rows[5][3] = {{&p1name, &car1name, &time1},
                                      {&p2name, &car2name, &time2},
                                      {&p3name, &car3name, &time3},
                                      {&p4name, &car4name, &time4},
                                      {&p5name, &car5name, &time5}};
  const auto& row = rows[r - 1];
  SetText(*row[0], ranking->playername);
  SetText(*row[1], ranking->carname);
  // Each car's own time: the race clock stops at the player's finish, and runs on for the cars behind.
  SetText(*row[2], GeneralNumberText(g->_t + g->_tAfterFinish));
}

}  // namespace zv
