// The race controller's three analytics senders: the start, the win and the loss of a race, under the
// mode last chosen in level selection and the level raced (services/analytics_events.h sends them).
#include "core/game_constants.h"
#include "platform/log/log.h"
#include "race/game_manager.h"
#include "services/analytics_events.h"

namespace zv {

void GameManager::SetAnalyticsLevelStart() {
  SendRaceEvent(RaceEvent::Start, GameConstants::currentMode, GameConstants::currentLevel);
}

void GameManager::SetAnalyticsLevelComplete() {
  if (SendRaceEvent(RaceEvent::Complete, GameConstants::currentMode, GameConstants::currentLevel))
    log::Info("analytics: level complete, mode ", GameConstants::currentMode, " level ", GameConstants::currentLevel);
}

void GameManager::SetAnalyticsLevelFailed() {
  SendRaceEvent(RaceEvent::Failed, GameConstants::currentMode, GameConstants::currentLevel);
}

}  // namespace zv
