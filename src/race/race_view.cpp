/*
 * Gives callers the live race view and the pause, both through GameManager::instance, which may be
 * null.
 */
#include "race/race_view.h"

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

}  // namespace zv
