#include "race/race_keys.h"

#include "platform/input/input.h"
#include "race/game_manager.h"

namespace zv {

void RaceKeys::Update() {
  GameManager* gm = GameManager::instance;
  if (!gm || !Input::GetKeyDown("Escape")) return;
  // Only while the driving screen or the pause panel is up; the win and loss panels have their own ways on.
  const bool paused = gm->pause_UI && gm->pause_UI->activeSelf();
  const bool driving = gm->gamePlay_UI && gm->gamePlay_UI->activeSelf();
  if (paused) {
    gm->Pause(false);
  } else if (driving) {
    gm->Pause(true);
  }
}

}  // namespace zv
