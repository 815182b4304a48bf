#include "race/race_view.h"

#include "platform/engine/engine.h"
#include "race/game_manager.h"

namespace zv {

const RaceView* LiveRaceView() {
  const GameManager* gm = GameManager::instance;
  return gm ? &gm->view() : nullptr;
}

void PauseRaceIfDriving() {
  GameManager* gm = GameManager::instance;
  if (gm && gm->view().driving) gm->Pause(true);
}

bool PauseRaceQuietly() {
  GameManager* gm = GameManager::instance;
  if (!gm || !gm->view().driving || !gm->pause_UI || !gm->gamePlay_UI) return false;
  Time::SetTimeScale(0.0f);
  gm->gamePlay_UI->SetActive(false);
  gm->pause_UI->SetActive(true);
  return true;
}

}  // namespace zv
