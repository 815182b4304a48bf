/*
 * Offers the race types and their levels on one screen and starts the race. Lock states are read
 * from the saved keys on every update instead of being cached, so the buttons follow the saved
 * progress. The choice is held in raceType, and Play copies it with the level into GameConstants
 * before it loads the race scene.
 */
#include "frontend/quick_menu.h"

#include <string>

#include "audio/sound_manager.h"
#include "core/game_constants.h"
#include "core/prefs_keys.h"
#include "platform/engine/engine.h"

namespace zv {

namespace {
const char* ModeTitle(RaceType t) {
  switch (t) {
    case RaceType::Race: return "RACE: first across the line";
    case RaceType::Time: return "TIME: beat the clock";
    case RaceType::CheckPoint: return "CHECKPOINT: every gate, then the line";
    default: return "CHAMPIONSHIP: gates against the clock";
  }
}
void Cue(Effects e) {
  if (SoundManager* s = SoundManager::instance) s->PlayAudioClip(e);
}
}  // namespace

void QuickMenu::Start() {
  Time::SetTimeScale(1);
  Cue(Effects::MainMenu);
  GameConstants::currentCar = keys::Read(keys::kSelectedCar);
  // Returns to the race type last played, or to Race if the stored value is not a valid type.
  // ChooseMode ignores a locked type, and raceType then stays as it was.
  ChooseMode(IsRaceType(GameConstants::raceType) ? GameConstants::raceType : RaceType::Race);
}

// A mode opens when the last level of the one before it has been won.
bool QuickMenu::ModeOpen(RaceType t) const {
  const int m = ModeNumber(t);
  // Mode 0 has no mode before it and is open from the start; mode 2, for example, looks at the
  // unlock key of mode 1.
  return m == 0 || keys::IsSet(keys::ModeUnlockedKey(m - 1));
}

void QuickMenu::ChooseMode(RaceType t) {
  if (!ModeOpen(t)) return;
  raceType = t;
  if (modeText) modeText->text = ModeTitle(t);
}

void QuickMenu::Update() {
  if (cashText) cashText->text = "CASH: " + std::to_string(keys::Read(keys::kCash));
  // The index is cast straight to a race type, so the buttons must be listed in the order of the
  // enum.
  for (std::size_t i = 0; i < modeButtons.size(); ++i)
    if (Button* b = modeButtons[i].get()) b->interactable = ModeOpen(static_cast<RaceType>(i));
  const int m = ModeNumber(raceType);
  // An open mode's first level is open (the level unlock builds on it).
  if (m > 0 && ModeOpen(raceType)) keys::Write(keys::LevelKey(m, 0), 1);
  for (std::size_t i = 0; i < levelButtons.size(); ++i) {
    Button* b = levelButtons[i].get();
    if (!b) continue;
    b->interactable = keys::IsSet(keys::LevelKey(m, static_cast<int>(i)));
  }
}

void QuickMenu::Play(int level) {
  if (SoundManager* s = SoundManager::instance) s->stopmusic(Effects::MainMenu);
  Cue(Effects::StartRace);
  GameConstants::raceType = raceType;
  if (ModeNumber(raceType) <= 2) GameConstants::currentMode = ModeNumber(raceType);
  GameConstants::currentLevel = level;
  GameConstants::TotalAi_Cars = 4;
  SceneManager::LoadScene("GamePlay");
}

}  // namespace zv
