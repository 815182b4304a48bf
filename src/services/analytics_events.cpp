// The race's analytics: one event name, "GamePlay", with one parameter whose key tells the mode and what
// happened (M<mode>_LevelStart / _LevelComplete / _LevelFailed) and whose value is the level.
#include <string>

#include "core/game_constants.h"
#include "platform/analytics/analytics.h"
#include "platform/log/log.h"
#include "race/game_manager.h"

namespace zv {
namespace {

constexpr const char* kEventName = "GamePlay";

// Sends the event for `what` under GameConstants::currentMode; another mode number sends nothing.
// The mode comes from the last mode chosen in level selection, not from the race type raced.
bool SendGamePlay(const char* what) {
  const int mode = GameConstants::currentMode;
  if (mode < 0 || mode > 3) return false;
  const std::string key = "M" + std::to_string(mode) + "_Level" + what;
  Analytics::CustomEvent(kEventName, AnalyticsParams{{key, GameConstants::currentLevel}});
  return true;
}

}  // namespace

void GameManager::SetAnalyticsLevelStart() { SendGamePlay("Start"); }

void GameManager::SetAnalyticsLevelComplete() {
  if (SendGamePlay("Complete"))
    log::Info("analytics: level complete, mode ", GameConstants::currentMode, " level ", GameConstants::currentLevel);
}

void GameManager::SetAnalyticsLevelFailed() { SendGamePlay("Failed"); }

}  // namespace zv
