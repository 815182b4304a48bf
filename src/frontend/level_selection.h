// The level-selection page: the mode chooser (one Mode button per race type, with its lock and
// completion) and the level panel (one grid of Level buttons per race type).
//
// Modes open one after the other: a mode opens when the last level of the mode before it has been won
// ("M<m-1>_Unlocked" = 1); an open mode opens its own first level. A level button is open when its
// level key "<m>Level<i>" holds exactly 1. Lifetime: per menu scene.
#pragma once

#include <vector>

#include "core/race_type.h"
#include "platform/engine/scene.h"
#include "platform/ui/widgets.h"

namespace zv {

// A mode button of the chooser: lock state, first-level key and completion display.
class Mode : public Component {
  ZV_COMPONENT(Mode)
 public:
  RaceType raceType = RaceType::Race;
  int modeIndx = 0;
  float completedPercentage = 0;  // 0..1
  int completedLevels = 0;        // open levels - 1
  int totalLevels = 6;            // at least 1
  Ref<SceneObject> lockedImage;
  Ref<TextLabel> percentrageText;
  Ref<Image> fillImage;
  float percentage = 0;  // 0..100

  void OnEnable() override;
  void Update() override;

  // The refresh: mode number, lock state, first-level key, completion display.
  void Set_Modes();
  void GetCompletedLevel();
  void Calculate_Avg();
  void Percentage();
  // percentage = completedPercentage * 100. Nothing in the code calls it.
  void GetPercentage();

 private:
  void SetLocked(bool locked);
};

// A level button of a grid.
class Level : public Component {
  ZV_COMPONENT(Level)
 public:
  static inline Level* instance = nullptr;  // the button that became active last; nothing reads it
  RaceType raceType = RaceType::Race;
  int indx = 0;      // level within its mode, 0..5
  int modeIndx = 0;  // mode number of the level key
  Ref<SceneObject> lockedImg;
  Ref<TextLabel> selectButtonText;  // nothing writes it

  void OnEnable() override;
  void OnDestroy() override;
  void SetLevelButton();
  // The button: records the level and starts the race.
  void SelectLevel_Play();
  void GotoGamePlay();
};

// The page controller. The menu enables it while the page is open.
class LevelSelection : public Component {
  ZV_COMPONENT(LevelSelection)
 public:
  Ref<SceneObject> raceMode, timeMode, checkPointMode, championLeagueMode;  // the four grids
  Ref<SceneObject> levelSelection;  // the level panel
  Ref<SceneObject> ModeSelection;   // the mode chooser
  int cash = 0;
  Ref<TextLabel> _casH, _cash;
  std::vector<Ref<Level>> levelBtns;
  std::vector<Ref<Mode>> modes;  // nothing reads it

  void OnEnable() override;
  void Update() override;

  void OpenMode(RaceType _raceType);
  // The mode buttons.
  void Race();
  void Time();
  void CheckPoint();
  void ChampionLeague();
  // The level panel's back button.
  void OpenModeSelection();
  // Refreshes the lock state of every button of levelBtns, in order. Nothing in the code calls it.
  void UpdateLevels();

 private:
  void ChooseMode(RaceType type);
};

}  // namespace zv
