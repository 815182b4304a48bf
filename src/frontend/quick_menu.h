// A quick start menu: choose a race type and an open level and race. It stands in for the full menu
// (pages, garage, settings) until that lands, so the game can be played from launch.
#pragma once

#include <vector>

#include "core/race_type.h"
#include "platform/engine/scene.h"
#include "platform/ui/widgets.h"

namespace zv {

class QuickMenu : public Component {
  ZV_COMPONENT(QuickMenu)
 public:
  RaceType raceType = RaceType::Race;
  std::vector<Ref<Button>> modeButtons;   // Race, Time, CheckPoint, ChampionLeague
  std::vector<Ref<Button>> levelButtons;  // levels 0..5 of the chosen race type
  Ref<TextLabel> cashText;
  Ref<TextLabel> modeText;

  void Start() override;
  void Update() override;
  void ChooseMode(RaceType t);
  void Play(int level);

 private:
  bool ModeOpen(RaceType t) const;
};

}  // namespace zv
