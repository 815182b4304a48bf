// The finish line and the results table it fills.
#pragma once

#include <string>

#include "platform/engine/scene.h"
#include "platform/ui/widgets.h"

namespace zv {

// The finish line: a trigger volume across the track. Counts every car that crosses (the race
// controller's playerRank), writes a results row for each of the first five, shows the player's placing
// and, when the race type's conditions hold, completes the level.
class FinishScript : public Component {
  ZV_COMPONENT(FinishScript)
 public:
  Ref<SceneObject> finishCam;  // made active when the player finishes
  Ref<TextLabel> p1name, car1name, time1;
  Ref<TextLabel> p2name, car2name, time2;
  Ref<TextLabel> p3name, car3name, time3;
  Ref<TextLabel> p4name, car4name, time4;
  Ref<TextLabel> p5name, car5name, time5;
  std::string cardetails;  // name of the first child of the car that crossed last

  void OnTriggerEnter(SceneObject& other) override;
  // Writes the results row of the car that has just crossed (row = playerRank, 1..5).
  void details();

 private:
  void SwitchToFinishCameras(bool cinematicFirst);
  Ref<SceneObject> crossing_;  // the car whose row details() writes
};

// Driver and car names of a car template for the results table; set in the templates, no behaviour.
class Ranking : public Component {
  ZV_COMPONENT(Ranking)
 public:
  std::string playername;
  std::string carname;
};

// One results row: three labels. The clock display keeps an array of them; the finish line writes its
// own fifteen labels instead.
struct playerdetail {
  Ref<TextLabel> carname;
  Ref<TextLabel> playername;
  Ref<TextLabel> time;
};

// The results-table time text: a float in general format, up to 7 significant digits (83.41752).
std::string GeneralNumberText(float v);

}  // namespace zv
