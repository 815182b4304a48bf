// What the driving screen reads off the race without changing it: the player's own row in the
// standings, the speed, the gates taken and the way to the next one, and where the map's gate icon goes.
// Display only; each reads the race controller, the standings and the player's car once a frame, after
// every car has reported (LateUpdate).
#pragma once

#include <string>
#include <vector>

#include "platform/engine/scene.h"
#include "platform/ui/widgets.h"

namespace zv {

class GameManager;

// The gate the player must take next (the one present of the sequence), or null when there is none to
// take: not a checkpoint race, all taken, or no sequence in the level.
SceneObject* NextGate(const GameManager& gm);
// Gates taken so far out of GameManager::totalCheckPoints.
int GatesTaken(const GameManager& gm);
// Whether the race type runs the gate sequence (CheckPoint and ChampionLeague).
bool RunsGates(const GameManager& gm);

// `inner` laid out inside `outer` as one rectangle in outer's parent: the same place on every screen.
UiRect ComposeRect(const UiRect& outer, const UiRect& inner);

// The standings panel's line of the player's car stands out: its text in `rowColor` and a bar behind it
// (an Image added to the panel after the panel's own background, so it paints under the lines). The
// other lines keep their own colours. Follows the player's place every frame.
class StandingsHighlight : public Component {
  ZV_COMPONENT(StandingsHighlight)
 public:
  Color rowColor{1.0f, 0.85f, 0.1f, 1.0f};
  Color barColor{1.0f, 0.78f, 0.1f, 0.30f};
  void LateUpdate() override;
  int row() const { return row_; }  // 0-based standings line of the player's car; -1 while none shows it
  Image* bar() const { return bar_.get(); }

 private:
  bool Attach();
  Ref<Image> bar_;
  std::vector<Ref<TextLabel>> lines_;
  std::vector<Color> own_;
  int row_ = -1;
};

// "123 km/h" from the player's car's reported speed.
class SpeedReadout : public Component {
  ZV_COMPONENT(SpeedReadout)
 public:
  Ref<TextLabel> label;
  void LateUpdate() override;

 private:
  // The whole km/h last written and the text it gave: the label is written again only when either
  // would change.
  int shownKmh_ = -1;
  std::string shownText_;
};

// In the checkpoint races, "GATES 2 / 6" and an arrow with the distance to the next gate ("↑ 85 m", the
// arrow relative to where the car points); both hidden in the other races and once every gate is taken
// (the arrow).
class GateReadout : public Component {
  ZV_COMPONENT(GateReadout)
 public:
  Ref<TextLabel> count;
  Ref<TextLabel> arrow;
  void LateUpdate() override;
  // The arrow for a gate at `bearingDeg` (0 ahead, positive to the right) and `metres` away.
  static std::string ArrowText(float bearingDeg, float metres);
};

}  // namespace zv
