// The end of a race: the win (score, cash, win panel, unlocking), the loss, and the win panel's two ways
// on. Saved keys go through core/prefs_keys.h only.
#include <string>

#include "audio/sound_manager.h"
#include "core/game_constants.h"
#include "core/prefs_keys.h"
#include "platform/log/log.h"
#include "platform/vehicle/vehicle.h"
#include "race/game_manager.h"
#include "services/ads_manager.h"

namespace zv {
namespace {

void SetShown(const Ref<SceneObject>& o, bool shown) {
  if (SceneObject* p = o.get()) p->SetActive(shown);
}

void SetInteractable(const Ref<Button>& b, bool on) {
  if (Button* p = b.get()) p->interactable = on;
}

}  // namespace

void GameManager::LevelComplete() {
  // One win per race: a player's car that crosses the line again after a completed win is counted by
  // the finish line, but is not paid and does not unlock again.
  if (levelWon) {
    log::Info("level complete: already handled this race; not paid again");
    return;
  }
  levelWon = true;

  if (AdsManager* ads = AdsManager::Instance) ads->ShowInterstialAds();
  SetAnalyticsLevelComplete();
  DisplayTime(_t, _timeTaken.get());
  SetScore();
  keys::AddCash(score);
  PlayCue(Effects::LevelComplete);
  if (TextLabel* s = _score.get()) s->text = std::to_string(score);
  SetShown(gamePlay_UI, false);
  SetShown(levelComplete_UI, true);
  UnLockNextLevel();
}

void GameManager::SetScore() {
  switch (playerRank) {
    case 1: score = 300; break;
    case 2: score = 250; break;
    case 3: score = 200; break;
    case 4: score = 150; break;
    default: score = 100; break;
  }
}

void GameManager::UnLockNextLevel() {
  const int m = ModeNumber(GameConstants::raceType);
  const int L = GameConstants::currentLevel;

  // The last level of a mode opens the next mode, on every win of it.
  if (L == 5) keys::Write(keys::ModeUnlockedKey(m), 1);
  if (L > 5) return;

  if (m == 0) {
    // Race: the next level opens on every win; the won level is marked and the run moves on only when
    // the won level was open itself.
    keys::Write(keys::LevelKey(m, L + 1), 1);
    if (!keys::IsSet(keys::LevelKey(m, L))) return;
    keys::Write(keys::LevelCompletedKey(m, L), 1);
    if (GameConstants::currentLevel < 5) ++GameConstants::currentLevel;
  } else if (m >= 1 && m <= 3) {
    // Time, CheckPoint, ChampionLeague: only the first win of an open level opens, marks and moves on.
    if (!keys::IsSet(keys::LevelKey(m, L))) return;
    if (keys::Read(keys::LevelKey(m, L + 1)) != 0) return;
    keys::Write(keys::LevelKey(m, L + 1), 1);
    keys::Write(keys::LevelCompletedKey(m, L), 1);
    if (GameConstants::currentLevel < 5) ++GameConstants::currentLevel;
  }
}

void GameManager::LevelFail() {
  SetAnalyticsLevelFailed();
  PlayCue(Effects::LevelFail);
  levelFail = true;
  if (TextLabel* why = _failReason.get()) why->text = lossReason;
  SetShown(gamePlay_UI, false);
  SetShown(levelFail_UI, true);
  // The cars drive on, the player's too: what it does under the loss panel no longer counts (a
  // checkpoint adds no time, the finish line places nobody and completes nothing).
}

void GameManager::Claim() {
  SetInteractable(claim_Btn, false);
  SetInteractable(reward_2X_Btn, false);
  StopMusic();
  NextLevel();
}

void GameManager::Reward() {
  // One double reward per won race: the bonus pays the level's score once more, however many reward
  // notifications arrive before the next level has loaded.
  if (rewardPaid || !levelWon) {
    log::Info("reward: ", rewardPaid ? "already paid this race" : "no win to double", "; nothing more paid");
    return;
  }
  rewardPaid = true;
  Reward_2X();
  SetInteractable(claim_Btn, false);
  SetInteractable(reward_2X_Btn, false);
  NextLevel();
}

void GameManager::Reward_2X() { keys::AddCash(score); }

void GameManager::DoubleReward() {}

}  // namespace zv
