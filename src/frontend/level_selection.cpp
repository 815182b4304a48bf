#include "frontend/level_selection.h"

#include <cmath>
#include <string>

#include "audio/sound_manager.h"
#include "core/game_constants.h"
#include "core/prefs_keys.h"
#include "core/scene_names.h"
#include "frontend/frontend_cues.h"
#include "platform/engine/engine.h"
#include "platform/log/log.h"

namespace zv {

namespace {
constexpr float kRecountDelay = 0.5f;
constexpr int kAiOpponents = 4;


void SetInteractable(SceneObject& o, bool on) {
  if (Button* b = o.GetComponent<Button>()) b->interactable = on;
}
}  // namespace

// --- mode buttons ---

void Mode::OnEnable() {
  // The count runs before the refresh has set the mode number, and once more after it.
  GetCompletedLevel();
  Set_Modes();
  Invoke(&Mode::GetCompletedLevel, kRecountDelay, "GetCompletedLevel");
}

void Mode::Update() { Set_Modes(); }

void Mode::SetLocked(bool locked) {
  SetShown(lockedImage, locked);
  SetInteractable(gameObject(), !locked);
}

void Mode::Set_Modes() {
  if (!IsRaceType(raceType)) return;
  modeIndx = ModeNumber(raceType);
  if (raceType == RaceType::Race) {
    Percentage();
    return;
  }
  // Time opens with the Race mode's last level, CheckPoint with Time's, ChampionLeague with CheckPoint's.
  if (!keys::IsSet(keys::ModeUnlockedKey(modeIndx - 1))) {
    // Every closed mode shows its lock from here, not only from the scene's authored look.
    SetLocked(true);
    return;
  }
  keys::Write(keys::LevelKey(modeIndx, 0), 1);
  SetLocked(false);
  Percentage();
}

void Mode::GetCompletedLevel() {
  int open = 0;
  for (int i = 0; i < totalLevels; ++i)
    if (keys::IsSet(keys::LevelKey(modeIndx, i))) ++open;
  completedLevels = open - 1;
  Calculate_Avg();
}

void Mode::Calculate_Avg() {
  completedPercentage = totalLevels > 0 ? static_cast<float>(completedLevels) / static_cast<float>(totalLevels) : 0.0f;
  log::Info("mode ", modeIndx, ": ", completedLevels, " of ", totalLevels, " levels, ", completedPercentage);
  percentage = completedPercentage * 100.0f;
}

void Mode::GetPercentage() { percentage = completedPercentage * 100.0f; }

void Mode::Percentage() {
  if (keys::IsSet(keys::LevelCompletedKey(modeIndx, 5))) {
    if (Image* f = fillImage.get()) f->fillAmount = 1.0f;
    if (TextLabel* t = percentrageText.get()) t->text = "100 %";
    return;
  }
  if (Image* f = fillImage.get()) f->fillAmount = completedPercentage;
  // Whole numbers, halves away from zero (16.67 -> "17 %").
  if (TextLabel* t = percentrageText.get())
    t->text = std::to_string(static_cast<long>(std::lround(percentage))) + " %";
}

// --- level buttons ---

void Level::OnEnable() {
  instance = this;
  if (IsRaceType(raceType)) modeIndx = ModeNumber(raceType);
  SetLevelButton();
}

void Level::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void Level::SetLevelButton() {
  const std::string key = keys::LevelKey(modeIndx, indx);
  const int value = keys::Read(key);
  log::Info("level button: mode ", modeIndx, ", level ", indx, ", ", key, " = ", value);
  const bool open = value == 1;
  SetShown(lockedImg, !open);
  SetInteractable(gameObject(), open);
}

void Level::SelectLevel_Play() {
  StopMusic();
  GameConstants::raceType = raceType;
  log::Info("level chosen: ", GameConstants::currentLevel, " -> ", indx);
  GameConstants::currentLevel = indx;
  GotoGamePlay();
}

void Level::GotoGamePlay() {
  PlayCue(Effects::StartRace);
  SceneManager::LoadScene(scenes::kGamePlay);
}

// --- the page ---

void LevelSelection::OnEnable() {
  OpenMode(GameConstants::raceType);
  SetShown(ModeSelection, true);
}

void LevelSelection::Update() {
  cash = keys::Read(keys::kCash);
  const std::string text = std::to_string(cash);
  if (TextLabel* t = _casH.get()) t->text = text;
  if (TextLabel* t = _cash.get()) t->text = text;
}

void LevelSelection::OpenMode(RaceType type) {
  if (!IsRaceType(type)) return;
  SetShown(raceMode, type == RaceType::Race);
  SetShown(timeMode, type == RaceType::Time);
  SetShown(checkPointMode, type == RaceType::CheckPoint);
  SetShown(championLeagueMode, type == RaceType::ChampionLeague);
}

void LevelSelection::ChooseMode(RaceType type) {
  PlayCue(Effects::SelectMode);
  GameConstants::raceType = type;
  // The mode of the analytics events is one of the three chosen here; the championship keeps the
  // last of them, as its races are reported under it.
  if (type != RaceType::ChampionLeague) GameConstants::currentMode = ModeNumber(type);
  OpenMode(GameConstants::raceType);
  SetShown(levelSelection, true);
  SetShown(ModeSelection, false);
  GameConstants::TotalAi_Cars = kAiOpponents;
}

void LevelSelection::Race() { ChooseMode(RaceType::Race); }
void LevelSelection::Time() { ChooseMode(RaceType::Time); }
void LevelSelection::CheckPoint() { ChooseMode(RaceType::CheckPoint); }
// The championship button opens its grid like the others (its levels read and write mode 3's keys).
void LevelSelection::ChampionLeague() { ChooseMode(RaceType::ChampionLeague); }

void LevelSelection::OpenModeSelection() {
  PlayCue(Effects::Click);
  SetShown(levelSelection, false);
  SetShown(ModeSelection, true);
}

void LevelSelection::UpdateLevels() {
  for (const Ref<Level>& b : levelBtns)
    if (Level* level = b.get()) level->SetLevelButton();
}

}  // namespace zv
