// The look of the tracks: ground, road, walls, gates, pickups and scenery as shapes the painter draws,
// laid over what the track builder put into each level object (its road shape, walls and hints).
#pragma once

namespace zv {

struct GamePlayBuild;
class SceneObject;

void DressTrackLevels(GamePlayBuild& b);
void DressLevel(SceneObject& level);

}  // namespace zv
